#!/usr/bin/env bash
# gammu, a widely used SMS client that nobody here wrote, against atsms-sim: it must
# identify the modem, show its network and a round of monitoring, send a text with a status report to the simulator's own number, and
# read back the looped-back message and the report; then a long Unicode text in three
# parts, each with its status report, that gammu joins again.
# Usage: gammu_test.sh PATH-TO-atsms-sim [PATH-TO-gammu]
set -euo pipefail

sim=$1
gammu=${2:-gammu}
own=+491710000001
work=$(mktemp -d)
pid=

cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $1" >&2
    if [ -n "${2:-}" ]; then
        printf '%s\n' "--- gammu said:" "$2" >&2
    fi
    if [ -f "$work/transcript" ]; then
        echo "--- transcript (last lines):" >&2
        tail -n 40 "$work/transcript" >&2
    fi
    exit 1
}

expect() {  # expect TEXT PATTERN WHAT
    grep -Eq -- "$2" <<<"$1" || fail "$3 (no match for: $2)" "$1"
}

"$sim" --own-number "$own" --capacity 30 --report-delay 200 --transcript "$work/transcript" \
    >"$work/sim.out" 2>"$work/sim.err" &
pid=$!
for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.05
done
device=$(head -n 1 "$work/sim.out")
[ -c "$device" ] || fail "atsms-sim printed no terminal (got: '$device')"

cat >"$work/gammurc" <<CONF
[gammu]
device = $device
connection = at19200
CONF

run_gammu() {
    timeout 60 "$gammu" -c "$work/gammurc" "$@" 2>&1
}

out=$(run_gammu identify) || fail "gammu identify failed" "$out"
expect "$out" '^Manufacturer +: atsms$' "identify shows the manufacturer"
expect "$out" 'atsms-sim' "identify shows the model"
expect "$out" '^IMEI +: 356938035643809$' "identify shows the IMEI"
expect "$out" '^SIM IMSI +: 262011234567890$' "identify shows the IMSI"

out=$(run_gammu networkinfo) || fail "gammu networkinfo failed" "$out"
expect "$out" '^Network state +: home network$' "networkinfo: registered"
expect "$out" '^Network +: 262 01.*LAC 1A2B, CID 00C3D4E5$' "networkinfo: operator and cell"
expect "$out" '^Packet network state +: home network$' "networkinfo: packet registration"
expect "$out" '^GPRS +: attached$' "networkinfo: attached"

out=$(run_gammu monitor 1) || fail "gammu monitor failed" "$out"
expect "$out" '^Signal strength +: -73 dBm$' "monitor: signal"
expect "$out" '^SIM SMS status +: 0 used, 0 unread, 30 locations$' "monitor: storage"
expect "$out" '^Network state +: home network$' "monitor: registered"

out=$(run_gammu sendsms TEXT "$own" -report -text "hi from gammu") ||
    fail "gammu sendsms failed" "$out"
expect "$out" 'OK, message reference=1' "sendsms gets the first reference"

sleep 0.5  # the status report comes after --report-delay
out=$(run_gammu getallsms) || fail "gammu getallsms failed" "$out"
expect "$out" "Remote number +: \"\\$own\"" "the looped-back message comes from the own number"
expect "$out" '^hi from gammu$' "the looped-back text"
expect "$out" 'SMS status report' "the status report is listed"
expect "$out" '^Reference number +: 1$' "the report refers to the sent message"
expect "$out" '^Delivery status +: Delivered$' "the report says delivered"
expect "$out" '2 SMS parts in 2 SMS sequences' "exactly the two messages"

long="Привет из gammu, это длинное сообщение в несколько частей 😀 и ещё немного текста, \
чтобы частей было три. Конец текста здесь, почти всё!"
out=$(run_gammu sendsms TEXT "$own" -len 400 -unicode -report -text "$long") ||
    fail "gammu sendsms of a long Unicode text failed" "$out"
expect "$out" 'Sending SMS 3/3.*OK, message reference=4' "three parts, references 2 to 4"

sleep 0.5
out=$(run_gammu geteachsms) || fail "gammu geteachsms failed" "$out"
expect "$out" 'Concatenated \(linked\) message, ID \(8 bit\) [0-9]+, 3 parts' \
    "the parts come back with their concatenation header"
grep -Fxq -- "$long" <<<"$out" || fail "gammu joins the parts to the sent text" "$out"
for reference in 2 3 4; do
    expect "$out" "^Reference number +: $reference\$" "a status report for part reference $reference"
done
expect "$out" '8 SMS parts in 6 SMS sequences' "two messages and four reports"

echo "PASS: gammu identify, networkinfo, monitor, sendsms (short, long Unicode) and getallsms against atsms-sim"
