#!/usr/bin/env bash
# Installs what is missing, builds, and runs the launcher on its embedded default: a version
# service and a package host on loopback serving the demo package, and a fresh data folder.
# Extra arguments go to the launcher (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p build && cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/configure-run.log 2>&1 \
  || { mkdir -p build; cat build/configure-run.log; exit 1; }
ninja -C build/release launcher >build/build-run.log 2>&1 || { grep -E "error" -A3 build/build-run.log | head -40; exit 1; }
exec build/release/bin/launcher "$@"
