#!/usr/bin/env bash
# The C example built as a C99 program (gcc -std=c99 -Wall -Werror) against the public header
# and the shared library, run against the atsms-sim simulator on a pseudo-terminal.
#
# Environment: CC (default cc), ATSMS_SIM (the simulator), ATSMS_INCLUDE (the header folder),
# ATSMS_LIBDIR (where libatsms.so is), ATSMS_EXAMPLE (the C source).
set -u
: "${ATSMS_SIM:?}" "${ATSMS_INCLUDE:?}" "${ATSMS_LIBDIR:?}" "${ATSMS_EXAMPLE:?}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/atsms-c.XXXXXX")
SIM_PID=
cleanup() {
    if [ -n "$SIM_PID" ]; then
        kill "$SIM_PID" 2>/dev/null
        wait "$SIM_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for f in "$WORK"/*.out "$WORK"/*.err; do
        [ -f "$f" ] && { echo "--- ${f##*/}"; cat "$f"; } >&2
    done
    exit 1
}

"${CC:-cc}" -std=c99 -Wall -Wextra -Wpedantic -Werror -I"$ATSMS_INCLUDE" "$ATSMS_EXAMPLE" \
    -L"$ATSMS_LIBDIR" -latsms -Wl,-rpath,"$ATSMS_LIBDIR" -o "$WORK/send_and_read" \
    2>"$WORK/cc.err" || fail "the C program does not build"

"$ATSMS_SIM" --report-delay 0 >"$WORK/sim.stdout" 2>"$WORK/sim.err" &
SIM_PID=$!
PORT=
for _ in $(seq 200); do
    PORT=$(head -n 1 "$WORK/sim.stdout" 2>/dev/null)
    [ -n "$PORT" ] && break
    sleep 0.05
done
[ -n "$PORT" ] || fail "the simulator printed no terminal path"

OWN=+491710000001  # the simulator's own number: what is sent to it comes back
LONG=$(printf 'Ein langer Gruß aus C, %.0s' $(seq 8))
"$WORK/send_and_read" "$PORT" "$OWN" "$LONG" >"$WORK/send.out" 2>"$WORK/send.err" ||
    fail "send: exit status $?"
grep -qE '^sent 2 part\(s\), reference\(s\) [0-9]+ [0-9]+$' "$WORK/send.out" ||
    fail "send.out lacks the two parts"

# The two parts come back to the own number, with a report for each part; the program takes
# out what waits after its send, a second run what came later, a third finds nothing.
"$WORK/send_and_read" "$PORT" >"$WORK/read.out" 2>"$WORK/read.err" || fail "read: exit status $?"
cat "$WORK/send.out" "$WORK/read.out" >"$WORK/all.out"
for part in 1 2; do
    grep -qE "^from \\$OWN at [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2}, part $part of 2: " \
        "$WORK/all.out" || fail "no part $part"
done
grep -qF "part 1 of 2: Ein langer Gruß aus C, Ein" "$WORK/all.out" || fail "the text of part 1"
[ "$(grep -c '^report on [0-9]*: Short message delivered successfully.$' "$WORK/all.out")" = 2 ] ||
    fail "not two reports"
"$WORK/send_and_read" "$PORT" >"$WORK/again.out" 2>"$WORK/again.err" || fail "again: status $?"
[ -s "$WORK/again.out" ] && fail "the messages were not taken out"

# A port without a modem: the library's error text and status 1.
"$WORK/send_and_read" "$WORK/none" >"$WORK/missing.out" 2>"$WORK/missing.err"
[ $? = 1 ] || fail "a missing port: status not 1"
grep -q '^open: error 1: ' "$WORK/missing.err" || fail "a missing port: no error 1"
echo "c-program: 1 passed, 0 failed"
