#!/usr/bin/env bash
# Another project using the framework, three ways: tests/consumer built with find_package
# against an install of BUILD_DIR, the same sources built with pkg-config against that install,
# and tests/consumer built with this checkout added through add_subdirectory. Each program is
# run and must print its line and exit 0.
#
#   scripts/check-consumer.sh BUILD_DIR
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: check-consumer.sh BUILD_DIR}" && pwd)"
work="$build/consumer-check"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
jobs="${JOBS:-4}"

step() {  # step <log name> <command...>: quiet unless it fails
  local log="$work/$1.log"; shift
  "$@" >"$log" 2>&1 || { echo "check-consumer: failed: $*" >&2; tail -30 "$log" >&2; exit 1; }
}

step install cmake --install "$build" --prefix "$prefix"

echo "-- find_package(Tarnwick) against the installed tree"
step config-installed cmake -S "$src/tests/consumer" -B "$work/installed" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix"
step build-installed cmake --build "$work/installed" -j "$jobs"
"$work/installed/consumer"

echo "-- pkg-config tarnwick-core tarnwick-engine tarnwick-battle"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
pkg-config --exists --print-errors "tarnwick-core = 1.0.0" tarnwick-engine tarnwick-battle
# shellcheck disable=SC2046
step build-pkgconfig c++ -std=c++20 -Wall -Wextra -I"$src/tests/consumer" "$src/tests/consumer/main.cpp" \
  -o "$work/consumer-pkgconfig" $(pkg-config --cflags --libs tarnwick-core tarnwick-engine tarnwick-battle) \
  -Wl,-rpath,"$prefix/lib"
"$work/consumer-pkgconfig"

echo "-- add_subdirectory of the checkout"
step config-subdir cmake -S "$src/tests/consumer" -B "$work/subdir" -G Ninja -DTARNWICK_SOURCE_DIR="$src"
step build-subdir cmake --build "$work/subdir" -j "$jobs" --target consumer
"$work/subdir/consumer"
# Not the top-level project: no tests, benchmarks, launcher or demo content.
if grep -qE '^TARNWICK_(TESTS|BENCH|APPS):BOOL=ON' "$work/subdir/CMakeCache.txt"; then
  echo "check-consumer: the added checkout turned on its tests, benchmarks or programs" >&2; exit 1
fi
echo "check-consumer: installed, pkg-config and add_subdirectory consumers ran"
