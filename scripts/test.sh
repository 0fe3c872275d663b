#!/usr/bin/env bash
# Builds everything and runs all tests: unit tests on the virtual clock, and the few
# end-to-end tests over pseudo-terminals. In a folder of its own (BUILD, build-test by
# default), so that its flags do not rebuild the main job's build/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-test}
generator=()
# Ninja when it is there, for a new build folder; an existing one keeps its generator.
if [ ! -f "$BUILD/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
# The stricter warnings as errors; arguments given after them override them.
cmake -S . -B "$BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DATSMS_WERROR=ON \
  -DATSMS_PEDANTIC=ON "$@"
cmake --build "$BUILD" --parallel "$(nproc)"
ctest --test-dir "$BUILD" -j"$(( $(nproc) > 8 ? $(nproc) : 8 ))" --output-on-failure --timeout 300
