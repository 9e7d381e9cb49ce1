#!/usr/bin/env bash
# Side by side, from nginx on loopback: the downloader (10 in parallel) and
# curl --parallel --parallel-max 10 over the same files, for 1,000 files of 64 KiB and for
# 20 files of 16 MiB. Prints wall time, throughput and CPU time per MB for both.
#   bench/assets/run_download_bench.sh BUILD_DIR     (e.g. build/release)
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/../../tests/apps/assets/NginxServer.sh"
PKGTOOL="$BUILD/bin/pkgtool"
BENCH="$BUILD/bin/bench_assets_download"
TMP="$(mktemp -d)"
trap 'nginx_stop; rm -rf "$TMP"' EXIT
mkdir -p "$TMP/res/Config"
"$PKGTOOL" keygen --private "$TMP/key.pem" --public "$TMP/res/Config/PackagePublicKey.txt" >/dev/null

make_set() {  # name count size_kib
    local dir="$TMP/assets-$1/Assets/Data"
    mkdir -p "$dir"
    for i in $(seq 1 "$2"); do head -c $(( $3 * 1024 )) /dev/urandom >"$dir/f$i.bin"; done
    "$PKGTOOL" build --input "$TMP/assets-$1" --output "$TMP/www/$1" --version 1 --key "$TMP/key.pem" >/dev/null
}
make_set small ${SMALL_COUNT:-1000} 64
make_set large 20 ${LARGE_KIB:-16384}

nginx_start "$TMP/www" "$TMP/nginx"
URL="http://127.0.0.1:$NGINX_PORT"
echo "nginx on $URL; $(nproc) cores"

for set in small large; do
    echo "== $set =="
    list="$TMP/$set.curl"
    : >"$list"
    mb=0
    for f in "$TMP/www/$set"/*.bin; do
        n=$(basename "$f")
        printf 'url = "%s/%s/%s"\noutput = "%s/curl-%s/%s"\n' "$URL" "$set" "$n" "$TMP" "$set" "$n" >>"$list"
    done
    bytes=$(du -cb "$TMP/www/$set"/*.bin | tail -1 | cut -f1)
    for run in 1 2; do
        rm -rf "$TMP/data" "$TMP/curl-$set"; mkdir -p "$TMP/curl-$set"
        "$BENCH" "$URL/$set" "$TMP/res" "$TMP/data"
        TIMEFORMAT="%R %U %S"
        t=$( { time curl -sS --fail --parallel --parallel-max 10 -K "$list" >/dev/null 2>"$TMP/curl.err"; } 2>&1 ) || { echo "curl failed:"; head -3 "$TMP/curl.err"; }
        read -r real user sys <<<"$t"
        awk -v b="$bytes" -v r="$real" -v u="$user" -v s="$sys" 'BEGIN {
            mb = b / 1e6; printf "curl       ok: %.1f MB in %.3f s = %.0f MB/s, CPU %.3f s (%.2f ms/MB)\n",
            mb, r, mb / r, u + s, 1000 * (u + s) / mb }'
    done
done
