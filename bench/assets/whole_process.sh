#!/usr/bin/env bash
# The whole update, the way a user would time it: a fresh process that starts the package,
# asks the version, reads and verifies the manifest, downloads every file with verification
# and exits (bench_assets_whole_process), against `curl --parallel --parallel-max 10` and
# `wget2 --max-threads=10` fetching the same files from the same nginx on loopback, and
# `openssl dgst -sha256` over the same files (one SHA-256 pass, for the CPU goal). Rounds are
# interleaved (the order of the tools turns each round); each tool's wall time, CPU time
# (user + system) and peak RSS are measured from outside with GNU time. Prints per tool
# min/median/max, and the paired ratios per round as min/median/max.
#   bench/assets/whole_process.sh BUILD_DIR     (e.g. build/rel)
# Environment: ROUNDS (default 11), SMALL_COUNT (1000), LARGE_COUNT (20), LARGE_KIB (16384).
# Goals: wall <= 1.0x curl on both sets, <= 1.5x wget2 on the large set; peak RSS < 32 MiB;
# CPU <= curl's + one SHA-256 pass + 10%.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
HERE="$(cd "$(dirname "$0")" && pwd)"
ROUNDS="${ROUNDS:-11}"
source "$HERE/../../tests/apps/assets/NginxServer.sh"
command -v wget2 >/dev/null || apt-get install -y wget2 >/dev/null
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null
PKGTOOL="$BUILD/bin/pkgtool"
OURS="$BUILD/bin/bench_assets_whole_process"
TIME=/usr/bin/time
TMP="$(mktemp -d)"
trap 'nginx_stop; [ -n "${KEEP:-}" ] || rm -rf "$TMP"' EXIT
mkdir -p "$TMP/res/Config"
"$PKGTOOL" keygen --private "$TMP/key.pem" --public "$TMP/res/Config/PackagePublicKey.txt" >/dev/null

make_set() {  # name count size_kib
    local dir="$TMP/assets-$1/Assets/Data"
    mkdir -p "$dir"
    for i in $(seq 1 "$2"); do head -c $(( $3 * 1024 )) /dev/urandom >"$dir/f$i.bin"; done
    "$PKGTOOL" build --input "$TMP/assets-$1" --output "$TMP/www/$1" --version 1 --key "$TMP/key.pem" >/dev/null
}
make_set small "${SMALL_COUNT:-1000}" 64
make_set large "${LARGE_COUNT:-20}" "${LARGE_KIB:-16384}"

nginx_start "$TMP/www" "$TMP/nginx"
URL="http://127.0.0.1:$NGINX_PORT"
echo "nginx on $URL; $(nproc) cores; $ROUNDS rounds per set"
export HOME="$TMP/home"  # wget2's and curl's own files stay in the scratch folder
mkdir -p "$HOME"

# run TOOL SET ROUND: one timed run, appends "wall cpu rss_kib" to $TMP/<set>.<tool>
run() {
    local tool="$1" set="$2" out="$TMP/out" t="$TMP/time"
    rm -rf "$out" "$TMP/data"
    mkdir -p "$out"
    case "$tool" in
        ours) $TIME -f "%e %U %S %M" -o "$t" "$OURS" "$URL/$set" "$TMP/res" "$TMP/data" ;;
        curl) $TIME -f "%e %U %S %M" -o "$t" curl -sS --no-progress-meter --fail --parallel \
                  --parallel-max 10 -K "$TMP/$set.curl" 2>>"$TMP/curl.err" ;;
        wget2) $TIME -f "%e %U %S %M" -o "$t" wget2 -q --no-config --max-threads=10 \
                   --no-robots --no-hsts -P "$out" -i "$TMP/$set.urls" ;;
        sha) $TIME -f "%e %U %S %M" -o "$t" sh -c "openssl dgst -sha256 $TMP/www/$set/*.bin >/dev/null" ;;
    esac
    if grep -q "exited with non-zero status" "$t"; then
        echo "$tool failed on the $set set" >&2
        tail -3 "$TMP/curl.err" 2>/dev/null >&2 || true
        exit 1
    fi
    grep -E '^[0-9.]+ [0-9.]+ [0-9.]+ [0-9]+$' "$t" | tail -1 |
        awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' >>"$TMP/$set.$tool.t"
}

summary() {  # PRINTF_FORMAT: min, median and max of the numbers on stdin, one a line
    sort -g | awk -v fmt="$1" '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf fmt, v[1], m, v[NR] }'
}
stats() {  # FILE COLUMN -> "min median max"
    cut -d' ' -f"$2" "$1" | summary "%.3f %.3f %.3f"
}
ratios() {  # "min median max" of per-round ratios; awk program over joined columns
    paste -d' ' "${@:2}" | awk "{ print $1 }" | summary "%.2f / %.2f / %.2f"
}

for set in small large; do
    files=("$TMP/www/$set"/*.bin)
    : >"$TMP/$set.curl"
    : >"$TMP/$set.urls"
    for f in "${files[@]}"; do
        n=$(basename "$f")
        printf 'url = "%s/%s/%s"\noutput = "%s/out/%s"\n' "$URL" "$set" "$n" "$TMP" "$n" >>"$TMP/$set.curl"
        echo "$URL/$set/$n" >>"$TMP/$set.urls"
    done
    bytes=$(du -cb "${files[@]}" | tail -1 | cut -f1)
    tools=(ours curl wget2 sha)
    for r in $(seq 1 "$ROUNDS"); do
        k=$(( r % 4 ))
        for i in 0 1 2 3; do run "${tools[$(( (i + k) % 4 ))]}" "$set"; done
    done
    echo
    echo "== $set: ${#files[@]} files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f MiB", b / 1048576 }') =="
    printf '%-6s %-26s %-26s %s\n' tool "wall s (min med max)" "CPU s (min med max)" "peak RSS MiB (med)"
    for tool in "${tools[@]}"; do
        printf '%-6s %-26s %-26s %s\n' "$tool" "$(stats "$TMP/$set.$tool.t" 1)" "$(stats "$TMP/$set.$tool.t" 2)" \
            "$(stats "$TMP/$set.$tool.t" 3 | awk '{ printf "%.1f", $2 / 1024 }')"
    done
    echo "paired ratios per round (min / median / max):"
    echo "  wall ours / curl:          $(ratios '$1 / $4' "$TMP/$set.ours.t" "$TMP/$set.curl.t")   (goal <= 1.0)"
    echo "  wall ours / wget2:         $(ratios '$1 / $4' "$TMP/$set.ours.t" "$TMP/$set.wget2.t")   (goal <= 1.5 on the large set)"
    echo "  CPU ours / (curl + sha256): $(ratios '$2 / ($5 + $8)' "$TMP/$set.ours.t" "$TMP/$set.curl.t" "$TMP/$set.sha.t")   (goal <= 1.1)"
    echo "  peak RSS ours:             $(stats "$TMP/$set.ours.t" 3 | awk '{ printf "%.1f / %.1f / %.1f MiB", $1 / 1024, $2 / 1024, $3 / 1024 }')   (goal < 32)"
done
