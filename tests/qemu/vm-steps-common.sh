# Sourced by the steps that run inside the machines (busybox sh).

# Waits up to a minute for the file to hold the text.
wait_for() {
    for _ in $(seq 600); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "never seen in $1: $2"
    cat "$1"
    return 1
}

# Waits up to a minute for the path to exist.
wait_for_path() {
    for _ in $(seq 600); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    echo "never there: $1"
    return 1
}

# The dongle as a USB gadget on a dummy controller, its configfs folder in $g: NAME SERIAL UDC.
# Vendor 0x0A12, product 0x1004, the serial number given (USB string descriptors may hold
# blanks), one HID interface with the dongle's report descriptor (usage page 0xFFA0, usage 1,
# report ID 2, 18-byte input and output reports) and an interrupt OUT endpoint.
make_gadget() {
    g=/sys/kernel/config/usb_gadget/$1
    mkdir -p $g/strings/0x409 $g/configs/c.1/strings/0x409 $g/functions/hid.usb0 || return 1
    echo 0x0a12 >$g/idVendor
    echo 0x1004 >$g/idProduct
    echo "$2" >$g/strings/0x409/serialnumber
    echo "Sonvik Model Dongle" >$g/strings/0x409/product
    echo "Vexmor" >$g/strings/0x409/manufacturer
    echo "dongle" >$g/configs/c.1/strings/0x409/configuration
    echo 0 >$g/functions/hid.usb0/protocol
    echo 0 >$g/functions/hid.usb0/subclass
    echo 19 >$g/functions/hid.usb0/report_length
    printf '\006\240\377\011\001\241\001\205\002\011\001\025\000\046\377\000\165\010\225\022\201\002\011\001\221\002\300' \
        >$g/functions/hid.usb0/report_desc
    ln -s $g/functions/hid.usb0 $g/configs/c.1/
    echo "$3" >$g/UDC
}

# Every output report of the trace reached the model, in order: TRACE MODEL_LOG.
all_received() {
    same_reports out received "$1" "$2"
}

# Every input report the model sent was read, in order, and none was invented: TRACE MODEL_LOG.
all_read() {
    same_reports in sent "$1" "$2"
}

# The trace's reports of one direction against the model's lines of one kind:
# DIRECTION MODEL_WORD TRACE MODEL_LOG.
same_reports() {
    sed -n "s/^[0-9.]* $1 \([0-9a-f ]*\)  #.*/MODEL $2 \1/p" "$3" >/tmp/trace-reports.txt
    grep "^MODEL $2 " "$4" >/tmp/model-reports.txt
    cmp -s /tmp/trace-reports.txt /tmp/model-reports.txt && return 0
    echo "the trace and the model differ ($1):"
    diff /tmp/trace-reports.txt /tmp/model-reports.txt
    return 1
}

