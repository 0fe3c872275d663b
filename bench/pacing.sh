#!/usr/bin/env bash
# What the dialogue's pacing costs, measured with the atsms tool against atsms-sim on a
# pseudo-terminal, and gammu on the same simulator in the same run: a send of a short
# message with the preparation (answer-paced, fixed pauses, gammu sendsms), a batch of 20 in
# one connection, a send at 9600 baud against the time its bytes need on the line, and the
# CPU time of the tool while every answer keeps it waiting. Prints a table and the ratios
# with their goals.
#
# Usage: bench/pacing.sh [--quick] [--check] [BUILD-DIR]
#   --quick  one run of each, no fixed pauses and no gammu, short waits (a smoke run of
#            a few seconds)
#   --check  exit status 1 when a goal is missed (else only a failed command gives 1)
# Environment: ATSMS and ATSMS_SIM (else BUILD-DIR/cli/atsms and BUILD-DIR/sim/atsms-sim,
# BUILD-DIR defaults to build), GAMMU (default gammu), PYTHON (default /usr/bin/python3, which
# runs and times each command), RUNS (runs per figure, default 7).
set -euo pipefail

quick=0
check=0
build=build
for arg in "$@"; do
    case "$arg" in
    --quick) quick=1 ;;
    --check) check=1 ;;
    -h | --help)
        sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "pacing.sh: unknown option $arg" >&2
        exit 2
        ;;
    *) build=$arg ;;
    esac
done

atsms=${ATSMS:-$build/cli/atsms}
sim=${ATSMS_SIM:-$build/sim/atsms-sim}
gammu=${GAMMU:-gammu}
python=${PYTHON:-/usr/bin/python3}
runs=${RUNS:-7}
gammu_runs=3
wait_ms=500  # how late every answer comes in the waiting figure
if [ "$quick" = 1 ]; then
    runs=1
    wait_ms=100
fi
byte_us=1042  # one byte at 9600 baud, 10 bits with start and stop bit
number=+4912345678
text="Hello, see you at 8"

for program in "$atsms" "$sim"; do
    [ -x "$program" ] || { echo "pacing.sh: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/atsms-pacing.XXXXXX")
sim_pid=
port=
cleanup() {
    stop_sim
    rm -rf "$work"
}
trap cleanup EXIT

stop_sim() {
    exec 9<&-
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=
    fi
}

# start_sim OPTION...: a fresh simulator; port is its terminal.
start_sim() {
    stop_sim
    : >"$work/sim.out"
    "$sim" "$@" >"$work/sim.out" 2>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 200); do
        port=$(head -n 1 "$work/sim.out")
        if [ -n "$port" ]; then
            # Held open between the runs, as a serial line is always there: the simulator
            # then answers at once instead of looking for a new client every 20 ms.
            exec 9<>"$port"
            sleep 0.05
            return 0
        fi
        sleep 0.02
    done
    echo "pacing.sh: the simulator did not start" >&2
    cat "$work/sim.err" >&2
    exit 1
}

# timed NAME COMMAND...: runs COMMAND once; appends its wall and CPU (user plus system)
# milliseconds to NAME.wall and NAME.cpu, to the microsecond (the child's resource usage).
timed() {
    local name=$1
    shift
    if ! "$python" - "$work/$name" "$@" <<'PY' 9<&-; then
import os, sys, time
base, argv = sys.argv[1], sys.argv[2:]
start = time.monotonic()
pid = os.fork()
if pid == 0:
    try:
        os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
        os.dup2(os.open(base + ".stdout", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), 1)
        os.dup2(os.open(base + ".stderr", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), 2)
        os.execvp(argv[0], argv)
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
wall = (time.monotonic() - start) * 1000
with open(base + ".wall", "a") as out:
    out.write("%.3f\n" % wall)
with open(base + ".cpu", "a") as out:
    out.write("%.3f\n" % ((usage.ru_utime + usage.ru_stime) * 1000))
sys.exit(0 if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else 1)
PY
        echo "pacing.sh: $name failed: $*" >&2
        cat "$work/$name.stdout" "$work/$name.stderr" >&2
        exit 1
    fi
}

# median NAME.KIND
median() {
    sort -n "$work/$1" | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "nan"; exit }
        if (NR % 2) { print v[(NR + 1) / 2] } else { print (v[NR / 2] + v[NR / 2 + 1]) / 2 } }'
}

# The bytes the modem sent, counted in the simulator's transcript (escapes are one byte).
modem_bytes() {
    perl -ne 'if (/^\[[^\]]*\] >> (.*)$/) { my $s = $1; $s =~ s/\\x[0-9A-Fa-f]{2}|\\./x/g;
        $n += length $s } END { print $n + 0, "\n" }' "$1"
}

calc() { awk "BEGIN { printf \"$1\n\", $2 }"; }

# verdict OK-CONDITION: "goal met", or "GOAL MISSED" (remembered for --check).
missed=0
verdict() {
    if awk "BEGIN { exit !($1) }"; then
        echo "goal met"
    else
        missed=1
        echo "GOAL MISSED"
    fi
}

send=(send "$number" "$text")

# A short message with the preparation, one tool run each, answer-paced (beside a batch of
# 20 in one connection, run by run, so that both see the same load) and fixed.
have_batch=0
if "$atsms" help send 2>/dev/null | grep -q -- --batch; then
    have_batch=1
    for i in $(seq 20); do
        printf '{"to":"%s","text":"%s %d"}\n' "$number" "$text" "$i"
    done >"$work/batch.jsonl"
fi
start_sim
for _ in $(seq "$runs"); do
    timed answer "$atsms" --port "$port" "${send[@]}"
    if [ "$have_batch" = 1 ]; then
        timed batch "$atsms" --port "$port" send --batch "$work/batch.jsonl"
    fi
done
if [ "$quick" = 0 ]; then
    timed fixed "$atsms" --port "$port" --pacing fixed "${send[@]}"
fi

# gammu on the same simulator.
have_gammu=0
if [ "$quick" = 0 ] && command -v "$gammu" >/dev/null; then
    have_gammu=1
    printf '[gammu]\ndevice = %s\nconnection = at\n' "$port" >"$work/gammurc"
    for _ in $(seq "$gammu_runs"); do
        timed gammu "$gammu" -c "$work/gammurc" sendsms TEXT "$number" -text "$text"
    done
fi

# At 9600 baud: each run on a fresh simulator, so that its transcript holds that run only.
: >"$work/slow.bytes"
for _ in $(seq "$runs"); do
    rm -f "$work/slow.transcript"
    start_sim --slow-line="$byte_us" --transcript "$work/slow.transcript"
    timed slow "$atsms" --port "$port" "${send[@]}"
    stop_sim
    modem_bytes "$work/slow.transcript" >>"$work/slow.bytes"
    rm -f "$work/slow.transcript"
done

# Every answer late: the tool waits most of the time, and should spend no CPU meanwhile.
start_sim --delay "$wait_ms"
timed late "$atsms" --port "$port" "${send[@]}"
stop_sim

answer_wall=$(median answer.wall)
answer_cpu=$(median answer.cpu)
slow_wall=$(median slow.wall)
slow_bytes=$(median slow.bytes)
slow_line_ms=$(calc "%.1f" "$slow_bytes * $byte_us / 1000")
late_wall=$(median late.wall)
late_cpu=$(median late.cpu)

echo "atsms against atsms-sim on a pseudo-terminal, runs per figure: $runs" \
    "($(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
printf '%-52s %10s %8s\n' "" "wall ms" "CPU ms"
row() { printf '%-52s %10.1f %8.2f\n' "$1" "$2" "$3"; }
row "send with the preparation, answer-paced" "$answer_wall" "$answer_cpu"
if [ "$quick" = 0 ]; then
    row "send with the preparation, fixed pauses (1 run)" "$(median fixed.wall)" \
        "$(median fixed.cpu)"
fi
if [ "$have_gammu" = 1 ]; then
    row "gammu sendsms (median of $gammu_runs)" "$(median gammu.wall)" "$(median gammu.cpu)"
fi
if [ "$have_batch" = 1 ]; then
    row "batch of 20 in one connection, answer-paced" "$(median batch.wall)" \
        "$(median batch.cpu)"
fi
row "send at 9600 baud, answer-paced" "$slow_wall" "$(median slow.cpu)"
row "send with every answer ${wait_ms} ms late" "$late_wall" "$late_cpu"
echo
if [ "$quick" = 0 ]; then
    printf 'fixed pauses / answer-paced send: %s\n' \
        "$(calc "%.0fx" "$(median fixed.wall) / $answer_wall")"
fi
if [ "$have_gammu" = 1 ]; then
    ratio=$(calc "%.1f" "$(median gammu.wall) / $answer_wall")
    printf 'gammu / answer-paced send: %sx (goal: at least 10x) %s\n' "$ratio" \
        "$(verdict "$ratio >= 10")"
fi
if [ "$have_batch" = 1 ]; then
    ratio=$(calc "%.2f" "$(median batch.wall) / $answer_wall")
    further=$(calc "%.3f" "($(median batch.wall) - $answer_wall) / 19")
    printf 'batch of 20 / one send: %s, / 20 sends one by one: %s; each further message %s ms (goal: start and preparation paid once, each further message under 1 ms) %s\n' \
        "$ratio" "$(calc "%.2f" "$(median batch.wall) / (20 * $answer_wall)")" "$further" \
        "$(verdict "$further < 1")"
    per_send=$(calc "%.3f" "($(median batch.cpu) - $answer_cpu) / 19")
    printf 'CPU of each further send in the batch: %s ms (goal: well under 1 ms) %s\n' \
        "$per_send" "$(verdict "$per_send < 0.5")"
else
    echo "batch of 20: not measured, this atsms has no send --batch"
fi
ratio=$(calc "%.2f" "$slow_wall / $slow_line_ms")
printf '9600 baud: %.0f ms for the %s bytes from the modem, which need %s ms: %sx (goal: at most 1.5x) %s\n' \
    "$slow_wall" "$slow_bytes" "$slow_line_ms" "$ratio" "$(verdict "$ratio <= 1.5")"
share=$(calc "%.2f" "100 * $late_cpu / $late_wall")
printf 'CPU while answers are late: %.1f ms in %.0f ms, %s%% (goal: no busy waiting, under 1%%) %s\n' \
    "$late_cpu" "$late_wall" "$share" "$(verdict "$share < 1")"

if [ "$check" = 1 ] && [ "$missed" = 1 ]; then
    exit 1
fi
