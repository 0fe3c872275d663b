#!/usr/bin/env bash
# The bash completion of atsms against the built program: commands, second words, the
# options of the general help and of a command (those with an optional value too), and the
# values of options; then the zsh and fish completions, which offer the bash completion's
# words, where those shells are installed.
# Usage: completion_test.sh PACKAGING_DIR ATSMS
set -uo pipefail
packaging=$1
script=$packaging/atsms.bash-completion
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

expect "atsms " send read info at unlock ussd error status pdu ports help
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

# An option whose value may follow "=" is offered with and without it.
expect "atsms send +4917 hi --wa" --wait-report --wait-report=
expect "atsms list --sp" --spool --spool=
mkdir "$tmp/spool"
expect "atsms list --spool=$tmp/sp" "--spool=$tmp/spool"
expect_not "atsms list --spool $tmp/sp" "$tmp/spool"
# The storages of delete.
expect "atsms delete 3 --storage " SM ME SR
expect "atsms delete 3 --storage=S" --storage=SM --storage=SR

# zsh and fish: the completion installed under a prefix beside the program, as a package
# puts them.
prefix=$tmp/prefix
mkdir -p "$prefix/bin" "$prefix/share/bash-completion/completions"
ln -s "$atsms" "$prefix/bin/atsms"
cp "$script" "$prefix/share/bash-completion/completions/atsms"
# shell_offers SHELL LINE WORDS...: the shell's completion of LINE offers each of WORDS.
shell_offers() {
    local shell=$1 line=$2 offered word
    shift 2
    case $shell in
        fish)
            offered=$(PATH=$prefix/bin:$PATH fish --no-config -c \
                "source $packaging/atsms.fish-completion; complete -C'$line'" | cut -f1)
            ;;
        zsh)
            # compadd and compset stand in for the completion system's: they show what the
            # completion adds.
            read -r -a words <<<"$line"
            [[ $line == *" " ]] && words+=("")
            offered=$(PATH=$prefix/bin:$PATH zsh -f -c '
                compadd() { while [[ $1 != -- ]]; do shift; done; shift; print -l -- "$@"; }
                compset() { return 1; }
                words=("${@:2}"); CURRENT=$#words
                source "$1"' zsh "$packaging/atsms.zsh-completion" "${words[@]}")
            ;;
    esac
    for word in "$@"; do
        if ! grep -qxF -- "$word" <<<"$offered"; then
            echo "FAIL: $shell: \"$line\" does not offer \"$word\"; it offers: $offered"
            failures=$((failures + 1))
        fi
    done
}
for shell in zsh fish; do
    if ! command -v "$shell" >/dev/null; then
        echo "skipped: $shell is not installed"
        continue
    fi
    shell_offers "$shell" "atsms se" send
    shell_offers "$shell" "atsms send +4917 hi --wa" --wait-report --wait-report=
    shell_offers "$shell" "atsms delete 3 --storage " SM ME SR
    shell_offers "$shell" "atsms --pacing " answer fixed
done

if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "completion: all cases pass"
