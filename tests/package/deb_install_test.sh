#!/usr/bin/env bash
# The .deb as a user gets it: installed with apt into a fresh Debian 12 root (debootstrap, kept in
# build-debootstrap/ between runs), where the installed program answers --version with the
# project's version, runs a scenario of the installed library with --simulate (no display: it
# draws off-screen), and the installed udev rule and usbhid quirk name the IDs the installed
# program looks for (the configured defaults, as its --help gives them).
#   deb_install_test.sh DEB VERSION
set -euo pipefail
cd "$(dirname "$0")/../.."

deb=$1
version=$2
base=build-debootstrap/bookworm
root=build-debootstrap/root
mirror=$(sed -nE 's/^URIs: *(http[^ ]*debian)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}

fail() {
    echo "$*" >&2
    exit 1
}

# The quirk reaches the initramfs, from which usbhid is loaded at boot: the package asks for it
# to be rebuilt.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers 2>/dev/null |
    grep -qx 'activate-noawait update-initramfs' || fail "the .deb declares no initramfs trigger"
echo "the .deb triggers update-initramfs"

if [ ! -x "$base/usr/bin/apt-get" ]; then
    echo "== debootstrap: a Debian 12 root from $mirror =="
    rm -rf "$base" && mkdir -p build-debootstrap
    debootstrap --variant=minbase bookworm "$base" "$mirror" >build-debootstrap/debootstrap.log 2>&1 ||
        { tail -n 20 build-debootstrap/debootstrap.log >&2; fail "debootstrap failed"; }
fi
# Each run installs into a copy, so that the next starts without the package.
rm -rf "$root" && cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/sonvik.deb"
mount --bind /proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT

in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp LANG=C.UTF-8 "$@"
}

echo "== apt-get install the .deb =="
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/sonvik.deb \
    >build-debootstrap/install.log 2>&1 || { tail -n 20 build-debootstrap/install.log >&2; fail "apt-get install failed"; }

[ "$(in_root sonvik --version)" = "sonvik $version" ] || fail "--version: $(in_root sonvik --version)"
scenario=/usr/share/doc/sonvik/examples/incoming_answered_on_unit.txt
verdict=$(in_root sonvik --simulate --run "$scenario" 2>/dev/null) || fail "the scenario failed: $verdict"
[ "$verdict" = "PASS $scenario" ] || fail "verdict: $verdict"

default_id() {
    in_root sonvik --help | sed -nE "s/^  --$1 .*\(default 0x([0-9A-Fa-f]{4})\)$/\1/p" | tr 'A-F' 'a-f'
}
vendor=$(default_id vid)
product=$(default_id pid)
[ -n "$vendor" ] && [ -n "$product" ] || fail "no default IDs in --help"
rule=$root/usr/lib/udev/rules.d/70-sonvik-dongle.rules
grep -q "ATTRS{idVendor}==\"$vendor\", ATTRS{idProduct}==\"$product\"" "$rule" ||
    fail "the installed rule does not name $vendor:$product: $(grep -v '^#' "$rule")"
grep -qx "options usbhid quirks=0x$vendor:0x$product:0x40000" "$root/usr/lib/modprobe.d/sonvik-usbhid.conf" ||
    fail "the installed quirk does not name $vendor:$product"
for file in /usr/share/man/man1/sonvik.1.gz /usr/share/applications/sonvik.desktop \
    /usr/share/icons/hicolor/32x32/apps/sonvik.xpm /usr/share/doc/sonvik/copyright; do
    [ -f "$root$file" ] || fail "not installed: $file"
done

# Debian's tshark, installed beside it, loads the installed dissector by itself and decodes a
# pcapng trace of the installed program.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq tshark >>build-debootstrap/install.log 2>&1 ||
    { tail -n 20 build-debootstrap/install.log >&2; fail "apt-get install tshark failed"; }
in_root sonvik --simulate --trace /tmp/run.pcapng --run "$scenario" >/dev/null 2>&1 ||
    fail "the pcapng trace's run failed"
decoded=$(in_root tshark -r /tmp/run.pcapng -Y 'sonvik.hf_request == 0' 2>/dev/null | wc -l)
[ "$decoded" -ge 1 ] || fail "the installed tshark did not decode the trace with the installed dissector"

# Debian's python3 imports the installed client, which drives the installed program.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3 >>build-debootstrap/install.log 2>&1 ||
    { tail -n 20 build-debootstrap/install.log >&2; fail "apt-get install python3 failed"; }
fields=$(in_root python3 -c 'import sonvik
with sonvik.Sonvik.launch() as phone:
    phone.press("PlaceIncomingCall")
    phone.expect_panel("call", "Incoming Call")
    print(phone.panel()["call"])' 2>&1) || fail "the installed Python client failed: $fields"
[ "$(echo "$fields" | tail -n 1)" = "Incoming Call" ] || fail "the installed Python client saw: $fields"

echo "installed in a fresh Debian 12 root: $(in_root sonvik --version), $verdict, rule for $vendor:$product, the dissector loaded by tshark, the Python client driving it"
