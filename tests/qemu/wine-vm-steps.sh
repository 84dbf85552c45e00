# The steps of the Wine machine, run in the build machine's own files (a chroot over 9p), each
# ending with one line "SONVIK-VM-RESULT STEP STATUS"; the figures are lines "SONVIK-VM-TIME ...".
#   wine-vm-steps.sh WINDOWS_PROGRAM LINUX_PROGRAM GADGET_MODEL SCENARIO_FOLDER UDEV_FOLDER PREFIX
exe=$1
linux_program=$2
model=$3
scenarios=$4
udev=$5
export WINEPREFIX=$6 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= QT_QPA_PLATFORM=offscreen
export DISPLAY=:7

. "$(dirname "$0")/vm-steps-common.sh"

now() {
    date +%s.%N
}

# The wall-clock time at which the NTH line of the trace matching the pattern was written (its
# offset after the start note's time): TRACE PATTERN NTH.
trace_time() {
    start=$(sed -n 's/.* note start sonvik [^ ]* at \([^ ]*Z\) .*/\1/p' "$1")
    offset=$(grep -E "$2" "$1" | sed -n "${3}p" | cut -d ' ' -f 1)
    [ -n "$start" ] && [ -n "$offset" ] || return 1
    echo "$(date -d "$start" +%s.%N) $offset" | awk '{ printf "%.3f", $1 + $2 }'
}

seconds_between() {
    echo "$1 $2" | awk '{ printf "%.2f", $2 - $1 }'
}

# Waits for the trace to hold at least COUNT lines matching the pattern: TRACE PATTERN COUNT.
wait_for_count() {
    for _ in $(seq 600); do
        count=$(grep -cE "$2" "$1" 2>/dev/null)
        [ "${count:-0}" -ge "$3" ] && return 0
        sleep 0.1
    done
    echo "fewer than $3 lines '$2' in $1"
    return 1
}

# Debian's udevd, which Wine's HID bus hears devices come and go from.
step_udev() {
    ln -s "$udev/bin/udevadm" /tmp/systemd-udevd
    LD_LIBRARY_PATH=$udev/usr/lib/x86_64-linux-gnu/systemd SYSTEMD_IGNORE_CHROOT=1 \
        /tmp/systemd-udevd --daemon
}

udevadm_do() {
    LD_LIBRARY_PATH=$udev/usr/lib/x86_64-linux-gnu/systemd SYSTEMD_IGNORE_CHROOT=1 \
        "$udev/bin/udevadm" "$@"
}

step_gadget() {
    make_gadget dongle "GADGET 1" dummy_udc.0 || return 1
    g1=$g
    wait_for_path /dev/hidg0 && wait_for_path /dev/hidraw0 || return 1
    udevadm_do settle
}

# The program's start up to its first synchronisation, then three replugs, each up to the
# synchronisation that re-announces the dongle: PLATFORM COMMAND... The figures are printed.
measure() {
    platform=$1
    shift
    trace=/tmp/measure-$platform.trace
    "$model" /dev/hidg0 >/tmp/measure-$platform.log 2>&1 &
    model_pid=$!
    started=$(now)
    "$@" --device "GADGET 1" --trace "$trace" >/dev/null 2>&1 &
    program=$!
    wait_for_count "$trace" ' out 02 00 01 ' 1 || return 1
    echo "SONVIK-VM-TIME $platform launch-to-synchronisation $(seconds_between "$started" \
        "$(trace_time "$trace" ' out 02 00 01 ' 1)")"
    # The program's own part of it: from its start (its trace's 0.000) to the synchronisation.
    echo "SONVIK-VM-TIME $platform program-start-to-synchronisation $(grep -m 1 ' out 02 00 01 ' "$trace" |
        cut -d ' ' -f 1)"
    for replug in 1 2 3; do
        echo "" >"$g1/UDC"
        wait_for_count "$trace" 'note dongle given up' "$replug" || return 1
        plugged=$(now)
        echo dummy_udc.0 >"$g1/UDC"
        wait_for_count "$trace" ' out 02 00 01 ' $((replug + 1)) || return 1
        echo "SONVIK-VM-TIME $platform replug-to-synchronisation $(seconds_between "$plugged" \
            "$(trace_time "$trace" ' out 02 00 01 ' $((replug + 1)))")"
    done
    kill -TERM $program
    wait $program
    kill $model_pid
    grep 'note dongle' "$trace"
}

step_linux() {
    measure linux "$linux_program"
}

# An X server for the Windows program's window, and Wine's session (its server, its devices and
# a first program), started once: that first start is Wine's own and kept out of the figures.
step_wine_session() {
    Xvfb :7 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
    wait_for_path /tmp/.X11-unix/X7 || return 1
    wineserver -p
    started=$(now)
    wine "$exe" --list >/tmp/first.txt 2>/tmp/first.err
    status=$?
    echo "SONVIK-VM-TIME windows first-wine-start $(seconds_between "$started" "$(now)")"
    cat /tmp/first.txt
    [ $status -eq 0 ] || cat /tmp/first.err
    return $status
}

# --list finds the dongle through Wine's hid.dll and SetupAPI, with the USB serial number. Wine
# names a device by the kernel's HID name, the manufacturer and the product, and knows no
# location.
step_wine_list() {
    wine "$exe" --list | tr -d '\r' >/tmp/list.txt
    cat /tmp/list.txt
    grep -q '^"[^"]*gadget 1[^"]*" 0a12:1004 "Vexmor Sonvik Model Dongle" serial "GADGET 1" location - free$' \
        /tmp/list.txt
}

# The console against the model: found, synchronised, the unit's answer, call list request and
# hang-up read (none invented, none lost), the call list answered, and quit ends with the
# leaving report.
step_wine_console() {
    "$model" /dev/hidg0 >/tmp/console-model.log 2>&1 &
    model_pid=$!
    mkfifo /tmp/console.in
    wine "$exe" --device "GADGET 1" --console --trace /tmp/console.trace </tmp/console.in \
        >/tmp/console.out 2>&1 &
    program=$!
    exec 3>/tmp/console.in
    wait_for_count /tmp/console.trace ' out 02 06 02 ' 1 || return 1
    echo "press PlaceIncomingCall" >&3
    # The hang-up's No Call, after the synchronisation's.
    wait_for_count /tmp/console.trace ' out 02 02 00 ' 2 || return 1
    echo "quit" >&3
    exec 3>&-
    wait $program
    status=$?
    sleep 0.5
    kill $model_pid
    grep -E ' (in|out) ' /tmp/console.trace | cut -c 1-200
    [ $status -eq 0 ] || return 1
    all_received /tmp/console.trace /tmp/console-model.log || return 1
    all_read /tmp/console.trace /tmp/console-model.log || return 1
    grep -q ' out 02 09 00 01 01 00 ' /tmp/console.trace || return 1
    tail -n 1 /tmp/console-model.log | grep -q '^MODEL received 02 00 00 '
}

# The scenario files of the USB machine, run by sonvik.exe: a whole call, and an unplug in the
# middle of it with the call re-announced.
step_wine_scenarios() {
    "$model" /dev/hidg0 >/tmp/call-model.log 2>&1 &
    model_pid=$!
    wine "$exe" --device "GADGET 1" --trace /tmp/call.trace --run "$scenarios/call_answered_then_hung_up.txt"
    status=$?
    kill $model_pid
    [ $status -eq 0 ] || return 1
    all_received /tmp/call.trace /tmp/call-model.log || return 1
    all_read /tmp/call.trace /tmp/call-model.log || return 1
    # The panel shows Wine's name for the dongle, cut to the field's 25 characters.
    sed 's/^expect panel usb Sonvik Model Dongle /expect panel usb Vexmor Sonvik Model Dongl /' \
        "$scenarios/unplug_during_call.txt" >/tmp/unplug_during_call.txt
    "$model" /dev/hidg0 unplug "$g1/UDC" dummy_udc.0 >/tmp/unplug-model.log 2>&1 &
    model_pid=$!
    wine "$exe" --device "GADGET 1" --trace /tmp/unplug.trace --run /tmp/unplug_during_call.txt
    status=$?
    kill $model_pid
    grep 'note dongle' /tmp/unplug.trace
    [ $status -eq 0 ] && [ "$(grep -c 'note dongle found' /tmp/unplug.trace)" -eq 2 ]
}

step_wine_measure() {
    measure windows wine "$exe"
}

# Two dongles, two instances: each claims its own, and --list shows both held.
step_wine_two() {
    make_gadget second "GADGET 2" dummy_udc.1 || return 1
    wait_for_path /dev/hidg1 || return 1
    udevadm_do settle
    "$model" /dev/hidg0 >/tmp/two-model0.log 2>&1 &
    model0=$!
    "$model" /dev/hidg1 >/tmp/two-model1.log 2>&1 &
    model1=$!
    wine "$exe" --trace /tmp/first.trace >/dev/null 2>&1 &
    first=$!
    wait_for_count /tmp/first.trace ' out 02 00 01 ' 1 || return 1
    wine "$exe" --trace /tmp/second.trace >/dev/null 2>&1 &
    second=$!
    wait_for_count /tmp/second.trace ' out 02 00 01 ' 1 || return 1
    wine "$exe" --list | tr -d '\r' >/tmp/two.txt
    cat /tmp/two.txt
    grep -h 'note dongle found' /tmp/first.trace /tmp/second.trace
    first_serial=$(sed -n 's/.*note dongle found: .* serial \("GADGET [12]"\).*/\1/p' /tmp/first.trace)
    second_serial=$(sed -n 's/.*note dongle found: .* serial \("GADGET [12]"\).*/\1/p' /tmp/second.trace)
    kill -TERM $first $second
    kill $model0 $model1
    [ -n "$first_serial" ] && [ -n "$second_serial" ] && [ "$first_serial" != "$second_serial" ] &&
        [ "$(grep -c ' held$' /tmp/two.txt)" -eq 2 ] && [ "$(grep -c ' 0a12:1004 ' /tmp/two.txt)" -eq 2 ]
}

for step in udev gadget linux wine_session wine_list wine_console wine_scenarios wine_measure \
    wine_two; do
    "step_$step"
    echo "SONVIK-VM-RESULT $step $?"
done
wineserver -k
