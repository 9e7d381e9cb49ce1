#!/usr/bin/env bash
# Checks that the process has one libcurl multi loop: exactly one source file of the tree makes
# a multi handle (platform/net/TransferEngine.cpp), and exactly one initialises libcurl.
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=(platform framework launcher apps tests bench)
check() {  # what pattern expected-file
    local what="$1" pattern="$2" expected="$3" found
    found="$(grep -rlE --include='*.cpp' --include='*.h' --include='*.cc' "$pattern" "${dirs[@]}" | sort || true)"
    if [ "$found" != "$expected" ]; then
        echo "check-single-multi: $what must happen in $expected only; found in:" >&2
        echo "${found:-(nowhere)}" >&2
        exit 1
    fi
}
check "making a curl multi handle" 'curl_multi_init[[:space:]]*\(' platform/net/TransferEngine.cpp
check "curl_global_init" 'curl_global_init[[:space:]]*\(' platform/net/TransferEngine.cpp
echo "check-single-multi: one libcurl multi loop (platform/net/TransferEngine.cpp)"
