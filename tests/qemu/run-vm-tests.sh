#!/usr/bin/env bash
# Boots Debian 12's own kernel under QEMU (software emulation) with a small initramfs: busybox,
# the HID modules and the static test program. The program runs twice: with the plain HID stack,
# and again after usbhid has been loaded with the dongle's output-report quirk, taken from the
# modprobe file the build generates for the package.
#   run-vm-tests.sh TEST_PROGRAM WORK_FOLDER USBHID_CONF
set -euo pipefail

test_program=$1
work=$2
usbhid_conf=$3
cache=${SONVIK_VM_CACHE:-$work/cache}
mkdir -p "$work" "$cache"

. "$(dirname "$0")/vm-common.sh"
prepare_kernel "$cache"

root=$work/initramfs
rm -rf "$root" && mkdir -p "$root/bin" "$root/modules"
cp "$unpacked/bin/busybox" "$root/bin/busybox"
cp "$test_program" "$root/sonvik_vm_tests"
cp "$usbhid_conf" "$root/usbhid.conf"
for module in drivers/hid/hid.ko drivers/hid/uhid.ko drivers/hid/hid-generic.ko \
              drivers/usb/common/usb-common.ko drivers/usb/core/usbcore.ko \
              drivers/hid/usbhid/usbhid.ko; do
    cp "$modules/$module" "$root/modules/"
done
cat > "$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in hid uhid hid-generic; do insmod /modules/$m.ko; done
/sonvik_vm_tests --gtest_filter=-*Quirk*
echo "SONVIK-VM-RESULT plain $?"
for m in usb-common usbcore; do insmod /modules/$m.ko; done
usbhid_options=$(sed -n 's/^options usbhid //p' /usbhid.conf)
echo "usbhid options from the package's file: $usbhid_options"
insmod /modules/usbhid.ko $usbhid_options
/sonvik_vm_tests --gtest_filter=*Quirk*
echo "SONVIK-VM-RESULT quirk $?"
poweroff -f
INIT
chmod +x "$root/init"
log=$work/console.log
boot_machine "$root" "$log" 512
grep -q 'SONVIK-VM-RESULT plain 0' "$log" && grep -q 'SONVIK-VM-RESULT quirk 0' "$log"
