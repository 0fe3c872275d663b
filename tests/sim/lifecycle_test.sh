#!/usr/bin/env bash
# atsms-sim as a program: it prints its terminal first, makes and removes its link and its
# control FIFO, takes messages through the FIFO, answers on the terminal, goes away and
# comes back when unplugged and plugged in, and stops cleanly on SIGTERM and on "quit".
# Usage: lifecycle_test.sh PATH-TO-atsms-sim
set -euo pipefail

sim=$1
work=$(mktemp -d)
pid=
reader=

cleanup() {
    if [ -n "$reader" ]; then
        kill "$reader" 2>/dev/null || true
        wait "$reader" 2>/dev/null || true
    fi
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
    # Emptied here, not by the redirection in the child: until the child runs, the terminal
    # of a simulator started before would still be read from it.
    : >"$work/sim.out"
    "$sim" "$@" >"$work/sim.out" 2>"$work/sim.err" &
    pid=$!
    for _ in $(seq 200); do
        [ -s "$work/sim.out" ] && break
        sleep 0.05
    done
    device=$(head -n 1 "$work/sim.out")
    [ -c "$device" ] || fail "no terminal printed (got: '$device')"
}

# The terminal is read by one cat for the whole connection (cat, unlike bash's read, leaves
# the terminal's raw settings alone); say writes a command and waits for its final result
# code or the prompt in what cat collected, so a slow simulator only makes the test slower.
connect() {
    exec 3<>"$work/modem"
    : >"$work/rx"
    cat <&3 >>"$work/rx" &
    reader=$!
}

disconnect() {
    kill "$reader" 2>/dev/null || true
    wait "$reader" 2>/dev/null || true
    reader=
    exec 3>&-
}

say() {
    local from
    from=$(wc -c <"$work/rx")
    printf '%b' "$1" >&3
    for _ in $(seq 200); do
        # The x keeps the trailing line ends.
        answer=$(tail -c +$((from + 1)) "$work/rx"; echo x)
        answer=${answer%x}
        case $answer in
        *$'OK\r\n' | *$'ERROR\r\n' | *'ERROR: '*$'\r\n' | *'> ') return 0 ;;
        esac
        sleep 0.05
    done
}

"$sim" --help | grep -q -- '--fail-send' || fail "--help does not document the options"
if "$sim" --no-such-option 2>/dev/null; then fail "an unknown option was accepted"; fi

start --link "$work/modem" --control "$work/control" --capacity 2
[ "$(readlink "$work/modem")" = "$device" ] || fail "--link does not point at $device"
[ -p "$work/control" ] || fail "no control FIFO"

connect
say 'ATE0\r'
say 'AT+CMGL=4\r'
[ "$answer" = $'\r\nOK\r\n' ] || fail "empty storage should list nothing, got: $(printf %q "$answer")"

echo 'deliver +4930123 Hello' >"$work/control"
echo 'report 9 0' >"$work/control"
# The simulator takes the control lines on its own time: listed until both are there.
for _ in $(seq 200); do
    say 'AT+CMGL=4\r'
    case $answer in *'+CMGL: 2,'*) break ;; esac
    sleep 0.1
done
case $answer in
*'+CMGL: 1,0,,'*'+CMGL: 2,0,,'*) ;;
*) fail "the injected messages are not listed: $(printf %q "$answer")" ;;
esac
echo 'deliver +4930123 no room' >"$work/control"
say 'AT+CMGW=19\r'
say '0011000C919471010000100000FF05E8329BFD06\x1a'
[ "$answer" = $'\r\n+CMS ERROR: 322\r\n' ] || fail "a full storage should refuse: $(printf %q "$answer")"
disconnect

# Unplugged, the terminal and the link go away; plugged in, a new terminal comes back at
# the link, with a modem that starts afresh (echo on) and keeps its storage.
echo unplug >"$work/control"
for _ in $(seq 200); do [ -e "$work/modem" ] || break; sleep 0.05; done
[ ! -e "$work/modem" ] || fail "unplugged, the link should be gone"
echo plug >"$work/control"
for _ in $(seq 200); do [ -e "$work/modem" ] && break; sleep 0.05; done
[ -e "$work/modem" ] || fail "plugged in, the link should be back"
# The link is made before the new terminal's path is printed.
for _ in $(seq 200); do [ -n "$(sed -n 2p "$work/sim.out")" ] && break; sleep 0.05; done
[ "$(readlink "$work/modem")" = "$(sed -n 2p "$work/sim.out")" ] ||
    fail "the link should point at the new terminal printed on standard output"
connect
say 'AT\r'
[ "$answer" = $'AT\r\r\nOK\r\n' ] || fail "plugged in, echo should be on: $(printf %q "$answer")"
say 'ATE0\r'
say 'AT+CMGL=4\r'
case $answer in
*'+CMGL: 1,'*'+CMGL: 2,'*) ;;
*) fail "the storage should survive unplugging: $(printf %q "$answer")" ;;
esac
disconnect

kill -TERM "$pid"
wait "$pid" || fail "SIGTERM should end it with status 0"
pid=
[ ! -e "$work/modem" ] || fail "the link was left behind"
[ ! -e "$work/control" ] || fail "the control FIFO was left behind"

start --control "$work/control"
echo quit >"$work/control"
for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then fail "\"quit\" did not stop it"; fi
wait "$pid" || fail "\"quit\" should end it with status 0"
pid=

echo "PASS: atsms-sim lifecycle"
