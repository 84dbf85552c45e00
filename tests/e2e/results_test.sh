#!/usr/bin/env bash
# Results that cannot be lost silently, through the real program: a result file or standard
# output that cannot be written fails the run with its reason; a JUnit file is replaced whole, so
# a killed run leaves the previous one; a broken pipe ends the run cleanly with every result
# written; SIGHUP ends it as the close box does; what is not a regular file is no scenario.
# The same check serves the Linux program and, under Wine, sonvik.exe (the signal and device
# cases only where the platform has them).
#   results_test.sh SOURCE_FOLDER WORK_FOLDER PROGRAM [ARGS...]
set -euo pipefail
. "$(dirname "$0")/run_helpers.sh"

source=$1
work=$2
shift 2
rm -rf "$work" && mkdir -p "$work" && cd "$work"
cp "$source/scenarios/indicators.txt" pass.txt
cp "$source/tests/scenario/waits_long.txt" waits.txt
wine=""
[ "$1" = wine ] && wine=yes

expect() {  # STATUS ERROR-LINE: the status, and that line among the errors
    [ "$status" -eq "$1" ] || { cat out.txt err.txt >&2; fail "status $status, not $1"; }
    grep -qxF -- "$2" err.txt || { cat err.txt >&2; fail "no error line: $2"; }
}

if [ -z "$wine" ]; then
    run "$@" --simulate --junit /dev/full --run pass.txt
    expect 2 "/dev/full: the JUnit file cannot be written: No space left on device"
    run "$@" --simulate --trace /dev/full --run pass.txt
    expect 2 "sonvik: the trace file '/dev/full' cannot be written: No space left on device"
    [ "$(grep -c 'cannot be written' err.txt)" -eq 1 ] || fail "the trace's failure said more than once"
    # A recording is written when the program ends: its failure is the run's.
    status=0
    printf 'press AnswerCall\nquit\n' | "$@" --simulate --console --record /dev/full >out.txt 2>err.txt ||
        status=$?
    expect 2 "/dev/full cannot be written: No space left on device"
    echo "unwritable result files: status 2 with the reason"

    # A reader that goes away: every file still runs and the JUnit file counts all three.
    status=0
    "$@" --simulate --junit piped.xml --run pass.txt --run pass.txt --run pass.txt 2>err.txt |
        head -n 1 >/dev/null || true
    python3 - <<'PY' || fail "the JUnit file of a broken pipe's run"
import xml.etree.ElementTree as ET
root = ET.parse("piped.xml").getroot()
assert root.get("tests") == "3" and root.get("failures") == "0", root.attrib
PY
    echo "broken pipe: the run went on and wrote its results"

    # Killed in the middle: the last good JUnit file is whole.
    echo "the last good results" >killed.xml
    "$@" --simulate --junit killed.xml --run waits.txt >/dev/null 2>&1 &
    pid=$!
    sleep 1.5
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    [ "$(cat killed.xml)" = "the last good results" ] || fail "a killed run destroyed the JUnit file"
    echo "killed run: the previous JUnit file is whole"

    # SIGHUP as the close box: the leaving report and the end note.
    "$@" --simulate --console --trace hup.trace </dev/zero >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 50); do grep -q 'out 02 06 02' hup.trace 2>/dev/null && break; sleep 0.1; done
    kill -HUP "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "SIGHUP ended the program with status $status"
    grep -q ' out 02 00 00 .*HostPresence leaving$' hup.trace || fail "no leaving report after SIGHUP"
    tail -n 1 hup.trace | grep -q ' note end$' || fail "no end note after SIGHUP"
    echo "SIGHUP: ended as the close box ends it"

    mkfifo fifo.txt
    run timeout 10 "$@" --simulate --run fifo.txt
    expect 2 "fifo.txt:0: cannot be read: is not a regular file"

    # A line end in a file name cannot forge a line of the trace.
    forged=$'forged\n0.000 in 02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  # fake.txt'
    echo "wait 1" >"$forged"
    run "$@" --simulate --trace forged.trace --run "$forged"
    [ "$status" -eq 0 ] || fail "the run of an odd name ended with status $status"
    ! grep -q '^0.000 in ' forged.trace || fail "a file name forged a line of the trace"
    grep -qF 'note scenario forged\x0a0.000 in 02' forged.trace || fail "the name is not escaped"
    echo "trace: names escaped"
fi

# The trace says when its 0.000 was; a trace file another instance writes is refused.
"$@" --simulate --console --trace held.trace </dev/zero >/dev/null 2>&1 &
holder=$!
for _ in $(seq 100); do grep -q 'out 02 06 02' held.trace 2>/dev/null && break; sleep 0.1; done
grep -qE ' note start sonvik [0-9.]+ at [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}Z ' \
    held.trace || { kill "$holder"; fail "no wall-clock time in the start note: $(head -n 1 held.trace)"; }
run "$@" --simulate --console --trace held.trace
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
[ "$status" -eq 2 ] || fail "a second writer of one trace file got status $status"
grep -q 'is being written by another Sonvik' err.txt out.txt || fail "no reason: $(cat err.txt out.txt)"
echo "trace: a wall-clock start, one writer"

# A pcapng trace is appended as a section of its own: onto a pcapng file, never onto anything
# else, which would then open nowhere; the file is left as it was.
run "$@" --simulate --trace again.pcapng --run pass.txt
run "$@" --simulate --trace again.pcapng --run pass.txt
[ "$status" -eq 0 ] || fail "a second run appending to a pcapng trace: status $status"
[ "$(tshark -r again.pcapng -T fields -e frame.comment 2>/dev/null | grep -cx end)" -eq 2 ] || fail "again.pcapng: not both runs"
echo "a text trace, not pcapng" >text.pcapng
run "$@" --simulate --trace text.pcapng --run pass.txt
[ "$status" -eq 2 ] || fail "a pcapng trace onto a text file: status $status"
grep -q "the trace file 'text.pcapng' is not pcapng: .* would not open in Wireshark; name another$" err.txt ||
    fail "no reason: $(cat err.txt)"
[ "$(cat text.pcapng)" = "a text trace, not pcapng" ] || fail "text.pcapng was changed"
echo "pcapng trace: appended to pcapng only"

# Standard output that cannot take what is written (a full disk) fails the run, on both
# platforms; the Linux program says why.
for args in "--help" "--version" "--simulate --list" "--simulate --run pass.txt"; do
    status=0
    # shellcheck disable=SC2086
    "$@" $args >/dev/full 2>err.raw || status=$?
    tr -d '\r' <err.raw >err.txt
    [ "$status" -eq 2 ] || fail "$args into a full disk: status $status"
    [ -n "$wine" ] || expect 2 "sonvik: standard output cannot be written: No space left on device"
done
echo "unwritable standard output: status 2"

mkdir folder.txt
run "$@" --simulate --run folder.txt
expect 2 "folder.txt:0: cannot be read: is a directory"
run "$@" --simulate --run pass.txt --junit no/such/folder/r.xml
[ "$status" -eq 2 ] || fail "an unwritable JUnit folder gave status $status"
grep -q '^no/such/folder/r.xml: the JUnit file cannot be written: .' err.txt out.txt ||
    fail "no reason given: $(cat err.txt out.txt)"
run "$@" --simulate --list --run pass.txt
[ "$status" -eq 2 ] || fail "--list with --run gave status $status"
run "$@" --trace --simulate --list
[ "$status" -eq 2 ] || fail "--trace took the next option for its file"
[ ! -e ./--simulate ] || fail "a trace file named --simulate was written"
echo "wrong input: refused with status 2"

if [ -n "$wine" ]; then
    # With no display the window cannot open: that is an error, not a quiet success. Wine's
    # server keeps the display of the session it started with, and other tests share the
    # prefix's, so this runs in a prefix of its own: linked, but with the registry copied, which
    # Wine rewrites.
    cp -al "$WINEPREFIX" nodisplay-prefix
    rm nodisplay-prefix/*.reg && cp "$WINEPREFIX"/*.reg nodisplay-prefix/
    WINEPREFIX=$PWD/nodisplay-prefix run env -u DISPLAY "$@" --simulate --console
    WINEPREFIX=$PWD/nodisplay-prefix wineserver -k 2>/dev/null || true
    expect 2 "the window did not open"
    echo "no display: status 2 with the reason"
fi
