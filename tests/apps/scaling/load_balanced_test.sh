#!/usr/bin/env bash
# Two copies of the version service behind nginx (an upstream on loopback) and the package
# folder served by the same nginx; the launcher runs through it to the start-up scene:
#   1. both copies answer: the launcher starts, its package comes from nginx;
#   2. one copy stops answering (SIGSTOP): nginx's request to it times out, the launcher's
#      version dialog comes, its Retry goes to the other copy and the start completes;
#   3. that copy is gone (killed): nginx moves to the other copy without the launcher
#      noticing.
# usage: load_balanced_test.sh <launcher> <version_service> <package dir>
set -euo pipefail
launcher="$1"
service="$2"
packages="$(cd "$3" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
nginx_bin="${NGINX_BIN:-$(command -v nginx || echo /usr/sbin/nginx)}"
if [ ! -x "$nginx_bin" ]; then echo "nginx is not installed (scripts/setup.sh installs nginx-light)"; exit 77; fi

work="$(mktemp -d)"
pids=()
nginx_pid=""
cleanup() {
    for p in "${pids[@]}" $nginx_pid; do
        kill -CONT "$p" 2>/dev/null || true
        kill -TERM "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- nginx access log:" >&2; tail -30 "$work/nginx/access.log" >&2 2>/dev/null || true
    exit 1
}

# The record every copy serves; its package address is nginx's.
write_record() {
    printf '{"BuildTarget":"GOOGLE_ANDROID","BundleVersion":11,"PatchVersion":0,"ABUrl":"%s","Servers":[],"Notices":[]}\n' \
        "$1" >"$work/version.json"
}
write_record "http://127.0.0.1:1/packages"  # nginx's port comes later

# start_copy NAME: a copy of the service on a free port; sets port_NAME.
start_copy() {
    local name="$1" url=""
    "$service" --port 0 --version-file "$work/version.json" >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
    eval "pid_$name=$!"
    for _ in $(seq 1 100); do  # bounded: about 10 seconds
        url="$(sed -n 's/^Listening on //p' "$work/$name.out")"
        [ -n "$url" ] && break
        sleep 0.1
    done
    [ -n "$url" ] || fail "copy $name did not start: $(cat "$work/$name.err")"
    eval "port_$name=${url##*:}"
}
start_copy a
start_copy b

mkdir -p "$work/nginx"
user=""
[ "$(id -u)" -eq 0 ] && user="user root root;"
for _ in $(seq 1 30); do
    port=$(( 20000 + RANDOM % 40000 ))
    sed -e "s|@USER@|$user|" -e "s|@WORK@|$work/nginx|g" -e "s|@PORT@|$port|" \
        -e "s|@SERVICE_A@|$port_a|" -e "s|@SERVICE_B@|$port_b|" -e "s|@PACKAGES@|$packages|" \
        "$here/nginx.conf.in" >"$work/nginx/nginx.conf"
    "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" \
        >"$work/nginx/stdout.log" 2>&1 &
    nginx_pid=$!
    up=""
    for _ in $(seq 1 100); do
        if curl -sf -o /dev/null "http://127.0.0.1:$port/packages/DefaultPackage.version"; then up=1; break; fi
        kill -0 "$nginx_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$up" ] && break
    kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""
done
[ -n "$nginx_pid" ] || fail "nginx did not start: $(cat "$work/nginx/error.log" "$work/nginx/stdout.log")"
base="http://127.0.0.1:$port"
write_record "$base/packages"
: >"$work/nginx/access.log"

# run NAME ARGS...: the launcher headless through nginx with a fresh data folder (bounded).
run() {
    local name="$1"; shift
    set +e
    timeout 120 "$launcher" --headless --version-url "$base/version" --data "$work/data-$name" \
        --max-seconds 100 "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
    status=$?
    set -e
    out="$work/$name.out"; err="$work/$name.err"
}
started() {
    [ "$status" -eq 0 ] || fail "$1: status $status; stderr: $(tail -5 "$err"); stdout: $(tail -5 "$out")"
    grep -qxF "log: The game has started. Goodbye." "$err" || fail "$1: the game did not start: $(tail -5 "$err")"
}
# Requests for the version record in the access log, with the copies tried.
version_lines() { grep '^POST /version/get_server_list ' "$work/nginx/access.log" || true; }

# ---- 1. both copies answer; two starts, one on each copy ----
for i in 1 2; do
    run both$i
    started "start $i with both copies"
    grep -q '^dialog:' "$out" && fail "start $i with both copies: a dialog: $(cat "$out")"
done
version_lines | grep -q " 200 \"127.0.0.1:$port_a\"" || fail "copy a answered no request"
version_lines | grep -q " 200 \"127.0.0.1:$port_b\"" || fail "copy b answered no request"
grep -q '^GET /packages/DefaultPackage.version 200 ' "$work/nginx/access.log" || fail "the package version did not come from nginx"
grep -q '^GET /packages/chunk_.*\.bin 200 ' "$work/nginx/access.log" || fail "no package file came from nginx"

# ---- 2. copy a stops answering in the middle ----
kill -STOP "$pid_a"
retried=""
for i in 1 2 3; do  # nginx takes the copies in turn: copy a's turn comes within two starts
    : >"$work/nginx/access.log"
    run stopped$i --answer right
    started "start $i with copy a stopped"
    if grep -q '^dialog:' "$out"; then
        [ "$(grep -c '^dialog:' "$out")" -eq 1 ] || fail "more than one dialog: $(cat "$out")"
        grep -qx 'answer: Retry' "$out" || fail "no retry: $(cat "$out")"
        grep -q '^error: URL \[' "$err" || fail "no error line for the failed request: $(cat "$err")"
        version_lines | grep -q " 504 \"127.0.0.1:$port_a\"" || fail "the failed request was not copy a's"
        version_lines | grep -q " 200 \"127.0.0.1:$port_b\"" || fail "the retry was not answered by copy b"
        retried=1
        break
    fi
done
[ -n "$retried" ] || fail "copy a was stopped but no start met it"

# ---- 3. copy a is gone: nginx moves to copy b at once ----
kill -KILL "$pid_a"
wait "$pid_a" 2>/dev/null || true
moved=""
for i in 1 2 3 4; do
    sleep 1.2  # copy a's time out of the rotation ends: nginx may try it again
    : >"$work/nginx/access.log"
    run gone$i
    started "start $i with copy a gone"
    grep -q '^dialog:' "$out" && fail "start $i with copy a gone: a dialog: $(cat "$out")"
    version_lines | grep -q " 200 \"[0-9.:, ]*127.0.0.1:$port_b\"" || fail "start $i: copy b did not answer"
    # Tried copy a, refused, moved on to copy b within the same request.
    if version_lines | grep -q " 200 \"127.0.0.1:$port_a, 127.0.0.1:$port_b\""; then moved=1; break; fi
done
[ -n "$moved" ] || fail "nginx never tried the gone copy"
echo "load-balanced start: OK (copies on $port_a and $port_b behind nginx on $port)"
