#!/usr/bin/env bash
# sonvik.exe on its control pipe, driven by a client built for Windows, both under Wine.
#   control_pipe_test.sh CLIENT_EXE SONVIK_EXE
set -euo pipefail
client=$1
program=$2
pipe="sonvik-test-$$"
wine "$program" --simulate --control="$pipe" &
pid=$!
# --list names the pipe beside the dongle it holds.
listed=no
for _ in $(seq 30); do
    if wine "$program" --simulate --list | tr -d '\r' | grep -F >/dev/null "control \\\\.\\pipe\\$pipe"; then
        listed=yes
        break
    fi
    sleep 0.5
done
status=0
[ "$listed" = yes ] || { echo "--list does not show the pipe" >&2; status=1; }
wine "$client" "\\\\.\\pipe\\$pipe" || status=$?
# The client ends the program with quit; it must end by itself, and as a success.
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "sonvik.exe did not end after quit" >&2
    kill "$pid"
    exit 1
fi
wait "$pid" || { echo "sonvik.exe ended with status $?" >&2; exit 1; }
exit "$status"
