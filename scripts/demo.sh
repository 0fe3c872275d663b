#!/usr/bin/env bash
# The main job, end to end: start the modem simulator, send a message with a status report
# to the simulator's own number through atsms, read until the delivered message and the
# status report are both in, print them, check that the report's reference is the one the
# send printed, and stop the simulator.
#
# Usage: scripts/demo.sh [BUILD_DIR]     (default: build; this script builds nothing)
set -u

BUILD=${1:-build}
ATSMS=$BUILD/cli/atsms
SIM=$BUILD/sim/atsms-sim
OWN=+491710000001
TEXT="Hello from atsms"
WAIT_SECONDS=120

for program in "$ATSMS" "$SIM"; do
    if [ ! -x "$program" ]; then
        echo "demo: $program is missing; build first:" >&2
        echo "  cmake -S . -B $BUILD && cmake --build $BUILD --parallel" >&2
        exit 1
    fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/atsms-demo.XXXXXX")
SIM_PID=

stop_simulator() {
    if [ -n "$SIM_PID" ]; then
        kill "$SIM_PID" 2>/dev/null
        wait "$SIM_PID" 2>/dev/null
        SIM_PID=
    fi
}
trap 'stop_simulator; rm -rf "$WORK"' EXIT

fail() {
    echo "demo: FAILED: $*" >&2
    for f in "$WORK"/*.err; do
        [ -s "$f" ] && { echo "--- ${f##*/}"; cat "$f"; } >&2
    done
    exit 1
}

# The first line of a file that holds every fragment given after it.
line_with() {
    local file=$1
    shift
    local line f all
    while IFS= read -r line; do
        all=1
        for f in "$@"; do
            case "$line" in *"$f"*) ;; *) all=0 ;; esac
        done
        [ "$all" = 1 ] && { printf '%s\n' "$line"; return 0; }
    done <"$file"
    return 1
}

"$SIM" --own-number "$OWN" --report-delay 2000 >"$WORK/sim.out" 2>"$WORK/sim.err" &
SIM_PID=$!
PORT=
for _ in $(seq 100); do
    PORT=$(head -n 1 "$WORK/sim.out" 2>/dev/null)
    [ -n "$PORT" ] && break
    kill -0 "$SIM_PID" 2>/dev/null || fail "the simulator did not start"
    sleep 0.1
done
[ -n "$PORT" ] || fail "the simulator printed no terminal"
echo "simulator: modem on $PORT, own number $OWN"

echo "sending \"$TEXT\" to $OWN with a status report (a few seconds)..."
"$ATSMS" --port "$PORT" --json send "$OWN" "$TEXT" --status-report \
    >"$WORK/send.out" 2>"$WORK/send.err" || fail "atsms send"
REFERENCE=$(grep -o '"reference":[0-9]*' "$WORK/send.out" | head -n 1 | cut -d: -f2)
[ -n "$REFERENCE" ] || fail "atsms send printed no reference"
echo "sent: message reference $REFERENCE"

echo "reading until the message and its status report have arrived..."
: >"$WORK/read.out"
DEADLINE=$((SECONDS + WAIT_SECONDS))
DELIVERED=
REPORT=
while [ -z "$DELIVERED" ] || [ -z "$REPORT" ]; do
    [ "$SECONDS" -lt "$DEADLINE" ] || fail "no message and status report within $WAIT_SECONDS s"
    "$ATSMS" --port "$PORT" --json read --all >>"$WORK/read.out" 2>"$WORK/read.err" ||
        fail "atsms read"
    DELIVERED=$(line_with "$WORK/read.out" '"type":"deliver"' "\"number\":\"$OWN\"" \
        "\"text\":\"$TEXT\"")
    REPORT=$(line_with "$WORK/read.out" '"type":"status-report"')
done
echo "delivered message: $DELIVERED"
echo "status report:     $REPORT"

REPORTED=$(printf '%s\n' "$REPORT" | grep -o '"reference":[0-9-]*' | cut -d: -f2)
[ "$REPORTED" = "$REFERENCE" ] ||
    fail "the status report's reference $REPORTED differs from the sent $REFERENCE"
echo "the status report's reference $REPORTED matches the reference of the send"

stop_simulator
echo "simulator stopped; demo passed"
