#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the main program need.
# Quick when everything is present; says clearly what failed when it cannot install.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev zlib1g-dev libfmt-dev
  liblua5.4-dev libcpp-httplib-dev libcli11-dev
  curl nginx-light wrk
  libsigc++-3.0-dev libboost-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO="sudo"; else
    echo "setup: these packages are missing and this user cannot install them: ${missing[*]}" >&2
    echo "setup: run this script as root, or install them with apt-get." >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update -q >/tmp/tarnwick-apt-update.log 2>&1; then
  echo "setup: apt-get update failed (log: /tmp/tarnwick-apt-update.log)" >&2
  tail -5 /tmp/tarnwick-apt-update.log >&2
  exit 1
fi
if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/tarnwick-apt-install.log 2>&1; then
  echo "setup: apt-get install failed for: ${missing[*]} (log: /tmp/tarnwick-apt-install.log)" >&2
  tail -10 /tmp/tarnwick-apt-install.log >&2
  exit 1
fi
# The tests and benchmarks start their own nginx (their own port, prefix and files, as the
# current user); the system's nginx service is left as it is.
echo "setup: done"
