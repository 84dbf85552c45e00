#!/usr/bin/env bash
# Scenario runs of the real program, black box: the library passes file by file; a mixed run
# gives each file its verdict, exit status 1, JUnit XML that an XML parser counts right, and the
# verdicts in the trace; an invalid file is named with its line and stops the run with status 2.
# The same check serves the Linux program and, under Wine, sonvik.exe, so that both give the
# same verdicts for the same files.
#   scenario_run_test.sh SOURCE_FOLDER WORK_FOLDER PROGRAM [ARGS...]
set -euo pipefail
. "$(dirname "$0")/run_helpers.sh"

source=$1
work=$2
shift 2
rm -rf "$work" && mkdir -p "$work" && cd "$work"
cp -r "$source/scenarios" scenarios
cp "$source/tests/scenario/fail.txt" "$source/tests/scenario/invalid.txt" .

# The library, every file passing.
library=(scenarios/*.txt)
args=()
expected=""
for file in "${library[@]}"; do
    args+=(--run "$file")
    expected+="PASS $file"$'\n'
done
run "$@" --simulate "${args[@]}"
[ "$status" -eq 0 ] || { cat out.txt err.txt >&2; fail "the library ended with status $status"; }
[ "$(cat out.txt)"$'\n' = "$expected" ] || { diff <(echo -n "$expected") out.txt >&2; fail "library verdicts"; }
echo "library: ${#library[@]} files passed"

# A mixed run: one pass, one failure at its line, with JUnit and the trace.
run "$@" --simulate --run scenarios/indicators.txt --run fail.txt --junit results.xml --trace run.trace
[ "$status" -eq 1 ] || fail "the mixed run ended with status $status"
sed -n 1p out.txt | grep -qx 'PASS scenarios/indicators.txt' || fail "no pass line: $(cat out.txt)"
failure='fail.txt:5: expected out 02 02 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 within 300 ms, last seen out 02 02 01 81 09 22 31 32 33 34 35 36 37 22 00 00 00 00 00  # CallStatus IncomingCall "1234567"'
sed -n 2p out.txt | grep -qxF "FAIL $failure" || fail "no failure line: $(cat out.txt)"
python3 - results.xml "$failure" <<'PYTHON' || fail "the JUnit file: $(cat results.xml)"
import sys
import xml.etree.ElementTree as tree

suites = tree.parse(sys.argv[1]).getroot()
cases = suites.findall("./testsuite/testcase")
failures = [case.find("failure") for case in cases if case.find("failure") is not None]
assert suites.get("tests") == "2" and suites.get("failures") == "1", suites.attrib
assert [case.get("name") for case in cases] == ["scenarios/indicators.txt", "fail.txt"]
assert len(failures) == 1 and failures[0].get("message") == sys.argv[2], failures[0].get("message")
PYTHON
tr -d '\r' <run.trace >trace.txt
for note in 'note scenario scenarios/indicators.txt' 'note step 3 passed: press SendSignal' \
    'note PASS scenarios/indicators.txt' 'note step 5 failed: expected out 02 02 02' \
    'note FAIL fail.txt:5: expected out'; do
    grep -qF -- "$note" trace.txt || { cat trace.txt >&2; fail "the trace has no '$note'"; }
done
echo "mixed run: verdicts, JUnit and trace checked"

# An invalid file: named with its line, and nothing runs.
run "$@" --simulate --run fail.txt --run invalid.txt
[ "$status" -eq 2 ] || fail "the invalid run ended with status $status"
grep -qxF 'invalid.txt:4: within takes milliseconds, 0 to 3600000' err.txt out.txt ||
    fail "no error line: $(cat err.txt out.txt)"
! grep -q '^\(PASS\|FAIL\) ' out.txt || fail "a file ran: $(cat out.txt)"
echo "invalid file: named, nothing run"
