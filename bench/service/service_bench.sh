#!/usr/bin/env bash
# The version service under load from wrk: requests per second and p99 latency at 64
# connections, against nginx serving a static file of the same size as the service's answer
# (the physical anchor on this machine), in the same run, interleaved round by round. Prints
# each figure, min/median/max over the rounds, and the ratios (service / nginx).
# Goal: at least 0.5x nginx's static rate, and the service's p99 under 5 ms.
# nginx runs NGINX_WORKERS worker processes (default: auto, one per processor, as the service
# has a thread for each of the 64 connections).
# usage: service_bench.sh <version_service> [rounds (5)] [seconds per run (5)]
set -euo pipefail
service="$1"
rounds="${2:-5}"
seconds="${3:-5}"
connections=64
threads=4
workers="${NGINX_WORKERS:-auto}"
source "$(cd "$(dirname "$0")/../../tests/apps/assets" && pwd)/NginxServer.sh"
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/setup.sh installs it)"; exit 77; }
[ -x "$NGINX_BIN" ] || { echo "nginx is not installed (scripts/setup.sh installs nginx-light)"; exit 77; }

work="$(mktemp -d)"
service_pid=""
cleanup() {
    for p in $service_pid; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
    nginx_stop
    rm -rf "$work"
}
trap cleanup EXIT

# A version record of a usual size: a few servers and notices.
cat >"$work/version.json" <<'JSON'
{"BuildTarget":"GOOGLE_ANDROID","BundleVersion":11,"PatchVersion":3,"ABUrl":"https://cdn.example.com/packages/android","Servers":[{"Name":"Europe","Url":"https://eu.example.com"},{"Name":"Asia","Url":"https://asia.example.com"},{"Name":"America","Url":"https://us.example.com"}],"Notices":[{"Title":"Maintenance","Text":"Servers restart at 04:00 UTC."}]}
JSON
mkdir -p "$work/www"
cp "$work/version.json" "$work/www/record.bin"  # the anchor's answer: the same byte count

# The request: "b=..&v=..&s=md5", scrambled (byte i XOR the low 8 bits of N - i) and
# percent-encoded as the form field d.
text='b=GOOGLE_ANDROID&v=11'
plain="$text&s=$(printf '%s' "$text" | md5sum | cut -c1-32)"
n=${#plain}
body="d="
i=0
for b in $(printf '%s' "$plain" | od -An -v -tu1); do
    body+=$(printf '%%%02X' $(( b ^ ((n - i) & 255) )))
    i=$((i + 1))
done
cat >"$work/post.lua" <<LUA
wrk.method = "POST"
wrk.body = "$body"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA

"$service" --port 0 --version-file "$work/version.json" >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
service_url=""
for _ in $(seq 1 100); do
    service_url="$(sed -n 's/^Listening on //p' "$work/service.out")"
    [ -n "$service_url" ] && break
    sleep 0.1
done
[ -n "$service_url" ] || { echo "the service did not start: $(cat "$work/service.err")" >&2; exit 1; }
code=$(curl -s -o "$work/answer.bin" -w '%{http_code}' -H 'Content-Type: application/x-www-form-urlencoded' \
    --data "$body" "$service_url/get_server_list")
[ "$code" = 200 ] || { echo "the service refused the benchmark's request: $code" >&2; exit 1; }

NGINX_WORKERS="$workers" nginx_start "$work/www" "$work/nginx"
static_url="http://127.0.0.1:$NGINX_PORT/record.bin"

# measure URL [SCRIPT]: prints "<requests/s> <p99 ms>" of one wrk run.
measure() {
    local url="$1" script="${2:-}" out
    out="$work/wrk.txt"
    if [ -n "$script" ]; then
        wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency -s "$script" "$url" >"$out"
    else
        wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency "$url" >"$out"
    fi
    if grep -q "Non-2xx" "$out"; then echo "wrk saw refusals from $url:" >&2; cat "$out" >&2; exit 1; fi
    awk '
        function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /m$/) return v * 60000; return v * 1000 }
        /Requests\/sec:/ { rps = $2 }
        $1 == "99%" { p99 = ms($2) }
        END { printf "%.0f %.3f\n", rps, p99 }' "$out"
}

stats() {  # min median max of the numbers given
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s %s %s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

echo "version service bench: $connections connections, $threads wrk threads, ${seconds} s per run, $rounds rounds, nginx worker_processes $workers, $(nproc) processors"
echo "answer size: $(stat -c %s "$work/answer.bin") bytes (service) and $(stat -c %s "$work/www/record.bin") bytes (nginx static)"
svc_rps=(); svc_p99=(); ngx_rps=(); ngx_p99=(); rate_ratio=(); p99_ratio=()
for r in $(seq 1 "$rounds"); do
    # Interleaved, and the order swapped every round.
    if [ $((r % 2)) -eq 1 ]; then
        read -r srps sp99 < <(measure "$service_url/get_server_list" "$work/post.lua")
        read -r nrps np99 < <(measure "$static_url")
    else
        read -r nrps np99 < <(measure "$static_url")
        read -r srps sp99 < <(measure "$service_url/get_server_list" "$work/post.lua")
    fi
    svc_rps+=("$srps"); svc_p99+=("$sp99"); ngx_rps+=("$nrps"); ngx_p99+=("$np99")
    rate_ratio+=("$(awk -v a="$srps" -v b="$nrps" 'BEGIN { printf "%.3f", a / b }')")
    p99_ratio+=("$(awk -v a="$sp99" -v b="$np99" 'BEGIN { printf "%.2f", a / b }')")
    printf 'round %d: service %8s req/s p99 %7s ms | nginx static %8s req/s p99 %7s ms | rate ratio %s\n' \
        "$r" "$srps" "$sp99" "$nrps" "$np99" "${rate_ratio[-1]}"
done
echo "                         min / median / max"
echo "service req/s:           $(stats "${svc_rps[@]}")"
echo "nginx static req/s:      $(stats "${ngx_rps[@]}")"
echo "rate ratio (svc/nginx):  $(stats "${rate_ratio[@]}")   goal >= 0.5"
echo "service p99 ms:          $(stats "${svc_p99[@]}")   goal < 5"
echo "nginx static p99 ms:     $(stats "${ngx_p99[@]}")"
echo "p99 ratio (svc/nginx):   $(stats "${p99_ratio[@]}")"
