#!/usr/bin/env bash
# End-to-end cases of the atsms tool against the atsms-sim simulator on a pseudo-terminal,
# in real time. One case per run: EndToEnd.sh CASE. Each case starts its own simulator in a
# directory of its own, so cases can run in parallel.
#
# Environment: ATSMS (the tool), ATSMS_SIM (the simulator), ATSMS_SOURCE_DIR (for the demo).
set -u

CASE=${1:?usage: EndToEnd.sh CASE}
: "${ATSMS:?set ATSMS to the atsms binary}" "${ATSMS_SIM:?set ATSMS_SIM to the atsms-sim binary}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/atsms-e2e.XXXXXX")
SIM_PID=
PORT=
RC=0
OWN=+491710000001  # the simulator's own number: what is sent to it comes back

cleanup() {
    if [ -n "$SIM_PID" ]; then
        kill "$SIM_PID" 2>/dev/null
        wait "$SIM_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($CASE): $*" >&2
    for f in "$WORK"/*.out "$WORK"/*.err "$WORK"/sim.*; do
        [ -f "$f" ] && { echo "--- ${f##*/}"; cat "$f"; } >&2
    done
    exit 1
}

# start_sim OPTION...: starts the simulator and sets PORT to its terminal.
start_sim() {
    # Emptied here, not by the redirection in the child: until the child runs, the terminal
    # of a simulator started before would still be read from it.
    : >"$WORK/sim.stdout"
    "$ATSMS_SIM" "$@" >"$WORK/sim.stdout" 2>"$WORK/sim.stderr" &
    SIM_PID=$!
    for _ in $(seq 200); do
        PORT=$(head -n 1 "$WORK/sim.stdout" 2>/dev/null)
        [ -n "$PORT" ] && return 0
        kill -0 "$SIM_PID" 2>/dev/null || fail "the simulator did not start"
        sleep 0.05
    done
    fail "the simulator printed no terminal path"
}

# run NAME ARG...: runs the tool on the simulator's port; NAME.out, NAME.err and RC.
run() {
    local name=$1
    shift
    "$ATSMS" --port "$PORT" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
    RC=$?
}

expect_rc() { [ "$RC" = "$1" ] || fail "${2:-the tool}: exit status $RC, expected $1"; }
expect_in() { grep -qF -- "$2" "$WORK/$1" || fail "$1 lacks: $2"; }
expect_not_in() { ! grep -qF -- "$2" "$WORK/$1" || fail "$1 holds: $2"; }
expect_lines() { [ "$(wc -l <"$WORK/$1")" -eq "$2" ] || fail "$1 has not $2 lines"; }
# The number after "name": in the first line of FILE that has it.
json_number() { grep -o "\"$2\":[0-9-]*" "$WORK/$1" | head -n 1 | cut -d: -f2; }
# The first line of FILE that holds all the given fragments.
line_with() {
    local file=$1
    shift
    local line
    while IFS= read -r line; do
        local all=1 f
        for f in "$@"; do
            case "$line" in *"$f"*) ;; *) all=0 ;; esac
        done
        [ "$all" = 1 ] && { printf '%s\n' "$line"; return 0; }
    done <"$WORK/$file"
    return 1
}

case_unreadable_pdus() {
    # PDUs as broken ones come from real modems: a TP-UDL beyond the line (once filled from
    # the line end and "OK"), an erased record of FF octets (TP-MTI 11), an address of 21
    # digits. Each is shown with its index, storage and raw PDU, never deleted, and holds up
    # nothing behind it; a message whose time zone is not decimal is read.
    local long=00040A91942143658700005280312154308009E8329BFD06
    local erased=00FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
    local wide=0004159194214365870921436587F1000052803121543080""05E8329BFD06
    {
        echo "SM 1 $long"
        echo "SM 1 $erased"
        echo "SM 1 00040A91942143658700005280312154308005E8329BFD06"
        echo "SM 1 $wide"
        echo "SM 1 00040A9194214365870000528031215430A805C8329BFD06"
    } >"$WORK/pdus"
    export ATSMS_SPOOL="$WORK/spool"
    # pdu decode goes by the same verdict.
    "$ATSMS" pdu decode "$erased" >"$WORK/decode.out" 2>"$WORK/decode.err"
    RC=$?
    expect_rc 1 "pdu decode of an erased record"
    expect_in decode.err "the PDU cannot be read: its message type is the reserved value 11"
    start_sim --preload-pdu "$WORK/pdus" --control "$WORK/control"
    run list --json --verbose list
    expect_rc 0 "list"
    expect_lines list.out 5
    # Without --smsc the modem's own centre is left alone: no AT+CSCA at all.
    expect_not_in list.err 'AT+CSCA'
    expect_in list.err 'AT+CSCS="GSM"'

    line_with list.out '"type":"unreadable"' "\"pdu\":\"$long\"" '"index":1,"storage":"SM"' \
        >/dev/null || fail "list does not show the long PDU as unreadable"
    line_with list.out '"type":"unreadable"' "\"pdu\":\"$erased\"" '"index":2' >/dev/null ||
        fail "list does not show the erased record as unreadable"
    line_with list.out '"type":"unreadable"' "\"pdu\":\"$wide\"" '"index":4' >/dev/null ||
        fail "list does not show the 21-digit address as unreadable"
    expect_not_in list.out 'OK'

    run first --json read
    expect_rc 0 "read"
    line_with first.out '"type":"unreadable"' '"index":1' >/dev/null ||
        fail "read does not show the first unreadable message"
    line_with first.out '"type":"deliver"' '"text":"hello"' >/dev/null ||
        fail "read is held up by the unreadable message"
    run all --json read --all
    expect_rc 0 "read --all"
    line_with all.out '"text":"Hello"' '"service_centre_time_iso":null' >/dev/null ||
        fail "the message with a zone that is not decimal is not read"
    run after --json list
    expect_lines after.out 3
    expect_not_in after.out '"text":"hello"'
    for index in 1 2 4; do
        line_with after.out '"type":"unreadable"' "\"index\":$index," >/dev/null ||
            fail "the unreadable message at $index was deleted"
    done

    # listen hands over a new message behind them and deletes none of them.
    "$ATSMS" --port "$PORT" --json listen >"$WORK/listen.out" 2>"$WORK/listen.err" &
    local listener=$!
    echo 'deliver +4922222 behind them' >"$WORK/control"
    for _ in $(seq 100); do
        grep -qF '"text":"behind them"' "$WORK/listen.out" && break
        sleep 0.1
    done
    kill "$listener"
    wait "$listener" 2>/dev/null
    expect_in listen.out '"text":"behind them"'
    line_with listen.out '"type":"unreadable"' "\"pdu\":\"$erased\"" >/dev/null ||
        fail "listen does not show the erased record"
    run last --json list
    expect_lines last.out 3
}

case_send_receive_status_report() {
    start_sim --report-delay 500
    run send --json send "$OWN" "Ping 1" --status-report
    expect_rc 0 send
    local ref
    ref=$(json_number send.out reference)
    [ -n "$ref" ] || fail "send printed no reference"
    sleep 1  # an answer-paced send is done long before the report arrives
    run read --json read --all
    expect_rc 0 read
    expect_lines read.out 2
    line_with read.out '"type":"deliver"' '"type_code":0' "\"number\":\"$OWN\"" \
        '"text":"Ping 1"' '"status_text":null' >/dev/null || fail "no delivered message"
    line_with read.out '"type":"status-report"' '"type_code":2' "\"reference\":$ref," \
        '"status":0,' '"status_text":"Short message delivered successfully."' >/dev/null ||
        fail "no status report with reference $ref"
}

case_pin_from_environment() {
    start_sim --pin 8642
    run nopin send 0123456 "hi"
    expect_rc 1 "send without a PIN"
    expect_in nopin.err "error 6: PIN code can't be empty."
    expect_in nopin.err "ATSMS_PIN"
    ATSMS_PIN=8642 run send --verbose send 0123456 "hi"
    expect_rc 0 "send with ATSMS_PIN"
    grep -qx '[0-9]\+' "$WORK/send.out" || fail "send printed no bare reference"
    expect_in send.err 'AT+CPIN=****\r'
    expect_not_in send.err 8642
}

case_puk_required() {
    start_sim --sim-state "SIM PUK"
    run send send 0123456 "hi"
    expect_rc 1 "send to a blocked SIM"
    expect_in send.err "error 7: Enter PUK code."
    expect_in send.err "atsms unlock"
    expect_lines send.out 0
    run read --json read
    expect_rc 1 "read from a blocked SIM"
    expect_in read.out '{"error":7,"message":"Enter PUK code.","hint":"the SIM is blocked and asks for its PUK: run atsms unlock'
    run unlock unlock
    expect_rc 1 "unlock without a PUK"
    expect_in unlock.err "error 7: Enter PUK code."
}

# Every command that enters the PIN reports the first refusal of a wrong one alike: its code,
# its text and the hint about the PUK; unlock too, with the modem's extended error. Each on a
# SIM of its own, so that the wrong PIN is the first one the SIM sees.
case_wrong_pin_every_command() {
    local line name
    while read -r name line; do
        start_sim --pin 1234
        # shellcheck disable=SC2086  # the command's words
        ATSMS_PIN=9999 run "$name" $line
        expect_rc 1 "$line with a wrong PIN"
        expect_in "$name.err" "error 1016: Incorrect password"
        expect_in "$name.err" "atsms: a SIM code was wrong; after three wrong PINs the SIM asks for its PUK"
        expect_lines "$name.err" 2
        expect_lines "$name.out" 0
        kill "$SIM_PID"
        wait "$SIM_PID" 2>/dev/null
        SIM_PID=
    done <<'EOF'
send send 0123456 hi
delete delete 3
list list
read read
readall read --all
listen listen
unlock unlock
EOF
    # With --json the object carries the same words.
    start_sim --pin 1234
    ATSMS_PIN=9999 run json --json list
    expect_rc 1 "list --json with a wrong PIN"
    expect_in json.out '{"error":1016,"message":"Incorrect password","hint":"a SIM code was wrong; after three wrong PINs the SIM asks for its PUK"}'
}

case_cms_error_retried() {
    start_sim --fail-send 1:500
    run send --verbose send "$OWN" "second time lucky" --attempts 2
    expect_rc 0 "send with two attempts"
    expect_in send.err '+CMS ERROR: 500'  # the first attempt did fail
    grep -qx '[0-9]\+' "$WORK/send.out" || fail "send printed no reference"
}

case_cms_error_fails() {
    start_sim --fail-send 1:321
    run send --json send "$OWN" "refused" --attempts 1
    expect_rc 1 "send with one attempt"
    expect_in send.err "error 2321: "
    expect_in send.out '{"error":2321,"message":'
}

case_silent_modem() {
    start_sim --silent
    run silent --timeout 500 info
    expect_rc 1 "info on a silent modem"
    expect_in silent.err "error 2: GSM modem is not available."
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
    # A modem that answers AT but then goes quiet: the answer's time limit passes.
    printf 'AT+CGMI\t!raw\n' >"$WORK/quiet.overrides"
    start_sim --overrides "$WORK/quiet.overrides"
    run quiet --json --timeout 500 info
    expect_rc 1 "info on a modem that goes quiet"
    expect_in quiet.err "error 13: Timeout occured while reading from COM Port."
    expect_in quiet.out '{"error":13,"message":"Timeout occured while reading from COM Port.","hint":"the modem did not answer in time; --timeout MS allows it longer"}'
}

case_slow_chunked_line() {
    start_sim --slow-line --chunk 4
    run send send "$OWN" "over a slow line"
    expect_rc 0 send
    run read --json read --all
    expect_rc 0 read
    line_with read.out '"type":"deliver"' '"text":"over a slow line"' >/dev/null ||
        fail "the message did not come back"
}

case_late_answers() {
    # Every byte from the modem, echo and prompt included, leaves 250 ms late: the tool waits
    # for the prompt before each part's PDU and for each complete answer, never for a pause.
    local text
    text="$(printf '%.0sLate answers, two parts. ' $(seq 7))"
    start_sim --delay 250 --report-delay 100
    run send --json send "$OWN" "$text" --status-report
    expect_rc 0 send
    expect_in send.out '"parts":2,'
    local refs
    refs=$(grep -o '"references":\[[0-9,]*\]' "$WORK/send.out" | grep -o '[0-9][0-9,]*')
    [ "$refs" = "1,2" ] || fail "not the references 1,2: $refs"
    ATSMS_SPOOL="$WORK/spool" run read --json read --all
    expect_rc 0 read
    line_with read.out '"type":"deliver"' "\"text\":\"$text\"" >/dev/null ||
        fail "the message is not read back joined"
    line_with read.out '"type":"status-report"' '"reference":1,' >/dev/null || fail "no report 1"
    line_with read.out '"type":"status-report"' '"reference":2,' >/dev/null || fail "no report 2"
}

case_byte_by_byte_with_noise() {
    # One byte at a time, 0.1 ms apart, with unsolicited lines in between: references of three
    # digits and each final result arrive over several reads, and the noise is no answer; a
    # single send, then a batch from standard input over one connection.
    start_sim --slow-line=100 --chunk 1 --first-reference 123 --report-delay 100 \
        --unsolicited 0.005:^RSSI:10 --unsolicited 0.007:RING
    run send send "$OWN" "one byte at a time" --status-report
    expect_rc 0 send
    [ "$(cat "$WORK/send.out")" = 123 ] || fail "the reference is not 123"
    printf '%s\n' "{\"to\":\"$OWN\",\"text\":\"batch one\"}" \
        "{\"to\":\"$OWN\",\"text\":\"batch two\",\"status_report\":true}" |
        "$ATSMS" --port "$PORT" send --batch - >"$WORK/batch.out" 2>"$WORK/batch.err"
    RC=$?
    expect_rc 0 "send --batch -"
    [ "$(cat "$WORK/batch.out")" = "$OWN: 124"$'\n'"$OWN: 125" ] ||
        fail "not the references 124 and 125"
    sleep 0.3  # the reports come after the sends' answers
    run read --json read --all
    expect_rc 0 read
    expect_lines read.out 5
    [ "$(grep '"type":"deliver"' "$WORK/read.out" | grep -o '"text":"[^"]*"' | tr '\n' '|')" = \
        '"text":"one byte at a time"|"text":"batch one"|"text":"batch two"|' ] ||
        fail "the messages did not all come back"
    local ref
    for ref in 123 125; do
        line_with read.out '"type":"status-report"' "\"reference\":$ref," >/dev/null ||
            fail "no status report with reference $ref"
    done
}

case_unsolicited_lines() {
    start_sim --unsolicited 1:^RSSI:10 --unsolicited 2:RING --unsolicited '3:+CMTI: "SM",1' \
        --report-delay 200
    # The fixed pauses keep the dialogue going for seconds, so that the noise falls into it.
    run send --json --pacing fixed send "$OWN" "through the noise" --status-report
    expect_rc 0 send
    local ref
    ref=$(json_number send.out reference)
    run read --json --verbose --pacing fixed read --all
    expect_rc 0 read
    expect_in read.err '^RSSI:10'  # the noise did reach the tool
    line_with read.out '"type":"deliver"' '"text":"through the noise"' >/dev/null ||
        fail "the message did not come back"
    line_with read.out '"type":"status-report"' "\"reference\":$ref," >/dev/null ||
        fail "no status report with reference $ref"
}

case_read_all() {
    start_sim --sms "+4911111 first" --sms "+4922222 zweite Nachricht" --sms "+4933333 third"
    run all --json read --all
    expect_rc 0 "read --all"
    expect_lines all.out 3
    [ "$(grep -o '"text":"[^"]*"' "$WORK/all.out" | tr '\n' '|')" = \
        '"text":"first"|"text":"zweite Nachricht"|"text":"third"|' ] ||
        fail "read --all did not give the three messages in order"
    line_with all.out '"number":"+4922222"' '"text":"zweite Nachricht"' >/dev/null ||
        fail "the second message lost its sender"
    run none read
    expect_rc 0 "read of an empty storage"
    expect_lines none.out 0
    expect_in none.err "no message waiting"
}

case_concatenated_joined() {
    # Parts stored out of order among other messages (the --store lines after the --sms
    # ones); a UCS2 text with Cyrillic and an emoji above U+FFFF (a surrogate pair), and a
    # 7-bit one with extension characters and a 16-bit reference. Each comes out once,
    # joined, when its last part has been read.
    local ucs2="Привет, мир! 😀 Как дела? До встречи"
    local gsm7
    gsm7="Prices [EUR]: $(printf '%.0s€ 5 {ok} ' $(seq 20))end"
    start_sim --sms "+4911111 before" \
        --store "deliver-long ucs2 ref=77 size=12 parts=3 MyBank $ucs2" \
        --store "deliver-long ref16=4660 +4922222 $gsm7" \
        --store "deliver-long ucs2 ref=77 size=12 parts=1-2 MyBank $ucs2"
    ATSMS_SPOOL="$WORK/spool" run all --json read --all
    expect_rc 0 "read --all"
    expect_lines all.out 3
    [ "$(grep -o '"text":"[^"]*"' "$WORK/all.out" | tr '\n' '|')" = \
        "\"text\":\"before\"|\"text\":\"$gsm7\"|\"text\":\"$ucs2\"|" ] ||
        fail "the messages are not each shown once, joined, in order"
    line_with all.out '"number":"MyBank"' '"dcs":8,' '"concat":null' \
        '"parts":[{"reference":77,"part":1,"total":3},{"reference":77,"part":2,"total":3},{"reference":77,"part":3,"total":3}]' \
        >/dev/null || fail "the UCS2 message lacks its parts"
    line_with all.out '"number":"+4922222"' '"dcs":0,' '{"reference":4660,"part":2,"total":2}]' \
        >/dev/null || fail "the 7-bit message lacks its parts"
    [ -z "$(ls -A "$WORK/spool")" ] || fail "parts left in the spool: $(ls "$WORK/spool")"
    ATSMS_SPOOL="$WORK/spool" run again --json read --all
    expect_rc 0 "second read --all"
    expect_lines again.out 0
    # Joined in the run that read its first part: no word of a part kept until the others
    # arrive.
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
    start_sim --store "deliver-long ucs2 ref=77 size=12 parts=3 MyBank $ucs2" \
        --store "deliver-long ucs2 ref=77 size=12 parts=1-2 MyBank $ucs2"
    ATSMS_SPOOL="$WORK/spool" run plain read --all
    expect_rc 0 "read --all, plain"
    expect_in plain.out "text: $ucs2"
    expect_not_in plain.err "kept in"
}

case_concatenated_across_runs() {
    # The second of three parts is late: the first run keeps parts 1 and 3 in the spool and prints
    # nothing; part 2 arrives, and the second run prints the whole message.
    local text="Съешь ещё этих мягких булок 🍞, да выпей же чаю ☕ — и до завтра!"
    start_sim --control "$WORK/control" --store "deliver-long size=22 parts=1,3 Bäckerei-Ω $text"
    run first read --all --spool "$WORK/spool"
    expect_rc 0 "first read"
    expect_lines first.out 0
    expect_in first.err "part 1 of 3 from Bäckerei-Ω"
    expect_in first.err "part 3 of 3 from Bäckerei-Ω"
    expect_not_in first.err "no message waiting"
    [ "$(ls "$WORK/spool" | wc -l)" -eq 2 ] || fail "the spool does not hold the two parts"
    [ "$(stat -c %a "$WORK/spool")" = 700 ] || fail "the spool is not private"
    run waiting --json list --spool="$WORK/spool"
    expect_rc 0 "list --spool"
    [ "$(grep -c '"storage":"spool"' "$WORK/waiting.out")" -eq 2 ] ||
        fail "list --spool does not show the two waiting parts"
    echo "deliver-long size=22 parts=2 Bäckerei-Ω $text" >"$WORK/control"
    sleep 0.5
    run second read --all --spool "$WORK/spool"
    expect_rc 0 "second read"
    expect_in second.out "number: Bäckerei-Ω"
    expect_in second.out "text: $text"
    expect_in second.out "dcs: 8"
    grep -q '^parts: reference [0-9]*, part 1, total 3; .*part 2, total 3; .*part 3, total 3$' \
        "$WORK/second.out" || fail "the parts are not listed"
    [ "$(grep -c '^text:' "$WORK/second.out")" -eq 1 ] || fail "not one message"
    [ -z "$(ls -A "$WORK/spool")" ] || fail "parts left in the spool"
}

case_spool_cannot_be_written() {
    # A spool that cannot be written (its parent is a file, which even root cannot write
    # into): the parts stay on the modem, read and listen end with status 1, and a later run
    # with a spool that works joins the message.
    local text="Съешь ещё этих мягких булок 🍞, да выпей же чаю ☕ — и до завтра!"
    start_sim --control "$WORK/control" --sms "+4911111 whole" \
        --store "deliver-long size=22 parts=1,3 Bäckerei-Ω $text"
    : >"$WORK/file"
    run full read --all --spool "$WORK/file/spool"
    expect_rc 1 "read with a spool that cannot be written"
    expect_in full.out "text: whole"
    expect_in full.err "part 1 of 3 from Bäckerei-Ω"
    expect_in full.err "it stays on the modem until the spool can be written"
    expect_in full.err "could not be kept in the spool $WORK/file/spool; they stay on the modem"
    run stored --json list
    expect_rc 0 "list"
    [ "$(grep -c '"number":"Bäckerei-Ω"' "$WORK/stored.out")" -eq 2 ] ||
        fail "the two parts did not stay on the modem"
    timeout 20 "$ATSMS" --port "$PORT" listen --spool "$WORK/file/spool" \
        >"$WORK/listen.out" 2>"$WORK/listen.err"
    RC=$?
    expect_rc 1 "listen with a spool that cannot be written"
    expect_in listen.err "they stay on the modem"
    echo "deliver-long size=22 parts=2 Bäckerei-Ω $text" >"$WORK/control"
    sleep 0.5
    run joined read --all --spool "$WORK/spool"
    expect_rc 0 "read with a spool that works"
    expect_in joined.out "text: $text"
    [ "$(grep -c '^text:' "$WORK/joined.out")" -eq 1 ] || fail "not one message"
}

case_verbose_masks_codes() {
    start_sim --sim-state "SIM PUK" --puk 87651234
    ATSMS_PUK=87651234 ATSMS_NEW_PIN=9753 run unlock --verbose unlock
    expect_rc 0 "unlock with the PUK"
    expect_in unlock.out "PUK"
    expect_in unlock.err '-> AT+CPIN=****\r'
    expect_not_in unlock.err 87651234
    expect_not_in unlock.err 9753
    # The new PIN is in force: the SIM is ready now.
    run again --json unlock
    expect_rc 0 "unlock of a ready SIM"
    expect_in again.out '{"state":"READY","entered":null}'
}

case_json_fields() {
    # The field names, their order and null, on PDUs whose content is known.
    "$ATSMS" --json pdu decode 00062A0A919421436587528031215430805280312164408000 \
        >"$WORK/report.out" 2>"$WORK/report.err"
    RC=$?
    expect_rc 0 "pdu decode"
    [ "$(cat "$WORK/report.out")" = '{"type":"status-report","type_code":2,"number":"+4912345678","text":"","service_centre_time":"2025-08-13 12:45:03","discharge_time":"2025-08-13 12:46:04","status":0,"status_text":"Short message delivered successfully.","reference":42,"dcs":-1,"class":null,"concat":null,"data":null,"service_centre_time_iso":"2025-08-13T12:45:03+02:00","discharge_time_iso":"2025-08-13T12:46:04+02:00","first_octet":6,"smsc":"","pid":-1,"udl":-1,"validity":-1}' ] ||
        fail "status report fields: $(cat "$WORK/report.out")"
    "$ATSMS" --json pdu decode 0004""0A91942143658700005280312154308005E8329BFD06 >"$WORK/deliver.out"
    [ "$(cat "$WORK/deliver.out")" = '{"type":"deliver","type_code":0,"number":"+4912345678","text":"hello","service_centre_time":"2025-08-13 12:45:03","discharge_time":"","status":-1,"status_text":null,"reference":-1,"dcs":0,"class":null,"concat":null,"data":null,"service_centre_time_iso":"2025-08-13T12:45:03+02:00","discharge_time_iso":null,"first_octet":4,"smsc":"","pid":0,"udl":5,"validity":-1}' ] ||
        fail "deliver fields: $(cat "$WORK/deliver.out")"
    # 8-bit data, which no text carries; a UCS2 flash part from an alphanumeric sender.
    "$ATSMS" --json pdu decode 00040A919421436587000452803121543080030102FF >"$WORK/data.out"
    [ "$(cat "$WORK/data.out")" = '{"type":"deliver","type_code":0,"number":"+4912345678","text":"","service_centre_time":"2025-08-13 12:45:03","discharge_time":"","status":-1,"status_text":null,"reference":-1,"dcs":4,"class":null,"concat":null,"data":"0102FF","service_centre_time_iso":"2025-08-13T12:45:03+02:00","discharge_time_iso":null,"first_octet":4,"smsc":"","pid":0,"udl":3,"validity":-1}' ] ||
        fail "8-bit data fields: $(cat "$WORK/data.out")"
    "$ATSMS" --json pdu decode 00440BD0CDBC30EC5E0300185280312154308016050003AB0201041F04400438043204350442D83DDE00 >"$WORK/part.out"
    [ "$(cat "$WORK/part.out")" = '{"type":"deliver","type_code":0,"number":"MyBank","text":"Привет😀","service_centre_time":"2025-08-13 12:45:03","discharge_time":"","status":-1,"status_text":null,"reference":-1,"dcs":24,"class":0,"concat":{"reference":171,"part":1,"total":2},"data":null,"service_centre_time_iso":"2025-08-13T12:45:03+02:00","discharge_time_iso":null,"first_octet":68,"smsc":"","pid":0,"udl":22,"validity":-1}' ] ||
        fail "UCS2 part fields: $(cat "$WORK/part.out")"
    [ "$("$ATSMS" --json pdu encode 0123456789 Test)" = \
        '{"part":1,"parts":1,"pdu":"0011000A8110325476980000FF04D4F29C0E","length":17}' ] ||
        fail "pdu encode fields"
    [ "$("$ATSMS" --json error 2)" = '{"code":2,"message":"GSM modem is not available."}' ] ||
        fail "error fields"
    [ "$("$ATSMS" --json status 0)" = \
        '{"status":0,"status_text":"Short message delivered successfully."}' ] ||
        fail "status fields"
}

case_utf8_in_and_out() {
    # Every character of the text is in the GSM 7-bit alphabet or its extension table (the
    # euro sign), so it goes out whole, in one 7-bit message; --strict changes nothing.
    start_sim
    run send --json --strict send "$OWN" "Grüße Ñandu ¿€?"
    expect_rc 0 send
    expect_in send.out '"parts":1,"encoding":"gsm7"}'
    expect_not_in send.err "warning"
    # --gsm7 refuses a text that needs UCS2 before the modem is involved.
    run refused send "$OWN" "Привет" --gsm7
    expect_rc 2 "send --gsm7 of Cyrillic"
    expect_in refused.err '"П" (U+041F), which the GSM 7-bit alphabet cannot carry (--gsm7)'
    run read read
    expect_rc 0 read
    expect_in read.out "text: Grüße Ñandu ¿€?"
    expect_in read.out "dcs: 0"
}

case_long_unicode_in_parts() {
    # A UCS2 text with emoji (surrogate pairs) in three parts, each with a status report; read
    # back joined, and a report for every part's reference.
    local text
    text="$(printf '%.0sGrüße 😀 Привет! ' $(seq 10))🎉 Ende"
    start_sim --report-delay 300
    printf '%s\n' "$text" >"$WORK/text.txt"
    run send --json send "$OWN" --text-file "$WORK/text.txt" --status-report
    expect_rc 0 send
    expect_in send.out '"parts":3,"encoding":"ucs2"}'
    local refs
    refs=$(grep -o '"references":\[[0-9,]*\]' "$WORK/send.out" | grep -o '[0-9][0-9,]*')
    [ "$(echo "$refs" | tr ',' '\n' | wc -l)" -eq 3 ] || fail "not three references: $refs"
    sleep 1
    ATSMS_SPOOL="$WORK/spool" run read --json read --all
    expect_rc 0 read
    line_with read.out '"type":"deliver"' "\"text\":\"$text\"" '"dcs":8,' \
        '{"reference":' '"part":3,"total":3}]' >/dev/null || fail "the message is not read back joined"
    [ "$(grep -c '"type":"deliver"' "$WORK/read.out")" -eq 1 ] || fail "not one joined message"
    local ref
    for ref in $(echo "$refs" | tr ',' ' '); do
        line_with read.out '"type":"status-report"' "\"reference\":$ref," '"status":0,' \
            >/dev/null || fail "no status report for the part with reference $ref"
    done
    # The same text's parts without a modem: three PDUs with the concatenation header.
    "$ATSMS" --json pdu encode "$OWN" "$text" >"$WORK/pdu.out" 2>"$WORK/pdu.err"
    RC=$?
    expect_rc 0 "pdu encode"
    expect_lines pdu.out 3
    expect_in pdu.out '{"part":3,"parts":3,"pdu":"0051'
}

case_message_options() {
    # --flash, --validity and --unicode reach the PDU; plain output is one reference per part.
    "$ATSMS" pdu encode 0123456789 hello --flash --validity 30m --unicode >"$WORK/pdu.out"
    RC=$?
    expect_rc 0 "pdu encode with options"
    expect_in pdu.out "pdu: 0011000A8110325476980018050A00680065006C006C006F"
    expect_in pdu.out "length: 23"
    start_sim
    run send send "$OWN" "$(printf '%.0s0123456789' $(seq 20))"
    expect_rc 0 "send of 200 characters"
    expect_lines send.out 2
    # Usage errors: both alphabets, durations out of range, TEXT twice, a missing file, and a
    # text of 256 parts.
    local long
    long=$(printf '%39016s' '' | tr ' ' a)
    local args
    for args in "send 0170 hi --unicode --gsm7" "send 0170 hi --validity 64w" \
        "send 0170 hi --validity 0m" "send 0170 hi --validity 10s" \
        "send 0170 hi --text-file /dev/null" "send 0170 --text-file /nonexistent/text" \
        "pdu encode 0170 $long"; do
        # shellcheck disable=SC2086 # the words of args are the arguments
        "$ATSMS" $args >"$WORK/usage.out" 2>"$WORK/usage.err"
        RC=$?
        expect_rc 2 "atsms ${args:0:60}"
    done
    echo "from standard input" | "$ATSMS" --json pdu encode 0170 --text-file - >"$WORK/stdin.out"
    RC=$?
    expect_rc 0 "pdu encode --text-file -"
    [ "$("$ATSMS" --json pdu encode 0170 "from standard input" | cut -c1-60)" = \
        "$(cut -c1-60 "$WORK/stdin.out")" ] || fail "the text from standard input differs"
}

case_output_cannot_be_written() {
    # A full disk: every kind of command ends with 1 and says why.
    local args
    while IFS= read -r args; do
        eval "\"\$ATSMS\" $args" >/dev/full 2>"$WORK/full.err"
        RC=$?
        expect_rc 1 "atsms $args >/dev/full"
        expect_in full.err "atsms: cannot write the output: No space left on device"
    done <<'EOF'
--help
error 5
--json status 0
pdu encode 0123456789 Test
pdu decode 00062A0A919421436587528031215430805280312164408000
EOF
    start_sim --sms "+4911111 first" --sms "+4922222 second"
    "$ATSMS" --port "$PORT" read --all >/dev/full 2>"$WORK/read.err"
    RC=$?
    expect_rc 1 "read --all >/dev/full"
    expect_in read.err "cannot write the output"
    # Both messages stay stored: a message leaves the modem only once it was written out, and
    # reading stops once one could not be.
    run left --json read --all
    expect_rc 0 "read after the full disk"
    expect_lines left.out 2
    expect_in left.out '"text":"first"'
    expect_in left.out '"text":"second"'
    "$ATSMS" --port "$PORT" send "$OWN" "sent but not shown" >/dev/full 2>"$WORK/send.err"
    RC=$?
    expect_rc 1 "send >/dev/full"
    # A pipe whose reader is gone before the tool writes.
    mkfifo "$WORK/pipe"
    exec 4<>"$WORK/pipe" 5>"$WORK/pipe"
    exec 4<&-
    "$ATSMS" --help >&5 2>"$WORK/pipe.err"
    RC=$?
    exec 5>&-
    expect_rc 1 "atsms --help into a closed pipe"
    expect_in pipe.err "atsms: cannot write the output: Broken pipe"
}

case_checks_before_the_modem() {
    # A cut-short PDU is an error, not a record of empty fields.
    "$ATSMS" pdu decode 00040A91942143658700005280312154308005E8329B >"$WORK/cut.out" \
        2>"$WORK/cut.err"
    RC=$?
    expect_rc 1 "pdu decode of a cut-short PDU"
    expect_lines cut.out 0
    expect_in cut.err "the PDU is cut short: it ends before the end of its user data (3 of 5 octets)"
    # Malformed codes and numbers never reach the modem.
    start_sim --pin 8642 --transcript "$WORK/sim.transcript"
    local pin args
    while read -r pin args; do
        # shellcheck disable=SC2086
        ATSMS_PIN=$pin "$ATSMS" --port "$PORT" $args >/dev/null 2>"$WORK/check.err"
        RC=$?
        expect_rc 2 "ATSMS_PIN=$pin atsms $args"
        expect_not_in check.err "error "
    done <<'EOF'
86 send +4912345 hi
86420000000 read
8642 send +49abc hi
8642 send 123456789012345678901 hi
EOF
    ! grep -q 'AT' "$WORK/sim.transcript" || fail "the modem was used"
}

case_port_errors() {
    # Each reason a port cannot be used has its own message.
    "$ATSMS" --port /dev/atsms-no-such-device info >/dev/null 2>"$WORK/missing.err"
    RC=$?
    expect_rc 1 "info on a missing device"
    expect_in missing.err "error 1: COM Port is not available."
    expect_in missing.err "atsms: there is no device /dev/atsms-no-such-device"
    # Without a port: the one modem that answers AT, else at once what atsms ports sees (the
    # simulators' pseudo-terminals are no serial devices it lists).
    local started=$SECONDS
    env -u ATSMS_PORT "$ATSMS" --timeout 300 info >/dev/null 2>"$WORK/default.err"
    RC=$?
    if grep -qF "atsms: using " "$WORK/default.err"; then
        echo "skipped: this machine has a serial modem, so the tool used it" >&2
    else
        expect_rc 1 "info without a port"
        expect_in default.err "atsms: neither --port nor ATSMS_PORT names a port, and "
        expect_in default.err "--port PORT"
        expect_not_in default.err "/dev/ttyS0, the default port"
    fi
    [ $((SECONDS - started)) -le 8 ] || fail "info without a port took $((SECONDS - started)) s"
    start_sim
    run baud --baud 12345 info
    expect_rc 1 "info with --baud 12345"
    expect_in baud.err "cannot be set up: no serial device takes --baud 12345"
    # The lock is the shell's own, on its open descriptor, until it closes it.
    exec 6<>"$PORT"
    flock -n 6 || fail "could not lock $PORT"
    run busy info
    exec 6>&-
    expect_rc 1 "info on a port held by another program"
    expect_in busy.err "is held by another program"
    # No permission: root may open every device, so the tool runs as nobody when it can.
    local nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
        "${nobody[@]}" "$ATSMS" --help >/dev/null 2>&1; then
        chmod 600 "$PORT"
        "${nobody[@]}" "$ATSMS" --port "$PORT" info >/dev/null 2>"$WORK/denied.err"
        RC=$?
        expect_rc 1 "info as a user without permission"
        expect_in denied.err "atsms: no permission to use $PORT"
    else
        echo "skipped: the check without permission needs root, setpriv and a tool nobody may run" >&2
    fi
    # An error answer as the modem sent it, beside the catalogue's text.
    run refused at AT+BOGUS
    expect_rc 1 "at AT+BOGUS"
    expect_in refused.err "error 5: GSM modem answer: ERROR"
    expect_in refused.err "atsms: the modem answered: ERROR"
    expect_not_in refused.err "CRLF"
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
    printf 'AT+CGMI\tNOT READY\\nERROR\n' >"$WORK/refuse.overrides"
    start_sim --overrides "$WORK/refuse.overrides"
    run info --json info
    expect_rc 1 "info on a modem that refuses AT+CGMI"
    expect_in info.out '{"error":5,"message":"GSM modem answer: ERROR","hint":"the modem answered: NOT READY | ERROR","answer":"NOT READY | ERROR"}'
}

case_hang_up() {
    # The modem goes away between two polls: the tool says the line was lost, at once.
    start_sim
    "$ATSMS" --port "$PORT" --verbose --timeout 5000 read --watch 1 >"$WORK/watch.out" \
        2>"$WORK/watch.err" &
    local tool=$!
    for _ in $(seq 200); do
        grep -qF '<- AT+CMGL=4' "$WORK/watch.err" && break
        sleep 0.05
    done
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
    SIM_PID=
    local waited=0
    while kill -0 "$tool" 2>/dev/null && [ "$waited" -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -0 "$tool" 2>/dev/null && { kill "$tool"; fail "the tool did not notice the hang-up"; }
    wait "$tool"
    RC=$?
    expect_rc 1 "read --watch on a modem that went away"
    expect_in watch.err "error 1: COM Port is not available."
    expect_in watch.err "was lost: the device hung up"
    expect_not_in watch.err "--timeout"
    # A deletion that the line cuts short: the line's error alone, no word of a message
    # that was not deleted, and the next index is not tried.
    printf 'AT+CMGD=3\t!raw \n' >"$WORK/quiet.overrides"
    start_sim --overrides "$WORK/quiet.overrides"
    run cut --timeout 500 delete 3 4
    expect_rc 1 "delete on a modem that goes quiet"
    expect_in cut.err "error 13: Timeout occured while reading from COM Port."
    expect_not_in cut.err "not deleted"
    expect_lines cut.err 2
}

case_read_leaves_outgoing() {
    # A phone's draft and sent message (stored SMS-SUBMITs) stay; the received message and the
    # status report in the SR storage are read and go.
    export ATSMS_SPOOL="$WORK/spool"
    local submit=0011050A8110325476980000AA04D4F29C0E
    start_sim --report-storage SR --store "pdu ME 2 $submit" --store "pdu ME 3 $submit" \
        --sms "+4911111 received" --store "report 7 0"
    run all --json read --all
    expect_rc 0 "read --all"
    expect_lines all.out 2
    expect_in all.out '"text":"received"'
    grep -q '"type":"status-report".*"reference":7' "$WORK/all.out" ||
        fail "the SR report was not read"
    run left --json list
    expect_rc 0 "list"
    expect_lines left.out 2
    expect_in left.out '"storage":"ME","storage_status":"unsent"'
    expect_in left.out '"storage":"ME","storage_status":"sent"'
    # A direct report ("+CDS:", never stored) reaches send --wait-report.
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
    start_sim --report-storage direct --report-delay 300
    run wait --json send "$OWN" "ping" --wait-report=20
    expect_rc 0 "send --wait-report with a direct report"
    expect_in wait.out '"delivered":true'
}

case_read_refused_delete() {
    # The modem refuses every deletion: read --all says so, shows each message once and ends.
    export ATSMS_SPOOL="$WORK/spool"
    printf 'AT+CMGD=*\t+CMS ERROR: 500\n' >"$WORK/overrides"
    start_sim --overrides "$WORK/overrides" --sms "+4911111 first" --sms "+4922222 second"
    run refused --json read --all
    expect_rc 0 "read --all with refused deletions"
    expect_lines refused.out 2
    expect_in refused.err "could not be deleted"
    run still --json list
    expect_lines still.out 2
    # A storage the modem lacks: a usage error that names the ones it has, nothing deleted.
    run nostorage delete 1 --storage XX
    expect_rc 2 "delete --storage XX"
    expect_in nostorage.err "atsms: the modem has no storage XX; its storages are SM, ME, SR"
    expect_not_in nostorage.err "error 2302"
}

case_listen_exec() {
    # listen --exec: what is stored first, then each new message; a handler that fails once
    # gets the message again; a kill -9 and an unplugged modem lose nothing.
    export ATSMS_SPOOL="$WORK/spool"
    local link="$WORK/modem"
    start_sim --link "$link" --control "$WORK/control" --sms "+4911111 stored before"
    {
        echo '#!/bin/sh'
        echo 'input=$(cat)'
        echo "if [ \"\$ATSMS_TEXT\" = 'fail once' ] && [ ! -e '$WORK/failed' ]; then"
        echo "    touch '$WORK/failed'"
        echo '    exit 1'
        echo 'fi'
        echo "printf '%s|%s|%s\\n' \"\$ATSMS_TYPE\" \"\$ATSMS_NUMBER\" \"\$ATSMS_TEXT\" >>'$WORK/got'"
        echo "printf '%s\\n' \"\$input\" >>'$WORK/got.json'"
    } >"$WORK/handler"
    chmod +x "$WORK/handler"
    local listener
    start_listener() {
        "$ATSMS" --port "$link" listen --exec "$WORK/handler" >>"$WORK/listen.out" \
            2>>"$WORK/listen.err" &
        listener=$!
    }
    # await TEXT [TENTHS]: until the handler has taken TEXT.
    await() {
        for _ in $(seq "${2:-100}"); do
            grep -qF -- "|$1" "$WORK/got" 2>/dev/null && return 0
            sleep 0.1
        done
        fail "the handler did not get: $1"
    }
    start_listener
    await "stored before"
    echo 'deliver +4922222 fail once' >"$WORK/control"
    await "fail once"
    [ -e "$WORK/failed" ] || fail "the handler did not fail first"
    echo 'deliver +4933333 quick' >"$WORK/control"
    await "quick" 10
    kill -9 "$listener"
    wait "$listener" 2>/dev/null
    echo 'deliver +4944444 while away' >"$WORK/control"
    start_listener
    await "while away"
    echo unplug >"$WORK/control"
    sleep 0.5
    echo 'deliver +4955555 after plug' >"$WORK/control"
    echo plug >"$WORK/control"
    await "after plug" 200
    expect_in listen.err "the modem went away"
    kill -TERM "$listener"
    wait "$listener"
    RC=$?
    expect_rc 0 "listen after SIGTERM"
    grep -q '"text":"quick"' "$WORK/got.json" || fail "the handler lacks the JSON object"
    grep -qF 'deliver|+4933333|quick' "$WORK/got" || fail "the environment lacks the fields"
    PORT=$link
    run left list
    expect_rc 0 "list after listen"
    expect_lines left.out 0
}

case_listen_held_indications() {
    # A modem that holds its indications until the next answer: the check of a quiet line
    # brings them. A PIN the SIM refused ends listen at once, entered only once.
    export ATSMS_SPOOL="$WORK/spool"
    start_sim --control "$WORK/control" --indications-in-answers
    "$ATSMS" --port "$PORT" --json listen >"$WORK/held.out" 2>"$WORK/held.err" &
    local listener=$!
    sleep 0.5
    echo 'deliver +4922222 held back' >"$WORK/control"
    for _ in $(seq 150); do
        grep -qF '"text":"held back"' "$WORK/held.out" && break
        sleep 0.1
    done
    kill -TERM "$listener"
    wait "$listener"
    RC=$?
    expect_rc 0 "listen after SIGTERM"
    expect_in held.out '"text":"held back"'
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
    start_sim --pin 1234 --transcript "$WORK/sim.transcript"
    ATSMS_PIN=9999 run refused listen
    expect_rc 1 "listen with a wrong PIN"
    [ "$(grep -c '<< AT+CPIN=9999' "$WORK/sim.transcript")" -eq 1 ] ||
        fail "the refused PIN was entered more than once"
    # A PIN that gets no answer, the SIM asking for it still at the reconnect: entered once,
    # listen ends as for a refused one.
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
    printf 'AT+CPIN=1234\t!raw\n' >"$WORK/overrides"
    start_sim --pin 1234 --transcript "$WORK/unconfirmed.transcript" --overrides "$WORK/overrides"
    # Bounded: a listen that entered the PIN on every reconnect would never end.
    ATSMS_PIN=1234 timeout 60 "$ATSMS" --port "$PORT" --timeout 500 listen \
        >"$WORK/unconfirmed.out" 2>"$WORK/unconfirmed.err"
    RC=$?
    expect_rc 1 "listen with an unconfirmed PIN"
    [ "$(grep -c '<< AT+CPIN=1234' "$WORK/unconfirmed.transcript")" -eq 1 ] ||
        fail "the unconfirmed PIN was entered more than once"
}

case_ports_probe() {
    # The simulator's terminal is no serial device of the machine; --port adds it.
    start_sim
    run ports --json ports --probe --timeout 2000
    expect_rc 0 "ports --probe"
    line_with ports.out "\"port\":\"$PORT\"" '"answers_at":true' '"why":null' >/dev/null ||
        fail "the simulator's port does not answer AT"
    run plain ports
    expect_rc 0 ports
    expect_in plain.out "port: $PORT"
    expect_not_in plain.out "answers_at"
    kill "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
    start_sim --silent
    run silent --json ports --probe --timeout 300
    expect_rc 0 "ports --probe of a silent modem"
    line_with silent.out "\"port\":\"$PORT\"" '"answers_at":false' '"why":"no answer to AT"' \
        >/dev/null || fail "a silent modem answers AT"
}

case_batch() {
    # Several messages over one connection, the second refused by the network.
    if "$ATSMS" send --batch /dev/null 2>&1 | grep -qF "built without nlohmann-json"; then
        # A tool built without the JSON reader has no --batch; several numbers still work.
        start_sim
        run several send "$OWN,$OWN" "twice"
        expect_rc 0 "send to two numbers"
        expect_in several.out "$OWN: 1"
        expect_in several.out "$OWN: 2"
        return 0
    fi
    start_sim --fail-send 2:321
    printf '%s\n' "{\"to\":\"$OWN\",\"text\":\"first of the batch\"}" \
        "{\"to\":\"$OWN\",\"text\":\"refused\"}" '' \
        "{\"to\":\"$OWN\",\"text\":\"третье 😀\",\"status_report\":true}" >"$WORK/batch.jsonl"
    run batch --json send --batch "$WORK/batch.jsonl"
    expect_rc 1 "a batch with a refused message"
    expect_lines batch.out 3
    line_with batch.out "\"to\":\"$OWN\"" '"references":[1]' '"encoding":"gsm7"' >/dev/null ||
        fail "no result for the first message"
    line_with batch.out "\"to\":\"$OWN\"" '"references":[]' '"error":2321' >/dev/null ||
        fail "no error for the refused message"
    line_with batch.out "\"to\":\"$OWN\"" '"references":[2]' '"encoding":"ucs2"' >/dev/null ||
        fail "no result for the third message"
    expect_in batch.err "error 2321: "
    # The same from standard input, to several numbers at once, in plain text.
    echo "{\"to\":\"$OWN\",\"text\":\"from stdin\"}" |
        "$ATSMS" --port "$PORT" send --batch - >"$WORK/stdin.out" 2>"$WORK/stdin.err"
    RC=$?
    expect_rc 0 "send --batch -"
    expect_in stdin.out "$OWN: 3"
    run several send "$OWN,$OWN" "twice"
    expect_rc 0 "send to two numbers"
    expect_in several.out "$OWN: 4"
    expect_in several.out "$OWN: 5"
    run read --json read --all
    expect_rc 0 read
    [ "$(grep -o '"text":"[^"]*"' "$WORK/read.out" | tr '\n' '|')" = \
        '"text":"first of the batch"|"text":"третье 😀"|"text":"from stdin"|"text":"twice"|"text":"twice"|' ] ||
        fail "the messages that went out did not all come back"
}

case_usage_errors() {
    local args
    while IFS= read -r args; do
        eval "\"\$ATSMS\" $args" >/dev/null 2>"$WORK/usage.err"
        RC=$?
        expect_rc 2 "atsms $args"
        expect_in usage.err "atsms: "
    done <<'EOF'

bogus
send +4912345
send +4912345 one two
--baud fast info
--stop-bits 3 info
--parity sometimes info
send --pin 1234 +4912345 hi
send +4912345 hi --attempts 0
read extra
read --watch
info --all
error -3
pdu
pdu decode 0G
send +49abc hi
send +123456789012345678901 hi
pdu encode 12a hi
status 256
--pin-file /dev/zero info
EOF
    local command
    for command in send read info at unlock error status "pdu encode" "pdu decode" ports ""; do
        # shellcheck disable=SC2086
        "$ATSMS" $command --help >"$WORK/help.out" 2>&1
        RC=$?
        expect_rc 0 "atsms $command --help"
        expect_in help.out "Usage: atsms [GLOBAL OPTIONS] $command"
    done
}

case_ussd_menus() {
    local menus=(--ussd '*100#=Your balance is 5.00 EUR' --ussd '*123#=Menu\n1 Balance\n2 Top up'
        --ussd '*123#/2=Amount?\n1 10 EUR' --ussd '*123#/2/1=Done: +10 EUR'
        --ussd '*123#/1=Balance 5 EUR' --ussd '*101#=Saldo im März: 5 €')
    # The same answers in each form the simulator writes them in.
    local form
    for form in packed text ucs2; do
        start_sim "${menus[@]}" --ussd-form "$form"
        run balance ussd '*100#'
        expect_rc 0 "ussd ($form)"
        [ "$(cat "$WORK/balance.out")" = "Your balance is 5.00 EUR" ] ||
            fail "balance ($form): $(cat "$WORK/balance.out")"
        run umlaut --json ussd '*101#'
        expect_rc 0 "ussd *101# ($form)"
        expect_in umlaut.out '"text":"Saldo im März: 5 €"'
        run menu --json ussd '*123#' --reply 2 --reply 1
        expect_rc 0 "ussd menu ($form)"
        expect_lines menu.out 3
        [ "$(tail -n 1 "$WORK/menu.out" | cut -d, -f2-)" = '"status":0,"dcs":'"$([ "$form" = ucs2 ] && echo 72 || echo 15)"'}' ] ||
            fail "menu ($form): $(cat "$WORK/menu.out")"
        expect_in menu.out '{"text":"Menu\n1 Balance\n2 Top up","status":1'
        expect_in menu.out '"text":"Amount?\n1 10 EUR","status":1'
        kill "$SIM_PID"
        wait "$SIM_PID" 2>/dev/null
        SIM_PID=
    done
    start_sim "${menus[@]}" --ussd-delay 3000
    # An unknown code is refused by the network; an answer later than --wait is none.
    run unknown --json ussd '*999#'
    expect_rc 1 "ussd of an unknown code"
    [ "$(cat "$WORK/unknown.out")" = '{"error":21,"message":"The network does not support this USSD operation.","status":4}' ] ||
        fail "unknown code: $(cat "$WORK/unknown.out")"
    run late ussd '*100#' --wait 1
    expect_rc 1 "ussd answered too late"
    expect_in late.err "error 22: "
    # The late answer of the last run is not taken for this one's.
    sleep 2.5
    run next ussd '*123#' --reply 1
    expect_rc 0 "ussd after a late answer"
    expect_in next.out "Menu"
    expect_in next.out "Balance 5 EUR"
    # A menu the replies do not finish is closed; a reply after the end is not sent.
    run extra ussd '*100#' --reply 1
    expect_rc 0 "ussd with a reply nobody asked for"
    expect_in extra.err "asks for no reply"
    run code ussd '*100#;ATD'
    expect_rc 2 "ussd of a code that is no code"
}

case_demo_script() {
    : "${ATSMS_SOURCE_DIR:?}"
    local build
    build=$(cd "$(dirname "$ATSMS")/.." && pwd)
    bash "$ATSMS_SOURCE_DIR/scripts/demo.sh" "$build" >"$WORK/demo.out" 2>"$WORK/demo.err"
    RC=$?
    expect_rc 0 "scripts/demo.sh"
    expect_in demo.out "matches"
}

if ! declare -F "case_$CASE" >/dev/null; then
    echo "unknown case: $CASE" >&2
    exit 2
fi
"case_$CASE"
echo "ok ($CASE)"
