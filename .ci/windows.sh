#!/usr/bin/env bash
# The Windows side: cross-builds the DLL, the tool and the tests with MinGW-w64 and runs
# them under Wine in a fresh prefix. COM ports are pseudo-terminals mapped into the prefix:
#   COM13 <-> COM14  a null-modem pair (socat) for the Win32 backend's own tests; above COM9,
#                    where only the "//./" path form reaches;
#   COM5             the native modem simulator, for the tool and the C example end to end
#                    (when both exist).
# Environment: BUILD_MINGW (default build-mingw), NATIVE_BUILD (default build, where the
# native atsms-sim is looked for).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_MINGW:-build-mingw}
native=${NATIVE_BUILD:-build}

if [ "$(id -u)" = 0 ] && ! { command -v x86_64-w64-mingw32-g++-posix && command -v wine &&
  command -v socat; } >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64 wine wine64 socat
fi

echo "== cross build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DATSMS_WERROR=ON -DATSMS_PEDANTIC=ON
cmake --build "$build" -j"$(nproc)"

echo "== exports of atsms.dll: CGSMModem and the C interface (atsms_*) only"
exports=$(x86_64-w64-mingw32-objdump -p "$build/atsms.dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p')
if grep -v -e '^_ZNK\?9CGSMModem' -e '^atsms_[a-z_0-9]*$' <<<"$exports"; then
  echo "atsms.dll exports more than CGSMModem and atsms_*" >&2
  exit 1
fi
grep -qx 'atsms_open' <<<"$exports" || { echo "atsms.dll lacks the C interface" >&2; exit 1; }
# The module-definition file for other toolchains names the same exports.
grep -q '^ *atsms_open\b' "$build/atsms.def" || { echo "atsms.def lacks atsms_open" >&2; exit 1; }

# A prefix of our own, removed at the end with everything started here.
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== wine prefix"
# One server for the whole run, so that each test process starts quickly.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >"$work/wineserver.log" 2>&1
wineboot -i >"$work/wineboot.log" 2>&1

# Maps a COM port to a Unix device: the registry entry that Wine's mount manager applies at
# start, and the link it would make, for this run already.
map_port() {
  wine reg add 'HKLM\Software\Wine\Ports' /v "$1" /d "$2" /f >/dev/null
  ln -sfn "$2" "$WINEPREFIX/dosdevices/$(echo "$1" | tr '[:upper:]' '[:lower:]')"
}

# Waits until a symbolic link made by a background program exists; prints its target.
wait_link() {
  for _ in $(seq 100); do
    if [ -L "$1" ]; then
      readlink -f "$1"
      return 0
    fi
    sleep 0.1
  done
  echo "no $1" >&2
  return 1
}

socat pty,raw,echo=0,link="$work/com13" pty,raw,echo=0,link="$work/com14" \
  </dev/null >"$work/socat.log" 2>&1 &
pids+=($!)
map_port COM13 "$(wait_link "$work/com13")"
map_port COM14 "$(wait_link "$work/com14")"

echo "== unit tests under Wine"
ATSMS_WIN_TEST_PORT=COM13 ATSMS_WIN_TEST_PEER_PORT=COM14 \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

cli="$build/cli/atsms.exe"
sim="$native/sim/atsms-sim"
if [ ! -f "$cli" ] || [ ! -x "$sim" ]; then
  # Skipped by hand only: in CI a missing piece is a fault of the run.
  if [ "${CI:-}" = true ]; then
    echo "== end to end needs $cli and $sim" >&2
    exit 1
  fi
  echo "== end to end skipped: needs $cli and $sim"
  exit 0
fi

echo "== end to end: $cli on COM5, $sim natively"
atsms() { wine "$cli" "$@" | tr -d '\r'; }

"$sim" --link "$work/modem" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
map_port COM5 "$(wait_link "$work/modem")"

passed=0
failed=0
check() {
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $*" >&2
  fi
}

# The C example built as C99 by the MinGW C compiler against atsms.dll: a text of two parts to
# the simulator's own number, and the parts read back. ASCII only: a Windows program's
# arguments are in its ANSI code page, while the C interface takes UTF-8. It runs first: the
# tool's read --all leaves another storage chosen in the simulator, where atsms_read looks.
c_program() {
  local out
  x86_64-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -Werror -I"$root/include" \
    "$root/examples/send_and_read.c" -L"$build" -latsms -o "$work/send_and_read.exe" || return 1
  cp "$build/atsms.dll" "$work/"
  out=$(wine "$work/send_and_read.exe" COM5 +491710000001 \
    "$(printf 'A long greeting from C on Windows, %.0s' $(seq 6))" | tr -d '\r') || return 1
  echo "c program: $out"
  grep -qE '^sent 2 part\(s\), reference\(s\) [0-9]+ [0-9]+$' <<<"$out" || return 1
  # The parts come back to the own number; what the send's run did not take out, a second does.
  out+=$'\n'$(wine "$work/send_and_read.exe" COM5 | tr -d '\r') || return 1
  grep -q '^from +491710000001 at .*, part 1 of 2: A long greeting from C on Windows, A' <<<"$out" &&
    grep -q '^from +491710000001 at .*, part 2 of 2: ' <<<"$out"
}
check c_program

# A send with a status report, and the report for its reference read back.
send_and_read_report() {
  local out ref
  out=$(atsms --port COM5 --json send +491701234567 "Hello from Windows" --status-report) || return 1
  ref=$(grep -o '"reference": *[0-9]*' <<<"$out" | grep -o '[0-9]*$') || return 1
  echo "sent: $out"
  for _ in $(seq 10); do
    out=$(atsms --port COM5 --json read --all) || return 1
    if grep '"type": *"status-report"' <<<"$out" | grep "\"reference\": *$ref\b"; then
      return 0
    fi
    sleep 1
  done
  echo "no status report for reference $ref" >&2
  return 1
}
check send_and_read_report

# A COM port with no device behind it: error 1, exit status 1.
missing_port() {
  local status=0
  atsms --port COM9 info 2>"$work/missing.err" >/dev/null || status=$?
  [ "$status" = 1 ] && grep -q '^error 1:' "$work/missing.err"
}
check missing_port

echo "windows-e2e: $passed passed, $failed failed"
[ "$failed" = 0 ]
