#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a copy of its seed
# corpus. Fails on any crash, leak or sanitizer report.
# Usage: fuzz/run.sh [seconds per target, default 60] [build directory, default build-fuzz]
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-$root/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DATSMS_BUILD_FUZZ=ON -DATSMS_BUILD_TESTS=OFF -DATSMS_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --target fuzz_decode fuzz_decode_octets fuzz_unpack_septets \
  fuzz_modem_answers

for target in fuzz_decode fuzz_decode_octets fuzz_unpack_septets fuzz_modem_answers; do
  corpus="$build/corpus-$target"
  rm -rf "$corpus" && mkdir -p "$corpus"
  cp "$root/fuzz/corpus/${target#fuzz_}/"* "$corpus/"
  echo "== $target for ${seconds}s"
  (cd "$build" && "./fuzz/$target" -max_total_time="$seconds" -max_len=1024 -timeout=10 \
    -print_final_stats=1 "$corpus")
done
