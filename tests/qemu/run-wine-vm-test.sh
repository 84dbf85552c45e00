#!/usr/bin/env bash
# sonvik.exe on Wine's own HID stack: Debian 12's kernel boots under QEMU with the dongle as a
# USB gadget (as in run-gadget-vm-test.sh), then runs the build machine's own files, shared
# read-only over 9p, as its root. There Debian's udevd tells Wine's winebus of the dongle, and
# sonvik.exe meets it through hidclass, hid.dll and SetupAPI, as on Windows: listed, a console
# session, the scenario files, replugs, and two instances with two dongles. The Linux program's
# start and replug times are measured in the same machine, beside the Windows program's.
# See wine-vm-steps.sh for the steps.
#   run-wine-vm-test.sh WINDOWS_PROGRAM LINUX_PROGRAM GADGET_MODEL SCENARIO_FOLDER WORK_FOLDER
set -euo pipefail

exe=$(realpath "$1")
linux_program=$(realpath "$2")
model=$(realpath "$3")
scenarios=$(realpath "$4")
mkdir -p "$5"
work=$(realpath "$5")
cache=${SONVIK_VM_CACHE:-$work/cache}
here=$(realpath "$(dirname "$0")")
. "$here/vm-common.sh"
prepare_kernel "$cache"
cache=$(realpath "$cache")

# Debian's udevd, with the systemd library it was built with: unpacked, never installed.
udev=$cache/udev
if [ ! -e "$udev/.unpacked" ]; then
    rm -rf "$udev" && mkdir -p "$udev"
    for package in udev libsystemd-shared; do
        dpkg-deb -x "$(fetch_package "$cache" "$package")" "$udev"
    done
    touch "$udev/.unpacked"
fi

# The prefix is made here, in seconds, rather than in the machine, in minutes. Wine 8.0 starts
# its udev bus only when its SDL bus is turned off: that bus counts as started even when SDL
# cannot be loaded. No window manager: windows are left unmanaged.
prefix=$work/prefix
rm -rf "$prefix"
(
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    unset DISPLAY
    wineboot --init 2>/dev/null
    wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' /t REG_DWORD \
        /d 0 /f >/dev/null
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
    wineserver --wait
)

new_root "$work"
# In the order their dependencies need them: the gadget's, then 9p over virtio.
machine_modules="drivers/usb/common/usb-common drivers/usb/core/usbcore drivers/hid/hid
    drivers/hid/hid-generic drivers/hid/usbhid/usbhid fs/configfs/configfs
    drivers/usb/gadget/udc/udc-core drivers/usb/gadget/libcomposite
    drivers/usb/gadget/function/usb_f_hid drivers/usb/gadget/udc/dummy_hcd
    drivers/virtio/virtio_ring drivers/virtio/virtio drivers/virtio/virtio_pci_legacy_dev
    drivers/virtio/virtio_pci_modern_dev drivers/virtio/virtio_pci fs/netfs/netfs
    fs/fscache/fscache net/9p/9pnet net/9p/9pnet_virtio fs/9p/9p"
names=""
for module in $machine_modules; do
    cp "$modules/$module.ko" "$root/modules/"
    names="$names $(basename "$module")"
done

# Two dummy controllers, for two dongles. The build machine's root is the machine's, read-only,
# with the machine's own /proc, /sys, /dev, /tmp and /run over it; the folders the test reads are
# bound in again (the build may lie under /tmp), and the work folder is writable.
folders="$(dirname "$exe") $(dirname "$linux_program") $(dirname "$model") $scenarios $here $udev"
cat >"$root/init" <<INIT
#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /build-machine /host
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in$names; do
    arguments=""
    [ \$m = dummy_hcd ] && arguments="num=2"
    insmod /modules/\$m.ko \$arguments || echo "SONVIK-VM-MODULE \$m failed"
done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 host /build-machine
mount --bind /build-machine /host
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t configfs none /host/sys/kernel/config
mount -t devtmpfs devtmpfs /host/dev
mkdir -p /host/dev/shm
mount -t tmpfs tmpfs /host/dev/shm
mount -t tmpfs tmpfs /host/tmp
mount -t tmpfs tmpfs /host/run
for folder in $folders; do
    mkdir -p "/host\$folder" && mount --bind "/build-machine\$folder" "/host\$folder"
done
mkdir -p "/host$work"
mount -t 9p -o trans=virtio,version=9p2000.L,cache=mmap,msize=512000 work "/host$work"
chroot /host /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp LANG=C.UTF-8 \
    /bin/sh "$here/wine-vm-steps.sh" "$exe" "$linux_program" "$model" "$scenarios" "$udev" "$prefix"
poweroff -f
INIT
chmod +x "$root/init"

machine_args=(
    -virtfs "local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap"
    -virtfs "local,path=$work,mount_tag=work,security_model=none,multidevs=remap"
)
log=$work/console.log
boot_machine "$root" "$log" 2048
for step in udev gadget linux wine_session wine_list wine_console wine_scenarios wine_measure \
    wine_two; do
    grep -q "SONVIK-VM-RESULT $step 0" "$log" || { echo "the step '$step' failed" >&2; exit 1; }
done
echo "figures, in seconds:"
tr -d '\r' <"$log" | sed -n 's/^SONVIK-VM-TIME //p'
