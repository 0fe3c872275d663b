#!/usr/bin/env bash
# The README and the tool's help against what the tool does, against the simulator: what
# delete prints, the fields info shows (the README's example and info --help name each), the
# batch's validity, and the demo's word on how long the send takes.
# Usage: readme_test.sh SOURCE_DIR ATSMS ATSMS_SIM
set -uo pipefail
source_dir=$1
atsms=$2
sim=$3
readme=$source_dir/README.md
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
"$sim" --sms "+4911111 one" --sms "+4922222 two" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
port=
for _ in $(seq 100); do
    port=$(head -n 1 "$work/sim.out")
    [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || { echo "FAIL: the simulator printed no terminal"; exit 1; }

# The README's block after a command line: the lines up to the closing fence.
example() { sed -n "/^\$ $1\$/,/^\`\`\`/p" "$readme" | sed '1d;$d'; }

# delete prints each index it deleted, as the README shows it.
"$atsms" --port "$port" delete 1 2 >"$work/delete.out" 2>&1 || fail "delete 1 2: $(cat "$work/delete.out")"
[ "$(cat "$work/delete.out")" = "$(printf '1\n2')" ] || fail "delete printed: $(cat "$work/delete.out")"
shown=$(example 'atsms delete 3 4 --storage SR')
[ "$shown" = "$(printf '3\n4')" ] || fail "the README's delete example shows: $shown"

# info: the README's example has the fields info shows, and info --help names each of them.
fields=$("$atsms" --port "$port" info | sed -n 's/^\([a-z_]*\): .*/\1/p')
[ -n "$fields" ] || fail "info showed no fields"
readme_fields=$(example 'atsms info' | sed -n 's/^\([a-z_]*\): .*/\1/p')
[ "$fields" = "$readme_fields" ] || fail "info shows $(echo $fields), the README $(echo $readme_fields)"
help=$("$atsms" info --help | tr '\n' ' ')
for field in $fields; do
    words=${field//_/ }
    case $field in
        sim_state) words="SIM state" ;;
        storages) words="storages" ;;
        signal) words="signal quality" ;;
        registration) words="registration" ;;
    esac
    grep -qiF -- "$words" <<<"$help" || fail "info --help does not mention $field"
done

# A batch's validity is a duration; a bare number is refused, so neither text offers minutes.
"$atsms" send --help | tr '\n' ' ' | grep -qi 'or minutes' && fail "send --help offers minutes for validity"
grep -qi '"validity".\{0,20\}or minutes' "$readme" && fail "the README offers minutes for validity"
# The demo's send takes a few seconds.
grep -q 'about 10 s' "$source_dir/scripts/demo.sh" && fail "demo.sh says the send takes about 10 s"

if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "readme: all checks pass"
