#!/usr/bin/env bash
# --list and --device from outside, the same for the Linux program and sonvik.exe under Wine:
# with no dongle of the IDs present --list prints nothing and succeeds; with the simulated one it
# prints its line; a malformed --device is an error with status 2, before any window opens.
#   list_test.sh PROGRAM [ARGS...]
set -euo pipefail

fail() {
    echo "$*" >&2
    exit 1
}

listed=$("$@" --vid 0xFFFE --pid 0xFFFE --list </dev/null | tr -d '\r')
[ -z "$listed" ] || fail "--list with no dongle printed: $listed"

listed=$("$@" --simulate --list </dev/null | tr -d '\r')
expected='(simulated) 0a12:1004 "Sonvik Simulated Dongle" serial SIMULATED location simulated free'
[ "$listed" = "$expected" ] || fail "--simulate --list printed: $listed"

# A blank inside is allowed (a USB serial number may hold one), at either end it is not.
for id in "" " leading" "trailing " $'tab\there'; do
    status=0
    "$@" --simulate --device "$id" </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "--device '$id' ended with status $status"
done
echo "--list and --device checked"
