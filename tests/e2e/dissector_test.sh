#!/usr/bin/env bash
# The pcapng trace and the Wireshark dissector, through the real program and Debian's tshark:
# the scenario library run with a text trace and a pcapng trace side by side; every packet's
# Info column (by the dissector) is the text trace's meaning, its comment the same, its
# direction right and its time absolute; malformed reports are flagged, never a Lua error; a
# run killed with SIGKILL leaves a file that tshark reads to its last packet.
# With SONVIK_OTHER_PROGRAM set (sonvik.exe's run names the Linux program), the same run of the
# other program must give the same packets, up to their times.
#   dissector_test.sh SOURCE_FOLDER WORK_FOLDER DISSECTOR PROGRAM [ARGS...]
set -euo pipefail
. "$(dirname "$0")/run_helpers.sh"

source=$1
work=$2
dissector=$3
shift 3
rm -rf "$work" && mkdir -p "$work" && cd "$work"

shark() {  # tshark with the dissector, quiet about running as root
    tshark -X "lua_script:$dissector" "$@" 2>shark.err
    ! grep -i 'lua' shark.err || fail "tshark said: $(cat shark.err)"
}

# The library, both traces at once.
files=()
for file in "$source"/scenarios/*.txt; do
    files+=(--run "$file")
done
started=$(date +%s)
run "$@" --simulate --trace lib.trace --trace lib.pcapng "${files[@]}"
[ "$status" -eq 0 ] || { cat out.txt err.txt >&2; fail "the library run failed"; }
capinfos lib.pcapng >capinfos.txt 2>&1 || { cat capinfos.txt >&2; fail "capinfos found an error"; }
grep -q 'Capture application: sonvik ' capinfos.txt || fail "no application in the section header"
grep -q 'Name = dongle 0a12:1004 (simulated)$' capinfos.txt || fail "the interface names no dongle"

# What the text trace says of each line (without Windows' line ends), and what the dissector
# says of each packet.
tr -d '\r' <lib.trace >lib.txt && mv lib.txt lib.trace
sed -e 's/^[0-9.]* \(in\|out\) [0-9a-f ]*  # \(.*\)$/\2/' -e 's/^[0-9.]* note /note /' lib.trace \
    >expected.txt
shark -r lib.pcapng -T fields -e _ws.col.Info >info.txt
shark -r lib.pcapng -V >tree.txt
! grep -i 'lua error' tree.txt || fail "a Lua error in the library's trace"
[ "$(wc -l <expected.txt)" -gt 100 ] || fail "too short a run: $(wc -l <expected.txt) lines"
diff expected.txt info.txt >info.diff || { head -n 20 info.diff >&2; fail "Info differs from the text trace"; }
echo "Info: $(wc -l <info.txt) packets as the text trace says them"

# The comment is the meaning (a note's text), for a Wireshark without the dissector.
sed 's/^note //' expected.txt >comments.txt
tshark -r lib.pcapng -T fields -e frame.comment 2>/dev/null >comment.txt
diff comments.txt comment.txt >/dev/null || fail "comments differ from the meanings"
# Directions: inbound for each "in" line, outbound for each "out" line, none for notes.
tshark -r lib.pcapng -T fields -e frame.packet_flags_direction 2>/dev/null >directions.txt
for pair in "in 0x00000001" "out 0x00000002" "note "; do
    read -r kind flags <<<"$pair"
    want=$(grep -c "^[0-9.]* $kind " lib.trace)
    have=$(grep -c "^$flags\$" directions.txt || true)
    [ "$want" -eq "$have" ] || fail "$kind: $want lines, $have packets with direction '$flags'"
done
# Who sent each report, in the Source and Destination columns.
shark -r lib.pcapng -T fields -e _ws.col.Source -e _ws.col.Destination >ends.txt
paste -d ' ' directions.txt ends.txt | sort | uniq -c | awk '{ print $2, $3, $4 }' >ends.seen
printf '%s\n' '0x00000001 dongle host' '0x00000002 host dongle' >ends.expected
grep -v '^ *$' ends.seen | diff ends.expected - >&2 || fail "the Source and Destination columns"
# Times are wall-clock: the first packet within a minute of the run's start.
first=$(tshark -r lib.pcapng -c 1 -T fields -e frame.time_epoch 2>/dev/null)
awk -v f="$first" -v s="$started" 'BEGIN { exit !(f >= s - 1 && f <= s + 60) }' ||
    fail "the first packet's time $first is not the run's ($started)"
# The fields are filterable.
[ "$(shark -r lib.pcapng -Y 'sonvik.call_state == 3' | wc -l)" -gt 0 ] || fail "no sonvik.call_state"
[ "$(shark -r lib.pcapng -Y 'sonvik.hf_request == 5' | wc -l)" -gt 0 ] || fail "no sonvik.hf_request"
[ "$(shark -r lib.pcapng -Y 'sonvik.call_list.status == 4' | wc -l)" -gt 0 ] || fail "no call list status"
[ "$(shark -r lib.pcapng -Y 'sonvik.operator' | wc -l)" -gt 0 ] || fail "no sonvik.operator"
echo "comments, directions, times and fields: as the text trace"

if [ -n "${SONVIK_OTHER_PROGRAM:-}" ]; then
    # Run as this one was, from a folder of its own, so that the start notes name the same files.
    mkdir -p other-run
    (cd other-run && "$SONVIK_OTHER_PROGRAM" --simulate --trace lib.trace --trace lib.pcapng \
        "${files[@]}" >/dev/null 2>&1) || fail "the other program's library run failed"
    # Each packet's length, direction and comment, the start's time masked. The reports keep
    # their order, and so do the notes; a step's note and the report it caused come from two
    # threads, so their order between the two may differ from run to run.
    packets() {  # FILE KIND: reports or notes
        tshark -r "$1" -T fields -e frame.len -e frame.packet_flags_direction -e frame.comment \
            2>/dev/null | sed -E 's/ at [0-9T:.-]+Z / at TIME /' |
            if [ "$2" = reports ]; then grep -P '^\d+\t0x'; else grep -vP '^\d+\t0x'; fi
    }
    for kind in reports notes; do
        diff <(packets lib.pcapng "$kind") <(packets other-run/lib.pcapng "$kind") >other.diff ||
            { head -n 10 other.diff >&2; fail "the two programs' pcapng traces differ in their $kind"; }
    done
    echo "the other program: the same packets, up to their times"
fi

# The text trace converted: the same packets as the program's own pcapng trace, times to the
# millisecond; a file that is no trace converts to nothing.
run "$@" --convert lib.trace converted.pcapng
[ "$status" -eq 0 ] || { cat err.txt >&2; fail "--convert failed"; }
grep -qx "converted.pcapng: $(wc -l <expected.txt) packets" out.txt || fail "--convert said: $(cat out.txt)"
shark -r converted.pcapng -T fields -e _ws.col.Info >converted.txt
diff expected.txt converted.txt >/dev/null || fail "the converted trace's Info differs"
diff <(tshark -r lib.pcapng -T fields -e frame.packet_flags_direction 2>/dev/null) \
    <(tshark -r converted.pcapng -T fields -e frame.packet_flags_direction 2>/dev/null) >/dev/null ||
    fail "the converted trace's directions differ"
a=$(tshark -r lib.pcapng -c 4 -T fields -e frame.time_epoch 2>/dev/null | tail -n 1)
b=$(tshark -r converted.pcapng -c 4 -T fields -e frame.time_epoch 2>/dev/null | tail -n 1)
awk -v a="$a" -v b="$b" 'BEGIN { d = a - b; exit !(d > -0.002 && d < 0.002) }' ||
    fail "converted times differ: $a against $b"
run "$@" --convert "$source/README.md" readme.pcapng
[ "$status" -eq 2 ] && [ ! -e readme.pcapng ] || fail "a README converted: status $status"
grep -q 'README.md:1: not a trace line: # Sonvik$' err.txt || fail "no reason: $(cat err.txt)"
echo "--convert: the text trace as the same packets"

# One trace per scenario file, each with that file's run alone, named in its JUnit result; two
# files of one name get two names.
mkdir -p other && cp "$source/scenarios/indicators.txt" other/call_list.txt
run "$@" --simulate --trace-dir per-file --junit per-file.xml --run "$source/scenarios/call_list.txt" \
    --run other/call_list.txt
[ "$status" -eq 0 ] || { cat out.txt err.txt >&2; fail "the run with --trace-dir failed"; }
for stem in call_list call_list-2; do
    tr -d '\r' <"per-file/$stem.trace" >"$stem.txt"
    [ "$(grep -c ' note scenario ' "$stem.txt")" -eq 1 ] || fail "$stem.trace holds more than its file"
    head -n 1 "$stem.txt" | grep -q ' note start sonvik .* at .*Z --run ' || fail "$stem.trace has no start note"
    [ "$(shark -r "per-file/$stem.pcapng" | wc -l)" -eq "$(wc -l <"$stem.txt")" ] ||
        fail "$stem.pcapng and $stem.trace differ"
done
python3 - <<'PY' || fail "the JUnit file does not name each file's traces"
import os, re, xml.etree.ElementTree as ET
cases = ET.parse("per-file.xml").getroot().iter("testcase")
for case, stem in zip(cases, ["call_list", "call_list-2"]):
    paths = re.findall(r"\[\[ATTACHMENT\|(.*?)\]\]", case.find("system-out").text)
    assert [os.path.basename(p.replace("\\", "/")) for p in paths] == [stem + ".trace", stem + ".pcapng"], paths
PY
echo "--trace-dir: a trace per file, attached to its result"

# Malformed packets, written as the program writes its trace: flagged, never a Lua error.
python3 - <<'PY'
import struct

def block(kind, body):
    body += b"\0" * (-len(body) % 4)
    return struct.pack("<II", kind, len(body) + 12) + body + struct.pack("<I", len(body) + 12)

def option(code, value):
    return struct.pack("<HH", code, len(value)) + value + b"\0" * (-len(value) % 4)

def packet(payload, direction):
    data = struct.pack(">HH", 12, 8) + b"sonvik\0\0" + struct.pack(">HH", 0, 0) + payload
    body = struct.pack("<IIIII", 0, 0, 0, len(data), len(data)) + data
    body += b"\0" * (-len(body) % 4)
    body += option(2, struct.pack("<I", direction)) + b"\0\0\0\0"
    return block(6, body)

report = lambda *b: bytes(b) + bytes(19 - len(b))
out = block(0x0A0D0D0A, struct.pack("<IHHq", 0x1A2B3C4D, 1, 0, -1) + b"\0\0\0\0")
out += block(1, struct.pack("<HHI", 252, 0, 0) + b"\0\0\0\0")
for payload, direction in [
    (b"\x02\x00", 2),                       # short
    (b"", 1),                               # empty
    (report(3, 1, 0), 1),                   # report ID 3
    (report(2, 42, 0), 2),                  # no such host command
    (report(2, 9, 0), 1),                   # no such dongle event
    (report(2, 2, 9), 2),                   # no such call state
    (report(2, 2, 1, 0x81, 255), 2),        # a number longer than the report
    (report(2, 6, 0, 255), 2),              # an operator longer than the report
    (report(2, 1, 3, 255, 0x2D, 0x39), 1),  # a memory location's count past the report
    (bytes(range(19)) * 3, 2),              # too long
]:
    out += packet(payload, direction)
open("malformed.pcapng", "wb").write(out)
PY
shark -r malformed.pcapng -V >malformed.txt
! grep -i 'lua error' malformed.txt || fail "a Lua error on a malformed report"
[ "$(shark -r malformed.pcapng -Y 'sonvik.malformed' | wc -l)" -eq 4 ] || fail "not 4 malformed reports"
[ "$(shark -r malformed.pcapng -Y 'sonvik.undefined' | wc -l)" -eq 3 ] || fail "not 3 undefined codes"
echo "malformed reports: flagged, no Lua error"

# A usbmon capture that missed the device descriptors (begun after the devices were plugged in):
# the dongle's input report, its output report on the interrupt OUT endpoint and as Set_Report
# are found by their shape; a keyboard's and a mouse's reports, though they begin with 2, are not.
python3 - <<'PY'
import struct

def usbmon(urb, kind, transfer, endpoint, device, data, setup=None):
    header = struct.pack("<QBBBBHbb", urb, ord(kind), transfer, endpoint, device, 1,
                         0 if setup else ord("-"), 0)
    header += struct.pack("<qiiII", 1_800_000_000 + urb, 0, 0 if kind == "C" else -115, len(data),
                          len(data))
    header += (setup or bytes(8)) + struct.pack("<iiII", 8 if transfer == 1 else 0, 0, 0, 0)
    record = header + data
    return struct.pack("<IIII", 1_800_000_000 + urb, 0, len(record), len(record)) + record

report = lambda *b: bytes(b) + bytes(19 - len(b))
capture = struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 220)  # pcap, usbmon (220)
capture += usbmon(1, "C", 1, 0x81, 3, bytes([2, 0, 4, 0, 0, 0, 0, 0]))  # keyboard: Shift+A
capture += usbmon(2, "C", 1, 0x81, 4, bytes([2, 5, 0xFD, 0]))  # mouse: right button, moving
capture += usbmon(3, "C", 1, 0x81, 5, report(2, 1, 0))  # the dongle: HfAnswer
capture += usbmon(4, "S", 1, 0x02, 5, report(2, 2, 3))  # the host, interrupt OUT: ActiveCall
capture += usbmon(5, "S", 2, 0x00, 5, report(2, 2, 1, 0x81, 5, 0x22, 0x31, 0x32, 0x33, 0x22),
                  setup=bytes([0x21, 0x09, 0x02, 0x02, 0, 0, 19, 0]))  # as Set_Report
capture += usbmon(6, "S", 2, 0x00, 5, bytes([2, 0, 0]),
                  setup=bytes([0x21, 0x09, 0x02, 0x02, 0, 0, 3, 0]))  # not 19 bytes
open("no-descriptors.pcap", "wb").write(capture)
PY
shark -r no-descriptors.pcap -Y sonvik -T fields -e frame.number -e sonvik.direction -e _ws.col.Info \
    >no-descriptors.txt
printf '%s\n' $'3\tdongle to host\tHandsFreeRequest HfAnswer' $'4\thost to dongle\tCallStatus ActiveCall' \
    $'5\thost to dongle\tCallStatus IncomingCall "123"' >no-descriptors.expected
diff no-descriptors.expected no-descriptors.txt >&2 || fail "the capture without descriptors was misread"
echo "a USB capture without descriptors: the dongle's three kinds of report found, the keyboard's and mouse's left"

# Killed in the middle of a run: every packet written is whole.
"$@" --simulate --trace killed.pcapng --run "$source/tests/scenario/waits_long.txt" >/dev/null 2>&1 &
pid=$!
sleep 1.5
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
capinfos killed.pcapng >/dev/null 2>&1 || fail "capinfos cannot read the killed run's trace"
[ "$(shark -r killed.pcapng | wc -l)" -gt 3 ] || fail "the killed run's trace is empty"
echo "killed run: the pcapng trace reads to its last packet"
