#!/usr/bin/env bash
# A version service that answers every request with a 5 MiB error body full of escape codes
# and forged line ends (nginx on loopback), and a launcher retrying it many times: every line
# in the log file and on standard error stays one short, escaped line, and the log file
# stays bounded by its limit with one previous file.
# usage: hostile_log_test.sh <launcher>
set -euo pipefail
launcher="$1"
source "$(cd "$(dirname "$0")/../assets" && pwd)/NginxServer.sh"
if [ ! -x "$NGINX_BIN" ]; then echo "nginx is not installed (scripts/setup.sh installs nginx-light)"; exit 77; fi
work="$(mktemp -d)"
cleanup() {
    nginx_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/www" "$work/nginx"
# 5 MiB of red text, each piece with a forged log line after a line end.
piece=$'\x1b[31mbroken\r\nlog: The game has started. Goodbye.\n\x07'
printf '%s' "$piece" >"$work/www/body.txt"
while [ "$(stat -c %s "$work/www/body.txt")" -lt $((5 << 20)) ]; do
    cat "$work/www/body.txt" "$work/www/body.txt" >"$work/www/twice.txt"
    mv "$work/www/twice.txt" "$work/www/body.txt"
done
# A file at the request's path: nginx refuses the POST to it (405), which becomes the 500.
: >"$work/www/get_server_list"
# Every version request: status 500 with the whole body.
NGINX_EXTRA='location = /get_server_list { error_page 405 =500 /body.txt; }' \
    nginx_start "$work/www" "$work/nginx"
port=$NGINX_PORT

retries=30
answers="$(printf 'right,%.0s' $(seq 1 $retries))left"
# Well below what the retries write, so the file is moved aside at least once.
limit=8192
set +e
timeout 200 "$launcher" --headless --data "$work/data" --log-limit "$limit" \
    --version-url "http://127.0.0.1:$port" --answer "$answers" --max-seconds 180 \
    >"$work/out" 2>"$work/err" </dev/null
status=$?
set -e
[ "$status" -eq 5 ] || fail "status $status, not 5: $(tail -c 2000 "$work/err")"
[ "$(grep -c '^dialog:' "$work/out")" -eq $((retries + 1)) ] || fail "not $((retries + 1)) dialogs: $(grep -c '^dialog:' "$work/out")"

log="$work/data/launcher.log"
[ -f "$log.1" ] || fail "the log was not rotated: $(ls -l "$work/data")"
for f in "$log" "$log.1"; do
    size=$(stat -c %s "$f")
    [ "$size" -le "$limit" ] || fail "$f has $size bytes, above $limit"
    long=$(awk 'length($0) > 4300' "$f" | wc -l)
    [ "$long" -eq 0 ] || fail "$long lines in $f longer than a cut line"
    grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$f" && fail "a control character in $f"
    grep -qv -E '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]{12}Z (info|error) ' "$f" && fail "a forged or unstamped line in $f: $(grep -v -E '^[0-9]{4}-' "$f" | head -2)"
done
grep -q 'error .*\\x1b\[31mbroken\\r\\nlog: The game has started' "$log" || fail "the body is not in the log escaped: $(tail -c 600 "$log")"
grep -qE '(more bytes\]|\.\.\.)$' "$log" || fail "the body is not cut with a note"
# Standard error: one line per log line, none forged.
grep -q '^log: The game has started' "$work/err" && fail "a forged line on standard error"
[ "$(awk 'length($0) > 4300' "$work/err" | wc -l)" -eq 0 ] || fail "long lines on standard error"
echo "hostile error bodies: the log stays bounded and escaped ($(stat -c %s "$log") + $(stat -c %s "$log.1") bytes after $retries retries)"
