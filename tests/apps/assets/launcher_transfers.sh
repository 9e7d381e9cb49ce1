#!/usr/bin/env bash
# The launcher program's downloads against hosts that fail it:
#   1. killed (SIGKILL) in the middle of a large download from nginx, then started again on the
#      same data folder: the second run fetches only what is missing (files verified before the
#      kill are not asked for, cut files continue with range requests) and completes;
#   2. a host that stops sending in every file answer (--host-stall): the download-failure
#      dialog shows within a minute, and quitting there ends the program (status 5).
#   launcher_transfers.sh LAUNCHER PKGTOOL STAGE_DIR KEY_PEM
set -euo pipefail
LAUNCHER="$1"
PKGTOOL="$2"
STAGE="$3"
KEY="$4"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/NginxServer.sh"
if ! command -v "$NGINX_BIN" >/dev/null 2>&1 && [ ! -x "$NGINX_BIN" ]; then
    echo "nginx is not installed (scripts/setup.sh installs nginx-light)"; exit 77
fi
TMP="$(mktemp -d)"
bg=""
cleanup() {
    if [ -n "$bg" ]; then kill -KILL "$bg" 2>/dev/null || true; wait "$bg" 2>/dev/null || true; fi
    nginx_stop
    rm -rf "$TMP"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- 1. kill -9 in the middle, then a second run ----
cp -r "$STAGE" "$TMP/assets"
mkdir -p "$TMP/assets/Assets/Data/Big" "$TMP/www"
for i in 1 2 3 4 5 6; do head -c $((16 << 20)) /dev/urandom >"$TMP/assets/Assets/Data/Big/big$i.bin"; done
"$PKGTOOL" build --input "$TMP/assets" --output "$TMP/www" --version 2 --key "$KEY" >/dev/null
total=$(du -cb "$TMP/www" | tail -1 | cut -f1)

# Each connection at most 3 MB/s: the download takes a few seconds, long enough to be cut.
NGINX_EXTRA="limit_rate 3m; access_log $TMP/nginx/access.log;" nginx_start "$TMP/www" "$TMP/nginx"
URL="http://127.0.0.1:$NGINX_PORT"
cache="$TMP/data/Packages/DefaultPackage"

"$LAUNCHER" --headless --package-url "$URL" --data "$TMP/data" --max-seconds 100 \
    >"$TMP/first.out" 2>"$TMP/first.err" </dev/null &
bg=$!
cut=""
for _ in $(seq 1 400); do  # bounded: about 40 seconds
    big=$(find "$cache/Temp" -name 'big*' -size +4M 2>/dev/null | head -1 || true)
    if [ -n "$big" ]; then cut=1; break; fi
    kill -0 "$bg" 2>/dev/null || fail "the first run ended before it could be cut: $(tail -5 "$TMP/first.err")"
    sleep 0.1
done
[ -n "$cut" ] || fail "the large download did not begin"
kill -KILL "$bg"
wait "$bg" 2>/dev/null || true
bg=""
held=$(ls "$cache/Files" | sort)
parts=$(find "$cache/Temp" -name '*.part' | wc -l)
[ "$parts" -gt 0 ] || fail "no part file left after the kill"
first_lines=$(wc -l <"$TMP/nginx/access.log")

"$LAUNCHER" --headless --package-url "$URL" --data "$TMP/data" --max-seconds 100 \
    >"$TMP/second.out" 2>"$TMP/second.err" </dev/null || fail "the second run: $(cat "$TMP/second.err"; tail -5 "$TMP/second.out")"
grep -qxF "log: The game has started. Goodbye." "$TMP/second.err" || fail "the second run did not complete: $(tail -5 "$TMP/second.err")"
tail -n +"$((first_lines + 1))" "$TMP/nginx/access.log" >"$TMP/second.log"
for f in $held; do
    if grep -q "GET /$f " "$TMP/second.log"; then fail "the second run fetched $f again, verified before the kill"; fi
done
grep -q '" 206 ' "$TMP/second.log" || fail "no range answer in the second run: $(cat "$TMP/second.log")"
sent=$(awk '{ for (i = 1; i < NF; ++i) if ($i ~ /^[0-9][0-9][0-9]$/ && $(i + 1) ~ /^[0-9]+$/) { s += $(i + 1); break } } END { print s + 0 }' "$TMP/second.log")
[ "$sent" -lt "$total" ] || fail "the second run received $sent bytes of $total: not only what was missing"
bigs=0
for f in "$TMP/www"/*; do
    n=$(basename "$f")
    [ -e "$cache/Files/$n" ] || continue  # the version, the manifest, files the application ships
    cmp -s "$f" "$cache/Files/$n" || fail "$n differs from the host's"
    case "$n" in big*) bigs=$((bigs + 1)) ;; esac
done
[ "$bigs" -eq 6 ] || fail "$bigs of the 6 large files are held"
[ -z "$(find "$cache/Temp" -name '*.part')" ] || fail "part files left after the completed run"
echo "kill -9 then a second run: $(echo "$held" | wc -w) files kept, $parts part files continued, $sent of $total bytes fetched again"
nginx_stop

# ---- 2. a host that stalls: the dialog within a minute ----
start=$(date +%s)
set +e
timeout 120 "$LAUNCHER" --headless --host-stall --answer left --max-seconds 100 \
    >"$TMP/stall.out" 2>"$TMP/stall.err" </dev/null
status=$?
set -e
took=$(( $(date +%s) - start ))
[ "$status" -eq 5 ] || fail "the stalled host: status $status, not 5 (quit from a failure dialog): $(cat "$TMP/stall.err"; tail -5 "$TMP/stall.out")"
grep -q "^dialog:" "$TMP/stall.out" || fail "no dialog for the stalled host: $(tail -5 "$TMP/stall.out")"
grep -q "^error: Download file \[" "$TMP/stall.err" || fail "no download failure logged: $(tail -5 "$TMP/stall.err")"
grep -q "stalled" "$TMP/stall.err" || fail "the failure does not say it stalled: $(grep '^error' "$TMP/stall.err")"
[ "$took" -le 60 ] || fail "the dialog took $took s"
echo "stalled host: the download-failure dialog after $took s"
