#!/usr/bin/env bash
# Close under load: starts a program again and again, closes it at a random moment while it runs
# and checks that every run ends by itself with exit code 0 within a time limit, leaving no
# process of its session behind. Prints one line per failure and a summary of the figures.
#
#   usage: close_under_load.sh [-n RUNS] [-d MAX_DELAY_MS] [-l LIMIT_MS] [-s SEED]
#                              [-r READY_COMMAND] [-c CLOSE_COMMAND] -- PROGRAM [ARGUMENTS...]
#
# Each run starts PROGRAM in a session of its own, waits until READY_COMMAND succeeds (polled),
# then a random 0 to MAX_DELAY_MS milliseconds, then runs CLOSE_COMMAND. Both commands run in sh
# with $PID set to the program's process id. The defaults suit programs that close on SIGTERM:
#   READY_COMMAND  the program blocks or catches SIGTERM (its signal masks in /proc)
#   CLOSE_COMMAND  kill -TERM "$PID"
# For a windowed program, pass for example -r 'xdotool search --pid "$PID"' and a close command
# that closes its window.
# Defaults: 100 runs, delays up to 500 ms, a limit of 1000 ms from the close to the exit.
set -u

runs=100
max_delay=500
limit=1000
seed=$$
ready_command='mask() { sed -n "s/^$1:[[:space:]]*//p" "/proc/$PID/status"; }
               [ $(( (0x$(mask SigBlk) | 0x$(mask SigCgt)) >> 14 & 1 )) -eq 1 ]'
close_command='kill -TERM "$PID"'

usage() {
    sed -n '5,6p' "$0" | sed 's/^# *//' >&2
    exit 2
}
while getopts n:d:l:s:r:c: option; do
    case $option in
        n) runs=$OPTARG ;;
        d) max_delay=$OPTARG ;;
        l) limit=$OPTARG ;;
        s) seed=$OPTARG ;;
        r) ready_command=$OPTARG ;;
        c) close_command=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift
[ $# -ge 1 ] || usage

now_ms() { echo $(($(date +%s%N) / 1000000)); }

RANDOM=$seed
failures=0
early=0
latencies=()
for ((run = 1; run <= runs; ++run)); do
    # A session of its own (setsid does not fork here: a background job leads no group), so
    # that whatever the program starts can be found afterwards.
    setsid "$@" >/dev/null 2>&1 </dev/null &
    pid=$!
    export PID=$pid

    started=$(now_ms)
    ready=0
    while kill -0 "$pid" 2>/dev/null && [ $(($(now_ms) - started)) -lt 10000 ]; do
        if sh -c "$ready_command" >/dev/null 2>&1; then
            ready=1
            break
        fi
        sleep 0.005
    done
    delay=$(((RANDOM * 32768 + RANDOM) % (max_delay + 1)))
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"

    # A run that ended before the close (its own end came first, or it failed) is no close.
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
    [ "$state" = "Z" ] || [ -z "$state" ] && early=$((early + 1))
    closed=$(now_ms)
    sh -c "$close_command" >/dev/null 2>&1
    # The limit is enforced by a watchdog; `wait` then gives the exit code.
    (
        sleep "$(printf '%d.%03d' $((limit / 1000)) $((limit % 1000)))"
        kill -KILL "$pid" 2>/dev/null
    ) &
    watchdog=$!
    { wait "$pid"; } 2>/dev/null
    code=$?
    ended=$(now_ms)
    kill "$watchdog" 2>/dev/null
    wait "$watchdog" 2>/dev/null
    latency=$((ended - closed))

    problem=""
    if [ "$ready" -eq 0 ]; then
        problem="never became ready (exit code $code)"
    elif [ "$latency" -gt "$limit" ]; then
        problem="still running ${limit} ms after the close (killed)"
    elif [ "$code" -ne 0 ]; then
        problem="exit code $code"
    fi
    left=$(ps -s "$pid" -o pid= 2>/dev/null | tr -s ' \n' ' ')
    if [ -n "${left// /}" ]; then
        problem="${problem:+$problem; }processes left behind:$left"
        ps -s "$pid" -o pid= 2>/dev/null | xargs -r kill -KILL 2>/dev/null
    fi
    if [ -n "$problem" ]; then
        failures=$((failures + 1))
        echo "run $run (closed after ${delay} ms): $problem"
    fi
    latencies+=("$latency")
done

sorted=$(printf '%s\n' "${latencies[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
slowest=$(echo "$sorted" | tail -n 1)
echo "close under load: $runs runs (seed $seed), $failures failed, $early ended before the close;" \
    "close to exit: median ${median} ms, slowest ${slowest} ms (limit ${limit} ms)"
[ "$failures" -eq 0 ]
