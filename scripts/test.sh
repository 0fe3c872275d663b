#!/usr/bin/env bash
# Builds everything and runs all tests: unit tests on the virtual clock, and the few
# end-to-end tests over pseudo-terminals.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DATSMS_WERROR=ON "$@"
cmake --build "$BUILD" -j"$(nproc)"
ctest --test-dir "$BUILD" -j"$(( $(nproc) > 8 ? $(nproc) : 8 ))" --output-on-failure --timeout 300
