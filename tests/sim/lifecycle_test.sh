#!/usr/bin/env bash
# atsms-sim as a program: it prints its terminal first, makes and removes its link and its
# control FIFO, takes messages through the FIFO, answers on the terminal, goes away and
# comes back when unplugged and plugged in, and stops cleanly on SIGTERM and on "quit".
# Usage: lifecycle_test.sh PATH-TO-atsms-sim
set -euo pipefail

sim=$1
work=$(mktemp -d)
pid=

cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    exec 3>&- 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $1" >&2
    exit 1
}

start() {
    "$sim" "$@" >"$work/sim.out" 2>"$work/sim.err" &
    pid=$!
    for _ in $(seq 100); do
        [ -s "$work/sim.out" ] && break
        sleep 0.05
    done
    device=$(head -n 1 "$work/sim.out")
    [ -c "$device" ] || fail "no terminal printed (got: '$device')"
}

# Writes a command on fd 3 and collects what comes back within a short while. cat, unlike
# bash's read, leaves the terminal's raw settings alone; the x keeps the trailing line ends.
say() {
    printf '%b' "$1" >&3
    answer=$(timeout 0.3 cat <&3; echo x)
    answer=${answer%x}
}

"$sim" --help | grep -q -- '--fail-send' || fail "--help does not document the options"
if "$sim" --no-such-option 2>/dev/null; then fail "an unknown option was accepted"; fi

start --link "$work/modem" --control "$work/control" --capacity 2
[ "$(readlink "$work/modem")" = "$device" ] || fail "--link does not point at $device"
[ -p "$work/control" ] || fail "no control FIFO"

exec 3<>"$work/modem"
say 'ATE0\r'
say 'AT+CMGL=4\r'
[ "$answer" = $'\r\nOK\r\n' ] || fail "empty storage should list nothing, got: $(printf %q "$answer")"

echo 'deliver +4930123 Hello' >"$work/control"
echo 'report 9 0' >"$work/control"
sleep 0.2
say 'AT+CMGL=4\r'
case $answer in
*'+CMGL: 1,0,,'*'+CMGL: 2,0,,'*) ;;
*) fail "the injected messages are not listed: $(printf %q "$answer")" ;;
esac
echo 'deliver +4930123 no room' >"$work/control"
say 'AT+CMGW=19\r'
say '0011000C919471010000100000FF05E8329BFD06\x1a'
[ "$answer" = $'\r\n+CMS ERROR: 322\r\n' ] || fail "a full storage should refuse: $(printf %q "$answer")"
exec 3>&-

# Unplugged, the terminal and the link go away; plugged in, a new terminal comes back at
# the link, with a modem that starts afresh (echo on) and keeps its storage.
echo unplug >"$work/control"
for _ in $(seq 50); do [ -e "$work/modem" ] || break; sleep 0.05; done
[ ! -e "$work/modem" ] || fail "unplugged, the link should be gone"
echo plug >"$work/control"
for _ in $(seq 50); do [ -e "$work/modem" ] && break; sleep 0.05; done
[ -e "$work/modem" ] || fail "plugged in, the link should be back"
[ "$(readlink "$work/modem")" = "$(sed -n 2p "$work/sim.out")" ] ||
    fail "the link should point at the new terminal printed on standard output"
exec 3<>"$work/modem"
say 'AT\r'
[ "$answer" = $'AT\r\r\nOK\r\n' ] || fail "plugged in, echo should be on: $(printf %q "$answer")"
say 'ATE0\r'
say 'AT+CMGL=4\r'
case $answer in
*'+CMGL: 1,'*'+CMGL: 2,'*) ;;
*) fail "the storage should survive unplugging: $(printf %q "$answer")" ;;
esac
exec 3>&-

kill -TERM "$pid"
wait "$pid" || fail "SIGTERM should end it with status 0"
pid=
[ ! -e "$work/modem" ] || fail "the link was left behind"
[ ! -e "$work/control" ] || fail "the control FIFO was left behind"

start --control "$work/control"
echo quit >"$work/control"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then fail "\"quit\" did not stop it"; fi
wait "$pid" || fail "\"quit\" should end it with status 0"
pid=

echo "PASS: atsms-sim lifecycle"
