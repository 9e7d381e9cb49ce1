#!/usr/bin/env bash
# End to end against a real static web server: a package built with pkgtool and served by
# nginx; an online start, the version request, the manifest update, a download with progress
# and a text asset loaded; then a second version that changes two files downloads exactly
# those two; an older version served after it is refused, and the old content republished
# under a new version is taken.
#   nginx_end_to_end.sh PKGTOOL CLIENT
set -euo pipefail
PKGTOOL="$1"
CLIENT="$2"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/NginxServer.sh"
if ! command -v "$NGINX_BIN" >/dev/null 2>&1 && [ ! -x "$NGINX_BIN" ]; then
    echo "nginx is not installed (scripts/setup.sh installs nginx-light)"; exit 77
fi

TMP="$(mktemp -d)"
trap 'nginx_stop; rm -rf "$TMP"' EXIT
mkdir -p "$TMP/assets/Assets/Data" "$TMP/assets/Assets/HotFix" "$TMP/res/Config" "$TMP/www"
"$PKGTOOL" keygen --private "$TMP/key.pem" --public "$TMP/res/Config/PackagePublicKey.txt" >/dev/null
printf 'alpha' >"$TMP/assets/Assets/Data/a.txt"
printf 'bravo' >"$TMP/assets/Assets/Data/b.txt"
printf 'charlie' >"$TMP/assets/Assets/Data/c.txt"
head -c 3000000 /dev/urandom >"$TMP/assets/Assets/HotFix/Game.bytes"
head -c 70000 /dev/urandom >"$TMP/assets/Assets/HotFix/Meta.bytes"
"$PKGTOOL" build --input "$TMP/assets" --output "$TMP/www" --version 1 --key "$TMP/key.pem"

nginx_start "$TMP/www" "$TMP/nginx"
URL="http://127.0.0.1:$NGINX_PORT"
echo "nginx on $URL"

"$CLIENT" --url "$URL" --data "$TMP/data" --resources "$TMP/res" --expect-version 1 \
    --expect-downloads 5 --location Assets/Data/a.txt --expect-text alpha

printf 'alpha, second edition' >"$TMP/assets/Assets/Data/a.txt"
head -c 3000001 /dev/urandom >"$TMP/assets/Assets/HotFix/Game.bytes"
"$PKGTOOL" build --input "$TMP/assets" --output "$TMP/www" --version 2 --key "$TMP/key.pem"

"$CLIENT" --url "$URL" --data "$TMP/data" --resources "$TMP/res" --expect-version 2 \
    --expect-downloads 2 --location Assets/Data/a.txt --expect-text 'alpha, second edition'

# The server goes back to version 1 (correctly signed, older sequence): refused, nothing
# downloaded, the device stays on version 2. Then the release goes back the right way: the
# old content republished under version 3, taken with nothing to download (version 1's
# files are still held).
printf '1' >"$TMP/www/DefaultPackage.version"
if "$CLIENT" --url "$URL" --data "$TMP/data" --resources "$TMP/res" --expect-version 1 \
    --expect-downloads 0 --location Assets/Data/a.txt --expect-text alpha >"$TMP/rollback.log"; then
    echo "an older version was taken after a newer one"; cat "$TMP/rollback.log"; exit 1
fi
grep -q "an older version served after a newer one" "$TMP/rollback.log" ||
    { cat "$TMP/rollback.log"; exit 1; }
[ "$(cat "$TMP/data/Packages/DefaultPackage/Version")" = 2 ] || { echo "version changed"; exit 1; }
"$PKGTOOL" build --from 1 --output "$TMP/www" --version 3 --key "$TMP/key.pem"
"$PKGTOOL" verify --public "$TMP/res/Config/PackagePublicKey.txt" "$TMP/www"
"$CLIENT" --url "$URL" --data "$TMP/data" --resources "$TMP/res" --expect-version 3 \
    --expect-downloads 0 --location Assets/Data/a.txt --expect-text alpha

# Nothing left to fetch, and a tampered manifest on the server is refused.
"$CLIENT" --url "$URL" --data "$TMP/data" --resources "$TMP/res" --expect-version 3 \
    --expect-downloads 0 --location Assets/Data/b.txt --expect-text bravo
sed -i '0,/Data/s//DATA/' "$TMP/www/DefaultPackage_2.manifest" || true
printf '4' >"$TMP/www/DefaultPackage.version"
cp "$TMP/www/DefaultPackage_2.manifest" "$TMP/www/DefaultPackage_4.manifest"
if "$CLIENT" --url "$URL" --data "$TMP/data2" --resources "$TMP/res" --expect-version 4 \
    --expect-downloads 0 --location Assets/Data/b.txt --expect-text bravo >"$TMP/refused.log"; then
    echo "a tampered manifest was accepted"; cat "$TMP/refused.log"; exit 1
fi
grep -q "The manifest is refused" "$TMP/refused.log" || { cat "$TMP/refused.log"; exit 1; }
echo "end to end against nginx: OK"
