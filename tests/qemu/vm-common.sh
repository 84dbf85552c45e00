# Shared by the machine's test scripts: Debian 12's own kernel and busybox, unpacked from their
# packages into the cache (never installed), and the machine booted on an initramfs.
#   . vm-common.sh; prepare_kernel CACHE; boot_machine INITRAMFS LOG MEMORY_MB

prepare_kernel() {
    local cache=$1
    mkdir -p "$cache"
    if ! command -v qemu-system-x86_64 >/dev/null; then
        echo "qemu-system-x86_64 is missing: install qemu-system-x86 (./scripts/test does)" >&2
        exit 1
    fi
    fetch() {
        local package=$1
        if ! compgen -G "$cache/${package}_*.deb" >/dev/null; then
            (cd "$cache" && apt-get download -q "$package" 2>&1 | grep -v 'unsandboxed' >&2 || true)
        fi
        compgen -G "$cache/${package}_*.deb" | head -n 1
    }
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
    kernel_deb=$(fetch "$kernel_package")
    busybox_deb=$(fetch busybox-static)
    unpacked=$cache/unpacked
    if [ ! -e "$unpacked/.$kernel_package" ]; then
        rm -rf "$unpacked" && mkdir -p "$unpacked"
        dpkg-deb -x "$kernel_deb" "$unpacked"
        dpkg-deb -x "$busybox_deb" "$unpacked"
        touch "$unpacked/.$kernel_package"
    fi
    modules=$(echo "$unpacked"/lib/modules/*/kernel)
    vmlinuz=$(echo "$unpacked"/boot/vmlinuz-*)
}

# Packs the folder into the initramfs and boots it under software emulation; the console goes to
# the log, and is shown without the kernel's own lines.
boot_machine() {
    local root=$1 log=$2 memory=$3
    (cd "$root" && find . | "$root/bin/busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$root.gz"
    local start
    start=$(date +%s)
    timeout 1500 qemu-system-x86_64 -accel tcg -m "$memory" -smp 1 -nographic -no-reboot \
        -kernel "$vmlinuz" -initrd "$root.gz" \
        -append "console=ttyS0 quiet panic=-1" </dev/null >"$log" 2>&1 || true
    tr -d '\r' <"$log" | grep -v -E '^\[ *[0-9]+\.[0-9]+\]' || true
    echo "(the machine ran for $(( $(date +%s) - start )) s)"
}
