#!/usr/bin/env bash
# The port's exclusive mode is released at close: two runs of the tool in a row on one
# simulator, then a plain open of its terminal, as a user other than root (root passes the
# exclusive mode, so as root a mode left behind would go unnoticed). Run as root, the tool
# runs as "nobody"; the test is skipped (status 77) when that cannot be arranged.
#
# Environment: ATSMS (the tool), ATSMS_SIM (the simulator).
set -u
: "${ATSMS:?set ATSMS to the atsms binary}" "${ATSMS_SIM:?set ATSMS_SIM to the atsms-sim binary}"

skip() {
    echo "SKIP: $*"
    exit 77
}

as_user=()
if [ "$(id -u)" = 0 ]; then
    id nobody >/dev/null 2>&1 || skip "running as root, and there is no user nobody"
    if command -v setpriv >/dev/null; then
        as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
    elif command -v runuser >/dev/null; then
        as_user=(runuser -u nobody --)
    else
        skip "running as root, and neither setpriv nor runuser is there to run as another user"
    fi
    "${as_user[@]}" test -x "$ATSMS" || skip "user nobody cannot run $ATSMS"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/atsms-lock.XXXXXX")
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
    for f in "$WORK"/*; do
        [ -f "$f" ] && { echo "--- ${f##*/}"; cat "$f"; } >&2
    done
    exit 1
}

"$ATSMS_SIM" >"$WORK/sim.stdout" 2>"$WORK/sim.stderr" &
SIM_PID=$!
PORT=
for _ in $(seq 200); do
    PORT=$(head -n 1 "$WORK/sim.stdout" 2>/dev/null)
    [ -n "$PORT" ] && break
    kill -0 "$SIM_PID" 2>/dev/null || fail "the simulator did not start"
    sleep 0.05
done
[ -n "$PORT" ] || fail "the simulator printed no terminal path"
if [ "${#as_user[@]}" -gt 0 ]; then
    chmod o+rw "$PORT" || fail "cannot open $PORT to other users"
fi

for run in 1 2; do
    "${as_user[@]}" "$ATSMS" --port "$PORT" --timeout 3000 info \
        >"$WORK/run$run.out" 2>"$WORK/run$run.err" ||
        fail "run $run of the tool failed with status $?"
done
"${as_user[@]}" sh -c 'exec 3<>"$1"' sh "$PORT" 2>"$WORK/open.err" ||
    fail "after the tool, $PORT cannot be opened"
echo "two runs and an open as $(${as_user[@]} id -un) on $PORT"
