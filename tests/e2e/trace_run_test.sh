#!/usr/bin/env bash
# The trace of a whole call, black box: runs the program with --simulate --console --trace,
# places a call from the panel, answers it from the unit and quits, then checks the trace file:
# every line timed with three decimals, times never going back, and the placed call, the answer
# and the active call once each, in that order, with their exact bytes. The same check serves
# the Linux program and, under Wine, sonvik.exe.
#   trace_run_test.sh WORK_FOLDER PROGRAM [ARGS...]
set -euo pipefail

work=$1
shift
rm -rf "$work" && mkdir -p "$work" && cd "$work"
mkfifo commands
"$@" --simulate --console --trace run.trace <commands >output.txt 2>&1 &
program=$!
exec 3>commands

# Waits up to a minute for a line of the trace to contain the text.
wait_for() {
    for _ in $(seq 600); do
        if grep -qF -- "$1" run.trace 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "the trace never showed: $1" >&2
    cat run.trace >&2 || true
    kill "$program" 2>/dev/null || true
    exit 1
}

wait_for "note dongle found"
echo "press PlaceIncomingCall" >&3
wait_for "# CallStatus IncomingCall"
echo "hf answer" >&3
wait_for "# CallStatus ActiveCall"
echo "quit" >&3
exec 3>&-
status=0
wait "$program" || status=$?
if [ "$status" -ne 0 ]; then
    echo "the program ended with status $status" >&2
    exit 1
fi

tr -d '\r' <run.trace >trace.txt
awk '
    !/^[0-9]+\.[0-9][0-9][0-9] (out|in|note) / { print "not a trace line: " $0; bad = 1 }
    $1 + 0 < last { print "the time goes back: " $0; bad = 1 }
    { last = $1 + 0 }
    END { exit bad }
' trace.txt

bodies=$(cut -d' ' -f2- trace.txt)
expected=(
    'out 02 02 01 81 09 22 31 32 33 34 35 36 37 22 00 00 00 00 00  # CallStatus IncomingCall "1234567"'
    'in 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  # HandsFreeRequest HfAnswer'
    'out 02 02 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  # CallStatus ActiveCall'
)
previous=0
for line in "${expected[@]}"; do
    count=$(grep -cxF -- "$line" <<<"$bodies" || true)
    at=$(grep -nxF -- "$line" <<<"$bodies" | head -n 1 | cut -d: -f1)
    if [ "$count" -ne 1 ] || [ "${at:-0}" -le "$previous" ]; then
        echo "expected once, after line $previous: $line" >&2
        cat trace.txt >&2
        exit 1
    fi
    previous=$at
done
head -n 1 <<<"$bodies" | grep -q '^note start sonvik ' || { echo "no start note" >&2; exit 1; }
tail -n 1 <<<"$bodies" | grep -qx 'note end' || { echo "no end note" >&2; exit 1; }
echo "trace checked: $(wc -l <trace.txt) lines"
