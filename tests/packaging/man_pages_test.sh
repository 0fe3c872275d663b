#!/usr/bin/env bash
# The man pages: each renders without a warning from groff, and each follows its program:
# every command of atsms has its entry, and every option that a program's help names is
# in its page.
# Usage: man_pages_test.sh MAN_DIR PROGRAM... (atsms, atsms-sim, atsmsd, as built)
set -uo pipefail
man_dir=$1
shift
if ! command -v groff >/dev/null; then
    echo "groff is not installed (Debian groff-base): the man pages are not checked"
    exit 0
fi
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The page as text: no hyphenation and long lines, so that every option stays in one piece.
render() { groff -man -rHY=0 -rLL=400n -Tascii -P-cbou "$1" 2>/dev/null; }

for program in "$@"; do
    name=$(basename "$program")
    page=$man_dir/$name.1
    if [[ ! -f $page ]]; then
        fail "$name has no man page $page"
        continue
    fi
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [[ -n $warnings ]] && fail "groff warns about $page: $warnings"
    text=$(render "$page")
    # Options of the program's help: "  --name" at the start of a help line.
    for option in $("$program" --help | sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z0-9-]*\).*/\2/p'); do
        grep -q -- "$option\\b" <<<"$text" || fail "$page does not mention $option of $name --help"
    done
    [[ $name == atsms ]] || continue
    # Every command has its entry under COMMANDS, and each of its options is in the page.
    commands=$(sed -n '/^Commands:/,/^$/p' <<<"$("$program" --help)" |
        sed -n 's/^  \([a-z]*\)\( \([a-z][a-z]*\)\)\{0,1\}.*/\1 \3/p')
    entries=$(sed -n '/^COMMANDS/,/^[A-Z]/p' <<<"$text" | sed -n 's/^       \([a-z].*\)/\1/p')
    while read -r first second; do
        command=$first${second:+ $second}
        grep -q "^$command\\b" <<<"$entries" || fail "$page has no entry for the command $command"
        # shellcheck disable=SC2086
        usage=$("$program" $command --help | sed -n '1s/^Usage: //p')
        for option in $(grep -o '\[--[a-z0-9-]*' <<<"$usage" | tr -d '['); do
            grep -q -- "$option\\b" <<<"$text" || fail "$page does not mention $option of $command"
        done
    done <<<"$commands"
done
if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "man pages: all checks pass"
