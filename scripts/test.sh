#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test twice: a normal build
# and a build with AddressSanitizer and UndefinedBehaviorSanitizer (the layering check,
# scripts/check-layers.sh, is one of the tests). After the normal build, projects of another
# team use the framework installed, through pkg-config and through add_subdirectory
# (scripts/check-consumer.sh). Prints the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-single-multi.sh
bash scripts/check-coroutines.sh  # the g++ 12 coroutine rule over every source
JOBS="$(nproc)"
run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  ninja -C "$dir" -j "$JOBS" >"$dir.build.log" 2>&1 || { grep -E "error|Error" -A3 "$dir.build.log" | head -60; exit 1; }
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 300)
}
mkdir -p build
echo "== normal build =="
run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== the framework used by another project =="
JOBS="$JOBS" bash scripts/check-consumer.sh build/release
echo "== sanitizer build (address, undefined) =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON -DTARNWICK_BENCH=OFF
