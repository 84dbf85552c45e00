#!/usr/bin/env bash
# The dongle as a real USB device: boots Debian 12's kernel under QEMU with its dummy host and
# device controllers, makes a USB gadget with configfs that is a dongle (the IDs, a product name,
# a serial number with a blank in it, one HID interface with the dongle's report descriptor),
# and runs the shipped program against it through usbhid and hidraw, with a model of the
# dongle on the gadget's side (/dev/hidg0). See gadget-vm-steps.sh for the steps.
#   run-gadget-vm-test.sh PROGRAM GADGET_MODEL SCENARIO_FOLDER WORK_FOLDER USBHID_CONF DISSECTOR
set -euo pipefail

program=$1
model=$2
scenarios=$3
work=$4
usbhid_conf=$5
dissector=$6
cache=${SONVIK_VM_CACHE:-$work/cache}
mkdir -p "$work"
. "$(dirname "$0")/vm-common.sh"
prepare_kernel "$cache"

new_root "$work"
# In the order their dependencies need them.
gadget_modules="drivers/usb/common/usb-common drivers/usb/core/usbcore drivers/hid/hid
    drivers/hid/hid-generic drivers/hid/usbhid/usbhid fs/configfs/configfs
    drivers/usb/gadget/udc/udc-core drivers/usb/gadget/libcomposite
    drivers/usb/gadget/function/usb_f_hid drivers/usb/gadget/udc/dummy_hcd drivers/usb/mon/usbmon"
names=""
for module in $gadget_modules; do
    cp "$modules/$module.ko" "$root/modules/"
    names="$names $(basename "$module")"
done
copy_program "$root" "$program"
# Debian's dumpcap captures the bus with usbmon, for the capture this test keeps.
copy_with_libraries "$root" "$(command -v dumpcap)"
cp "$model" "$root/vm/sonvik_gadget_model"
cp "$scenarios"/*.txt "$root/vm/"
cp "$(dirname "$0")/gadget-vm-steps.sh" "$root/vm/steps.sh"
cp "$usbhid_conf" "$root/vm/usbhid.conf"

cat > "$root/init" <<INIT
#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in$names; do insmod /modules/\$m.ko || echo "SONVIK-VM-MODULE \$m failed"; done
export HOME=/tmp XDG_RUNTIME_DIR=/tmp LANG=C.UTF-8
/bin/sh /vm/steps.sh
poweroff -f
INIT
chmod +x "$root/init"

log=$work/console.log
boot_machine "$root" "$log" 1024
for step in gadget list call unplug record device replug quirk no_out_endpoint capture; do
    grep -q "SONVIK-VM-RESULT $step 0" "$log" || { echo "the step '$step' failed" >&2; exit 1; }
done

# The USB capture of those steps, kept for the dissector's tests, and checked with Debian's
# tshark: the dongle's input reports on the interrupt IN endpoint, output reports on the
# interrupt OUT endpoint, and as Set_Report requests on the control pipe.
capture=$work/dongle-usb.pcapng
tr -d '\r' <"$log" | sed -n '/^SONVIK-CAPTURE-BEGIN$/,/^SONVIK-CAPTURE-END$/p' | sed '1d;$d' |
    base64 -d >"$capture"
capinfos "$capture" | grep -E 'Number of packets|Capture duration'
count() {  # FILTER: how many packets of the capture it keeps
    tshark -r "$capture" -Y "$1" 2>/dev/null | wc -l
}
input=$(count 'usb.transfer_type == 0x01 && usb.endpoint_address.direction == 1 && usb.data_len == 19 && usbhid.data[0] == 02')
output=$(count 'usb.transfer_type == 0x01 && usb.endpoint_address.direction == 0 && usb.data_len == 19 && usbhid.data[0] == 02')
set_report=$(count 'usbhid.setup.bRequest == 0x09 && usbhid.setup.wValue == 0x0202 && usb.data_len == 19')
echo "capture: $input input reports, $output output reports on the interrupt OUT endpoint, $set_report Set_Report requests"
[ "$input" -gt 0 ] && [ "$output" -gt 0 ] && [ "$set_report" -gt 0 ] ||
    { echo "the capture lacks a kind of transfer" >&2; exit 1; }

# The project's dissector decodes the dongle's reports in the capture, in all three ways.
decoded() {  # FILTER: how many packets the dissector decodes among those the filter keeps
    tshark -X "lua_script:$dissector" -r "$capture" -Y "sonvik && ($1)" 2>/dev/null | wc -l
}
input=$(decoded 'usb.endpoint_address.direction == 1 && sonvik.direction == "dongle to host"')
output=$(decoded 'usb.transfer_type == 0x01 && usb.endpoint_address.direction == 0 && sonvik.direction == "host to dongle"')
set_report=$(decoded 'usb.transfer_type == 0x02 && sonvik.direction == "host to dongle"')
echo "decoded by the dissector: $input input reports, $output on the interrupt OUT endpoint, $set_report Set_Report"
[ "$input" -gt 0 ] && [ "$output" -gt 0 ] && [ "$set_report" -gt 0 ] ||
    { echo "the dissector missed a kind of transfer" >&2; exit 1; }
tshark -X "lua_script:$dissector" -r "$capture" -Y sonvik 2>/dev/null | sed -n 1,12p  # reads all: no SIGPIPE
