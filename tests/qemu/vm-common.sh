# Shared by the machine's test scripts: Debian 12's own kernel and busybox, unpacked from their
# packages into the cache (never installed), and the machine booted on an initramfs, with KVM
# where it works and under software emulation otherwise (SONVIK_VM_ACCEL=kvm or tcg decides).
#   . vm-common.sh; prepare_kernel CACHE; boot_machine INITRAMFS LOG MEMORY_MB

machine_args=()

prepare_kernel() {
    local cache=$1
    mkdir -p "$cache"
    if ! command -v qemu-system-x86_64 >/dev/null; then
        echo "qemu-system-x86_64 is missing: install qemu-system-x86 (./scripts/test does)" >&2
        exit 1
    fi
    kernel_for_meta() {
        apt-cache depends linux-image-amd64 2>/dev/null |
            sed -n 's/ *Depends: \(linux-image-[0-9].*\)/\1/p' | head -n 1
    }
    local kernel_package
    kernel_package=$(kernel_for_meta)
    if [ -z "$kernel_package" ] && [ "$(id -u)" -eq 0 ]; then
        apt-get update -q >&2 && kernel_package=$(kernel_for_meta)
    fi
    if [ -z "$kernel_package" ]; then
        echo "cannot tell which kernel linux-image-amd64 stands for (run apt-get update)" >&2
        exit 1
    fi
    local kernel_deb busybox_deb
    kernel_deb=$(fetch_package "$cache" "$kernel_package")
    busybox_deb=$(fetch_package "$cache" busybox-static)
    unpacked=$cache/unpacked
    if [ ! -e "$unpacked/.$kernel_package" ]; then
        rm -rf "$unpacked" && mkdir -p "$unpacked"
        dpkg-deb -x "$kernel_deb" "$unpacked"
        dpkg-deb -x "$busybox_deb" "$unpacked"
        touch "$unpacked/.$kernel_package"
    fi
    modules=$(echo "$unpacked"/lib/modules/*/kernel)
    vmlinuz=$(echo "$unpacked"/boot/vmlinuz-*)
    choose_accelerator "$cache"
}

# A Debian 12 package's file in the cache, downloaded once: CACHE PACKAGE.
fetch_package() {
    local cache=$1 package=$2
    if ! compgen -G "$cache/${package}_*.deb" >/dev/null; then
        (cd "$cache" && apt-get download -q "$package" 2>&1 | grep -v 'unsandboxed' >&2 || true)
    fi
    compgen -G "$cache/${package}_*.deb" | head -n 1
}

pack_initramfs() {
    local root=$1
    (cd "$root" && find . | "$root/bin/busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$root.gz"
}

# KVM when a machine boots with it. A /dev/kvm that opens may still never run a guest (seen in
# nested machines, where the guest stops after the firmware), so a machine that only says it
# is up is booted with it first, for a few seconds.
choose_accelerator() {
    local cache=$1
    accel=${SONVIK_VM_ACCEL:-}
    if [ -n "$accel" ]; then
        return
    fi
    accel=tcg
    if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
        local probe=$cache/kvm-probe
        rm -rf "$probe" && mkdir -p "$probe/bin"
        cp "$unpacked/bin/busybox" "$probe/bin/"
        printf '#!/bin/busybox sh\n/bin/busybox echo sonvik-machine-up\n/bin/busybox poweroff -f\n' \
            >"$probe/init"
        chmod +x "$probe/init"
        pack_initramfs "$probe"
        timeout 20 qemu-system-x86_64 -accel kvm -cpu host -m 256 -smp 1 -nographic \
            -no-reboot -kernel "$vmlinuz" -initrd "$probe.gz" \
            -append "console=ttyS0 quiet panic=-1" </dev/null >"$probe.log" 2>&1 || true
        if grep -q sonvik-machine-up "$probe.log"; then
            accel=kvm
        fi
    fi
}

# Packs the folder into the initramfs and boots it; the console goes to the log, and is shown
# without the kernel's own lines. QEMU's further arguments, if any, are in machine_args.
boot_machine() {
    local root=$1 log=$2 memory=$3
    pack_initramfs "$root"
    local start cpu=()
    start=$(date +%s)
    if [ "$accel" = kvm ]; then
        cpu=(-cpu host)
    fi
    timeout 1500 qemu-system-x86_64 -accel "$accel" "${cpu[@]}" -m "$memory" -smp 1 -nographic -no-reboot \
        -kernel "$vmlinuz" -initrd "$root.gz" "${machine_args[@]}" \
        -append "console=ttyS0 quiet panic=-1" </dev/null >"$log" 2>&1 || true
    tr -d '\r' <"$log" | grep -v -E '^\[ *[0-9]+\.[0-9]+\]' || true
    echo "(the machine ran for $(( $(date +%s) - start )) s, under $accel)"
}

# A file and every library it loads, at their own paths under the root.
copy_with_libraries() {
    local root=$1 file=$2
    mkdir -p "$root$(dirname "$file")"
    cp -L "$file" "$root$file"
    ldd "$file" | sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p; s/^\t\(\/[^ ]*\) .*/\1/p' | while read -r lib; do
        if [ ! -e "$root$lib" ]; then
            mkdir -p "$root$(dirname "$lib")"
            cp -L "$lib" "$root$lib"
        fi
    done
}

# The shipped program as /bin/sonvik, with its libraries, Qt's off-screen platform and fonts.
copy_program() {
    local root=$1 program=$2
    copy_with_libraries "$root" "$(realpath "$program")"
    local plugin_dir
    plugin_dir=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqoffscreen.so' | head -n 1)")
    copy_with_libraries "$root" "$plugin_dir/libqoffscreen.so"
    mkdir -p "$root/usr/share/fonts" && cp -r /usr/share/fonts/truetype "$root/usr/share/fonts/" 2>/dev/null || true
    ln -s "$(realpath "$program")" "$root/bin/sonvik"
}

# A new initramfs folder in $root under the work folder: busybox, and the waits the steps share.
new_root() {
    local work=$1
    root=$work/initramfs
    rm -rf "$root" && mkdir -p "$root/bin" "$root/modules" "$root/vm"
    cp "$unpacked/bin/busybox" "$root/bin/busybox"
    cp "$(dirname "${BASH_SOURCE[0]}")/vm-steps-common.sh" "$root/vm/common.sh"
}
