#!/usr/bin/env bash
# Runs the 32-bit Windows tests (scripts/test-windows.sh) where this machine's kernel runs no
# 32-bit code: in a small Debian virtual machine, emulated by QEMU, whose x86-64 kernel does.
# Its root is a folder outside the repository, made on first use with debootstrap from this
# machine's Debian release and package source. The repository is shared into it at the same path,
# so the builds and the archive made here (by scripts/test.sh) run there unchanged.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$root/scripts/vm-root.sh"

vm=/var/cache/pitwright-vm
vm_root=$vm/root
# What the machine holds besides a minimal Debian; a change here makes it again.
vm_packages="linux-image-amd64 initramfs-tools wine wine64 wine32:i386 xvfb xauth cmake"
# Its root file system is the folder itself, shared over virtio 9p; its disk is for the build.
vm_modules="9p 9pnet_virtio virtio_pci virtio_blk"

fail() {
    echo "vm-test: $*" >&2
    exit 1
}

debian_source() {
    local uri
    uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -v security | head -n 1)
    [[ -n $uri ]] ||
        uri=$(awk '$1 == "deb" && $0 !~ /security/ {print $2; exit}' /etc/apt/sources.list)
    echo "$uri"
}

in_vm_root() {
    chroot "$vm_root" env DEBIAN_FRONTEND=noninteractive "$@"
}

make_vm_root() {
    local codename source
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    source=$(debian_source)
    [[ -n $source ]] || fail "no Debian package source in this machine's apt sources"
    echo "vm-test: making the machine's root in $vm_root from $codename"
    # A run that failed may have left /proc or the repository mounted there.
    remove_machine_root "$vm_root" || exit 1
    mkdir -p "$vm"
    debootstrap --variant=minbase "$codename" "$vm_root" "$source" >"$vm/debootstrap.log"
    mount --bind /proc "$vm_root/proc"
    in_vm_root dpkg --add-architecture i386
    in_vm_root apt-get update -qq
    # shellcheck disable=SC2086 # one word per package
    in_vm_root apt-get install -y -qq --no-install-recommends $vm_packages >/dev/null
    umount "$vm_root/proc"
    # shellcheck disable=SC2086 # one word per module
    printf '%s\n' $vm_modules >>"$vm_root/etc/initramfs-tools/modules"
    in_vm_root update-initramfs -u >/dev/null
    echo "$vm_packages $vm_modules" >"$vm/made-with"
}

# PID 1 of the machine: the file systems a test needs, the tests, their status, power off.
write_init() {
    cat >"$vm_root/pitwright-init" <<EOF
#!/bin/bash
mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
for folder in /dev/shm /tmp /run; do mount -t tmpfs tmpfs \$folder; done
# Wine loads some pages of a program on the shared folder as zeros, and a prefix there is slow:
# the build's programs and tests, and the prefix, run from the machine's own disk, whose file
# system keeps file attributes as a player's does.
tar -C "$release_build" --exclude=./wineprefix --exclude=./CMakeFiles --exclude='*.obj' \
    --exclude='*.a' -cf /tmp/build.tar .
mount /dev/vda "$release_build"
tar -C "$release_build" -xf /tmp/build.tar
rm /tmp/build.tar
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
# PID 1 starts with no locale: Wine then cannot name files in UTF-8 (the tests' "Łódź 東京").
export LANG=C.UTF-8
# The emulated processor runs Wine many times slower: one test at a time, as they ran here before.
export PITWRIGHT_TEST_JOBS=1
# Through a pipe: on the console itself, Wine would draw its output as a terminal screen.
"$root/scripts/test-windows.sh" 2>&1 | tee /pitwright-output.log
echo \${PIPESTATUS[0]} >/pitwright-status
sync
echo o >/proc/sysrq-trigger
sleep 60
EOF
    chmod +x "$vm_root/pitwright-init"
}

run_vm() {
    local kernel initrd
    kernel=$(ls "$vm_root"/boot/vmlinuz-* | tail -n 1)
    initrd=$(ls "$vm_root"/boot/initrd.img-* | tail -n 1)
    # A named CPU model: the emulator's "max" model makes the guest's iret fault in Wine.
    timeout 3600 qemu-system-x86_64 -m 4096 -smp 2 -accel tcg,thread=multi \
        -cpu qemu64,+ssse3,+sse4.1,+sse4.2,+popcnt \
        -kernel "$kernel" -initrd "$initrd" \
        -append "root=rootfs rootfstype=9p rootflags=trans=virtio,version=9p2000.L,msize=512000
                 rw console=ttyS0 quiet init=/pitwright-init" \
        -virtfs local,path="$vm_root",mount_tag=rootfs,security_model=passthrough,id=rootfs \
        -drive file="$vm/disk.img",if=virtio,format=raw \
        -nic none -nographic -no-reboot
}

if runs_32bit_code; then
    echo "vm-test: this machine runs 32-bit code; scripts/test-windows.sh runs the 32-bit tests here"
    exit 0
fi
release_archive >/dev/null || fail "build the programs and the archive first (scripts/test.sh)"
# scripts/test.sh built only the 32-bit programs here, which cannot run their tests.
build_release

packages=(debootstrap qemu-system-x86 e2fsprogs)
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${packages[@]}" >/dev/null
        break
    fi
done
[[ $(cat "$vm/made-with" 2>/dev/null) == "$vm_packages $vm_modules" ]] || make_vm_root
rm -f "$vm/disk.img"
truncate -s 8G "$vm/disk.img"
mkfs.ext4 -q -F "$vm/disk.img"

mkdir -p "$vm_root$root"
mount --bind "$root" "$vm_root$root"
trap 'umount "$vm_root$root"' EXIT
write_init
rm -f "$vm_root/pitwright-status"
run_vm
status=$(cat "$vm_root/pitwright-status" 2>/dev/null || echo "none: the machine stopped first")
[[ $status == 0 ]] || fail "the 32-bit Windows tests ended with status $status"
echo "vm-test: the 32-bit Windows tests passed"
