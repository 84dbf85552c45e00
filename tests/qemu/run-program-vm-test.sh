#!/usr/bin/env bash
# The shipped program on the real kernel: boots Debian 12's kernel under QEMU with the program,
# the libraries it loads (Qt drawing off-screen, as on a machine with no display), busybox and
# the dongle model, and there runs, through the kernel's uhid, hid and hidraw (the whole call and
# the unplug in the middle of one run on a USB gadget instead: run-gadget-vm-test.sh):
#   - two dongles and two instances, each claiming its own, --list showing both held, and a
#     third instance taking the dongle of one that was ended;
#   - a soak: SOAK_CYCLES unplug/replug cycles against the running program, its open descriptors
#     and resident memory compared before and after, every replug re-announced in the trace.
#   run-program-vm-test.sh PROGRAM MODEL WORK_FOLDER SOAK_CYCLES
set -euo pipefail

program=$1
model=$2
work=$3
soak_cycles=$4
cache=${SONVIK_VM_CACHE:-$work/cache}
mkdir -p "$work"
. "$(dirname "$0")/vm-common.sh"
prepare_kernel "$cache"

new_root "$work"
for module in drivers/hid/hid.ko drivers/hid/uhid.ko drivers/hid/hid-generic.ko; do
    cp "$modules/$module" "$root/modules/"
done

copy_program "$root" "$program"
cp "$model" "$root/vm/sonvik_dongle_model"

cat > "$root/init" <<INIT
#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /tmp
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in hid uhid hid-generic; do insmod /modules/\$m.ko; done
export HOME=/tmp XDG_RUNTIME_DIR=/tmp LANG=C.UTF-8
SONVIK_MODEL_VERBOSE=1 /bin/sh /vm/steps.sh $soak_cycles ${SONVIK_VM_ONLY:-}
poweroff -f
INIT
chmod +x "$root/init"
cp "$(dirname "$0")/program-vm-steps.sh" "$root/vm/steps.sh"

log=$work/console.log
boot_machine "$root" "$log" 1536
for step in claims soak; do
    [ -z "${SONVIK_VM_ONLY:-}" ] || [ "$SONVIK_VM_ONLY" = "$step" ] || continue
    grep -q "SONVIK-VM-RESULT $step 0" "$log" || { echo "the step '$step' failed" >&2; exit 1; }
done
grep "SOAK" "$log" | tr -d "\r" || true
