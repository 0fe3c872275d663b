#!/usr/bin/env bash
# The README's service examples as a reader runs them: the block of "Try it on the simulator"
# (simulator, configuration, service, one send) run as written, in a folder of its own and on a
# free port, then the answers its later examples show in their comments: the send's, the
# parts of a text and the USSD menu's.
# Usage: readme_service_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
readme=$source_dir/README.md
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The shell block after the heading, up to its closing fence.
block=$(sed -n '/^### Try it on the simulator$/,/^```$/p' "$readme" | sed -n '/^```sh$/,/^```$/p' | sed '1d;$d')
[ -n "$block" ] || { echo "FAIL: the README has no block under \"Try it on the simulator\""; exit 1; }
# Its folder and the API's address made this run's own; build/ is the build folder.
block=${block//\/tmp\/atsmsd-try/$work}
block=${block//127.0.0.1:8080/127.0.0.1:$port}
block=${block//build\//$build_dir\/}
block=$(sed "s|^\[api\]$|[api]\nlisten = \"127.0.0.1:$port\"|" <<<"$block")

cd "$work" || exit 1
{
    echo 'set -m'
    echo "trap 'kill \$(jobs -p) 2>/dev/null; wait' EXIT"
    # The send is tried until the service listens.
    sed 's/^\(curl .*\)$/for _ in $(seq 100); do \1 >answer \&\& break; sleep 0.05; done; cat answer/' <<<"$block"
    echo 'echo'
    # The examples below the block, once the first send was delivered.
    cat <<EOF
for _ in \$(seq 100); do
    curl -s -H "\$T" http://127.0.0.1:$port/v1/messages/1 | grep -q '"state":"delivered"' && break
    sleep 0.05
done
curl -s -H "\$T" http://127.0.0.1:$port/v1/messages/1; echo
curl -s -H "\$T" -d '{"text":"Grüße 😀"}' http://127.0.0.1:$port/v1/parts; echo
curl -s -H "\$T" -d '{"code":"*123#","replies":["1","2"]}' http://127.0.0.1:$port/v1/modems/a/ussd; echo
EOF
} >"$work/run.sh"

# The simulator prints its terminal first.
output=$(timeout 60 bash "$work/run.sh" 2>"$work/stderr" | grep -v "^/dev/")

sent=$(sed -n 1p <<<"$output")
[ "$sent" = '{"id":1,"state":"queued"}' ] || fail "the first send answered: $sent ($(cat "$work/stderr"))"
grep -q '"modem":"a".*"state":"delivered"' <<<"$(sed -n 2p <<<"$output")" ||
    fail "the message to the own number did not become delivered by modem a"
shown=$(sed -n 's/^ *# \({"encoding".*}\)$/\1/p' "$readme")
[ "$(sed -n 3p <<<"$output")" = "$shown" ] || fail "POST /v1/parts answered $(sed -n 3p <<<"$output"), the README shows $shown"
# The USSD answer: the comment's lines under the example, compared as JSON.
answer=$(sed -n 4p <<<"$output")
python3 - "$readme" "$answer" <<'EOF' || fail "the USSD example answered $answer, unlike the README"
import json, re, sys
readme = open(sys.argv[1], encoding="utf-8").read()
shown = re.search(r"/v1/modems/a/ussd\n((?:#.*\n)+)", readme).group(1)
shown = json.loads(" ".join(line[1:].strip() for line in shown.splitlines()))
sys.exit(0 if shown == json.loads(sys.argv[2]) else 1)
EOF

rm -rf "$work"
if ((failures)); then
    echo "$failures failures"
    exit 1
fi
echo "readme service: all checks pass"
