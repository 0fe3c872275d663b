#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them all at once, each for a bounded time on
# a copy of its seed corpus. Fails on any crash, leak or sanitizer report. The simulator's, the
# tool's and the USSD line's targets run for half the time each, the service's request parsing
# for a quarter.
# Usage: fuzz/run.sh [seconds per target, default 60] [build directory, default build-fuzz]
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${2:-$root/build-fuzz}"

library_targets=(fuzz_decode fuzz_decode_octets fuzz_unpack_septets fuzz_encode_text fuzz_modem_answers)
tool_targets=(fuzz_sim_at fuzz_cli_input fuzz_ussd)
service_targets=(fuzz_http_request)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DATSMS_BUILD_FUZZ=ON -DATSMS_BUILD_TESTS=OFF -DATSMS_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target "${library_targets[@]}" "${tool_targets[@]}" "${service_targets[@]}"

run() {
  local target="$1" time="$2"
  local corpus="$build/corpus-$target"
  rm -rf "$corpus" && mkdir -p "$corpus"
  cp "$root/fuzz/corpus/${target#fuzz_}/"* "$corpus/"
  (cd "$build" && "./fuzz/$target" -max_total_time="$time" -max_len=1024 -timeout=10 \
    -print_final_stats=1 "$corpus") >"$build/$target.log" 2>&1
}

# The targets run side by side, each with its own time and log; a failing one's log is shown.
pids=()
names=()
start() {
  run "$1" "$2" &
  pids+=($!)
  names+=("$1")
  echo "== $1 for ${2}s (log: $build/$1.log)"
}
for target in "${library_targets[@]}"; do
  start "$target" "$seconds"
done
for target in "${tool_targets[@]}"; do
  start "$target" $(((seconds + 1) / 2))
done
for target in "${service_targets[@]}"; do
  start "$target" $(((seconds + 3) / 4))
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "== ${names[$i]} failed:" >&2
    tail -n 60 "$build/${names[$i]}.log" >&2
    failed=1
  else
    grep -E '^stat::number_of_executed_units' "$build/${names[$i]}.log" |
      sed "s/^/${names[$i]}: /" || true
  fi
done
exit "$failed"
