# The steps run inside the machine (busybox sh), each ending with one line
# "SONVIK-VM-RESULT STEP STATUS".
export QT_QPA_PLATFORM=offscreen

. /vm/common.sh

# usbhid loaded again with these options, and the gadget plugged in again for it.
rebind_usbhid() {
    echo "" >$g/UDC
    rmmod usbhid
    insmod /modules/usbhid.ko $1 || return 1
    echo "$udc" >$g/UDC
    wait_for_path /dev/hidraw0
    sleep 0.5
}

# The dongle as a USB gadget on the dummy controller.
step_gadget() {
    mount -t configfs none /sys/kernel/config || return 1
    ls /sys/class/udc >/tmp/udc.txt
    read -r udc </tmp/udc.txt
    make_gadget dongle "GADGET 1" "$udc" || return 1
    wait_for_path /dev/hidg0 && wait_for_path /dev/hidraw0 || return 1
    ls -l /dev/hidraw* /dev/hidg*
}

# --list names the dongle by what the USB device gives: the serial number, quoted for its blank,
# and the bus-port location.
step_list() {
    sonvik --list >/tmp/list.txt 2>&1
    cat /tmp/list.txt
    grep -qx '/dev/hidraw0 0a12:1004 "Sonvik Model Dongle" serial "GADGET 1" location 1-1 free' /tmp/list.txt
}

# A whole call through usbhid, with the model on the gadget's side: the synchronisation arrives
# there as output reports, the unit's answer and hang-up come back as input reports.
step_call() {
    /vm/sonvik_gadget_model /dev/hidg0 >/tmp/model.log 2>&1 &
    model=$!
    sonvik --device "GADGET 1" --trace /tmp/call.trace --run /vm/call_answered_then_hung_up.txt \
        2>/tmp/err.log
    status=$?
    kill $model
    grep -E '^[0-9.]+ note (dongle found|step|PASS|FAIL)' /tmp/call.trace
    [ $status -eq 0 ] || { cat /tmp/err.log; head -n 40 /tmp/model.log; head -n 60 /tmp/call.trace; }
    all_received /tmp/call.trace /tmp/model.log || status=1
    all_read /tmp/call.trace /tmp/model.log || status=1
    grep -q 'note dongle found: /dev/hidraw0 0a12:1004 "Sonvik Model Dongle" serial "GADGET 1" location 1-1' \
        /tmp/call.trace || status=1
    return $status
}

# Unplugged in the middle of a call and plugged in again: found again, the call re-announced.
step_unplug() {
    /vm/sonvik_gadget_model /dev/hidg0 unplug $g/UDC "$udc" >/tmp/model6.log 2>&1 &
    model=$!
    sonvik --device "GADGET 1" --trace /tmp/unplug.trace --run /vm/unplug_during_call.txt \
        2>/tmp/err6.log
    status=$?
    kill $model
    grep -E '^[0-9.]+ note (dongle|PASS|FAIL)' /tmp/unplug.trace
    [ $status -eq 0 ] || { cat /tmp/err6.log; head -n 40 /tmp/model6.log; }
    test $status -eq 0 && test "$(grep -c 'note dongle found' /tmp/unplug.trace)" -eq 2
}

# A session with the real dongle and the model as the unit, recorded through the console, then
# run again with the same dongle and unit: the unit's steps are its own, and each "expect in"
# waits for the model to do it again.
step_record() {
    /vm/sonvik_gadget_model /dev/hidg0 >/tmp/model7.log 2>&1 &
    model=$!
    rm -f /tmp/session.txt /tmp/in7
    mkfifo /tmp/in7
    sonvik --device "GADGET 1" --console --trace /tmp/record.trace --record /tmp/session.txt \
        </tmp/in7 >/dev/null 2>/tmp/err7.log &
    program=$!
    exec 3>/tmp/in7
    # The operator acts once the unit has answered the synchronisation (its audio state last), as
    # a person would; the recorder's handling of a step that comes first has its own test.
    for _ in $(seq 100); do grep -q ' in 02 02 01 ' /tmp/record.trace 2>/dev/null && break; sleep 0.2; done
    echo "press PlaceIncomingCall" >&3
    # The model answers, opens audio, asks for the call list and hangs up.
    for _ in $(seq 100); do grep -q 'in 02 01 01 ' /tmp/record.trace && break; sleep 0.2; done
    sleep 1
    echo "quit" >&3
    exec 3>&-
    wait $program
    status=$?
    cat /tmp/session.txt
    [ $status -eq 0 ] || { cat /tmp/err7.log; return 1; }
    grep -qx 'hf answer' /tmp/session.txt && grep -qx 'expect in 02 01 within 30000' /tmp/session.txt &&
        grep -qx 'hf hangup' /tmp/session.txt || return 1
    sonvik --device "GADGET 1" --trace /tmp/replay.trace --run /tmp/session.txt 2>/tmp/err8.log
    status=$?
    kill $model
    grep -E '^[0-9.]+ note (step [0-9]+ skipped|PASS|FAIL)' /tmp/replay.trace
    [ $status -eq 0 ] || cat /tmp/err8.log
    return $status
}

# --device by the USB location takes it as well.
step_device() {
    /vm/sonvik_gadget_model /dev/hidg0 >/tmp/model2.log 2>&1 &
    model=$!
    sonvik --device 1-1 --run /vm/call_answered_then_hung_up.txt 2>/tmp/err2.log
    status=$?
    kill $model
    [ $status -eq 0 ] || cat /tmp/err2.log
    return $status
}

# Unplugged and plugged in again (the gadget unbound from its controller and bound again): the
# program finds it again and synchronises it anew.
step_replug() {
    /vm/sonvik_gadget_model /dev/hidg0 >/tmp/model3.log 2>&1 &
    model=$!
    sonvik --device "GADGET 1" --trace /tmp/replug.trace 2>/dev/null &
    program=$!
    wait_for /tmp/replug.trace "note dongle found" || return 1
    echo "" >$g/UDC
    wait_for /tmp/replug.trace "note dongle given up" || return 1
    echo "$udc" >$g/UDC
    for _ in $(seq 600); do
        [ "$(grep -c 'note dongle found' /tmp/replug.trace)" -ge 2 ] && break
        sleep 0.1
    done
    kill -TERM $program
    wait $program
    kill $model
    grep 'note dongle' /tmp/replug.trace
    test "$(grep -c 'note dongle found' /tmp/replug.trace)" -eq 2 &&
        test "$(grep -c '^MODEL received 02 00 01 ' /tmp/model3.log)" -ge 1
}

# usbhid loaded again with the quirk line of the package's modprobe file: with an interrupt OUT
# endpoint, output reports now go as Set_Report requests on the control pipe, which this
# gadget's function stalls while it has that endpoint. So every send is refused, noted in the
# trace, and the model hears nothing: the quirk is for dongles that take Set_Report only.
step_quirk() {
    options=$(sed -n 's/^options usbhid //p' /vm/usbhid.conf)
    echo "usbhid options from the package's file: $options"
    rebind_usbhid "$options" || return 1
    /vm/sonvik_gadget_model /dev/hidg0 >/tmp/model4.log 2>&1 &
    model=$!
    sonvik --device "GADGET 1" --trace /tmp/quirk.trace 2>/dev/null &
    program=$!
    wait_for /tmp/quirk.trace "note the send failed" || { kill -TERM $program; kill $model; return 1; }
    sleep 1
    kill -TERM $program
    wait $program
    kill $model
    echo "sends refused: $(grep -c 'note the send failed' /tmp/quirk.trace)"
    ! grep -q '^MODEL received' /tmp/model4.log
}

# A gadget without an interrupt OUT endpoint takes output reports as Set_Report, quirk or none:
# the whole call passes both ways, every report received.
step_no_out_endpoint() {
    # A function's settings change only while no configuration holds it.
    echo "" >$g/UDC
    rm $g/configs/c.1/hid.usb0
    echo 1 >$g/functions/hid.usb0/no_out_endpoint || return 1
    ln -s $g/functions/hid.usb0 $g/configs/c.1/
    echo "$udc" >$g/UDC
    for options in "" "$(sed -n 's/^options usbhid //p' /vm/usbhid.conf)"; do
        rebind_usbhid "$options" || return 1
        rm -f /tmp/noout.trace  # a trace is appended to
        /vm/sonvik_gadget_model /dev/hidg0 >/tmp/model5.log 2>&1 &
        model=$!
        sonvik --device "GADGET 1" --trace /tmp/noout.trace --run /vm/call_answered_then_hung_up.txt \
            >/dev/null 2>&1
        status=$?
        kill $model
        echo "without an OUT endpoint, usbhid options '$options': status $status"
        [ $status -eq 0 ] || return 1
        all_received /tmp/noout.trace /tmp/model5.log || return 1
    done
}

# The bus as usbmon sees it, from the call to the end: written to the console for the test to
# keep and decode.
start_capture() {
    dumpcap -q -i usbmon1 -w /tmp/dongle-usb.pcapng >/tmp/dumpcap.log 2>&1 &
    capturer=$!
    wait_for_path /tmp/dongle-usb.pcapng
}

step_capture() {
    kill -INT $capturer
    wait $capturer
    cat /tmp/dumpcap.log
    echo "SONVIK-CAPTURE-BEGIN"
    base64 /tmp/dongle-usb.pcapng
    echo "SONVIK-CAPTURE-END"
}

for step in gadget list call unplug record device replug quirk no_out_endpoint capture; do
    [ "$step" = call ] && start_capture
    "step_$step"
    echo "SONVIK-VM-RESULT $step $?"
done
