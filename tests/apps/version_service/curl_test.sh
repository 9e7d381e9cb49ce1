#!/usr/bin/env bash
# The version service with curl as its client: a signed, scrambled request answered with the
# scrambled version file; requests without "d", with a bad signature or an unknown build
# target refused with their error statuses.
# usage: curl_test.sh <path to version_service>
set -euo pipefail
service="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Byte i of a file XOR the low 8 bits of (N - i), written to another file.
scramble() {
    local in="$1" out="$2" n i=0 b
    n=$(stat -c %s "$in")
    : >"$out"
    for b in $(od -An -v -tu1 "$in"); do
        printf "\\$(printf '%03o' $(( b ^ ((n - i) & 255) )))" >>"$out"
        i=$((i + 1))
    done
}

printf '%s' '{"BuildTarget":"GOOGLE_ANDROID","BundleVersion":12,"PatchVersion":5,"ABUrl":"http://cdn/ab"}' \
    >"$work/version.json"

"$service" --port 0 --version-file "$work/version.json" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
url=""
for _ in $(seq 1 100); do  # bounded: at most about 10 seconds
    url="$(sed -n 's/^Listening on //p' "$work/out.txt")"
    [ -n "$url" ] && break
    kill -0 "$pid" 2>/dev/null || fail "service exited: $(cat "$work/err.txt")"
    sleep 0.1
done
[ -n "$url" ] || fail "service did not start"

# Posts the scrambled form of a plain request text; prints the HTTP status.
post_text() {
    printf '%s' "$1" >"$work/plain.bin"
    scramble "$work/plain.bin" "$work/d.bin"
    curl -s --max-time 10 -o "$work/resp.bin" -w '%{http_code}' \
        -H 'Content-Type: application/x-www-form-urlencoded' \
        --data-urlencode "d@$work/d.bin" "$url/get_server_list"
}

signed() {
    local sig
    sig="$(printf '%s' "$1" | md5sum | cut -c1-32)"
    printf '%s&s=%s' "$1" "$sig"
}

status="$(post_text "$(signed 'b=GOOGLE_ANDROID&v=11')")"
[ "$status" = 200 ] || fail "signed request: status $status"
scramble "$work/resp.bin" "$work/answer.json"
cmp -s "$work/answer.json" "$work/version.json" || fail "answer differs: $(cat "$work/answer.json")"

status="$(post_text "$(signed 'b=DEBUG_IOS&v=11')")"
[ "$status" = 200 ] || fail "DEBUG_IOS: status $status"

status="$(curl -s --max-time 10 -o /dev/null -w '%{http_code}' --data 'x=1' "$url/get_server_list")"
[ "$status" = 400 ] || fail "request without d: status $status"

status="$(post_text 'b=GOOGLE_ANDROID&v=11&s=00000000000000000000000000000000')"
[ "$status" = 403 ] || fail "bad signature: status $status"

status="$(post_text "$(signed 'b=NO_SUCH_TARGET&v=11')")"
[ "$status" = 404 ] || fail "unknown build target: status $status"

echo "version service answered curl as expected"
