#!/usr/bin/env bash
# The bash completion of atsms against the built program: commands, second words, the
# options of the general help and of a command, and the values of options.
# Usage: completion_test.sh COMPLETION_SCRIPT ATSMS
set -uo pipefail
script=$1
atsms=$2
# shellcheck source=/dev/null
source "$script"
compopt() { :; }  # only available while bash itself completes

failures=0
# complete LINE: COMPREPLY for the cursor at the end of LINE (a trailing blank starts a
# new word).
complete_line() {
    read -r -a COMP_WORDS <<<"$1"
    COMP_WORDS=("$atsms" "${COMP_WORDS[@]:1}")
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _atsms
}
# expect LINE WORDS...: each of WORDS is offered.
expect() {
    local line=$1 word
    shift
    complete_line "$line"
    for word in "$@"; do
        if ! printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$word"; then
            echo "FAIL: \"$line\" does not offer \"$word\"; it offers: ${COMPREPLY[*]}"
            failures=$((failures + 1))
        fi
    done
}
# expect_not LINE WORDS...: none of WORDS is offered.
expect_not() {
    local line=$1 word
    shift
    complete_line "$line"
    for word in "$@"; do
        if printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$word"; then
            echo "FAIL: \"$line\" offers \"$word\": ${COMPREPLY[*]}"
            failures=$((failures + 1))
        fi
    done
}

expect "atsms " send read info at unlock error status pdu ports help
expect "atsms se" send
expect_not "atsms se" read
expect "atsms pdu " encode decode
expect "atsms help " send pdu
expect "atsms --" --port= --baud= --pacing= --json --verbose --help --version
# A command adds its own options to the global ones.
expect "atsms send +4917 hi --" --status-report --attempts= --validity= --text-file= --json
expect_not "atsms --" --status-report
expect "atsms pdu encode +4917 hi --" --gsm7 --flash
expect_not "atsms pdu encode +4917 hi --" --attempts=
# Values of options, after a blank or an "=".
expect "atsms --pacing " answer fixed
expect "atsms --parity=e" --parity=even
expect "atsms send --attempts 3 --pacing f" fixed
# The value of a global option is not taken for the command.
expect "atsms --port /dev/null " send read
expect "atsms --port=/dev/null pdu " encode
# A file option completes file names.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
touch "$tmp/pin-code"
expect "atsms --pin-file $tmp/pin-" "$tmp/pin-code"
expect "atsms send +4917 --text-file=$tmp/p" "--text-file=$tmp/pin-code"

if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "completion: all cases pass"
