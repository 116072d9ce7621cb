#!/usr/bin/env bash
# remove_machine_root (scripts/vm-root.sh) on a scratch root into which scratch folders are bound,
# as a killed run of scripts/vm-test.sh leaves the repository bound into the machine's root: the
# folders bound in must survive, whether the root is then removed or, while a mount below it is in
# use, refused. Needs root; runs in a mount namespace of its own, so that no mount outlives it.
set -euo pipefail
if [[ ${1:-} != --in-own-namespace ]]; then
    exec unshare --mount --propagation private "${BASH_SOURCE[0]}" --in-own-namespace
fi
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/vm-root.sh"

scratch=$(mktemp -d)
machine_root="$scratch/machine root"
failures=0
busy=

cleanup() {
    [[ -z $busy ]] || kill "$busy" 2>/dev/null || true
    wait
    local mount_point
    while IFS= read -r mount_point; do
        umount -l "$mount_point"
    done < <(mounts_below "$scratch" | deepest_first)
    rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT

# Binds a new folder of the scratch folder, holding one file, to a path below the root.
bind() {
    local folder=$scratch/$1
    mkdir -p "$folder" "$machine_root/$2"
    echo "$1" >"$folder/file"
    mount --bind "$folder" "$machine_root/$2"
}

# The cases: what each binds into the root, and whether the root is then removed.
repository() { bind repository "work/main"; }
proc_and_repository() {
    bind proc proc
    bind repository "work/main"
}
mount_in_mount() {
    bind repository "work/main"
    bind build "work/main/build"
}
spaces_in_path() { bind repository "work/my repository"; }
bound_twice() {
    bind repository "work/main"
    bind repository-again "work/main"
}
mount_in_use() {
    bind repository "work/main"
    (cd "$machine_root/work/main" && exec sleep 600) &
    busy=$!
}
cases=(
    "repository removed"
    "proc_and_repository removed"
    "mount_in_mount removed"
    "spaces_in_path removed"
    "bound_twice removed"
    "mount_in_use refused"
)

# Every folder that was bound still holds its file.
bound_folders_survive() {
    local file
    for file in "$scratch"/*/file; do
        [[ $(cat "$file") == "$(basename "$(dirname "$file")")" ]] || return 1
    done
}

# What removing the root did: removed, refused with a reason and nothing removed, or else what.
outcome() {
    local status=$1
    if ((status == 0)) && [[ ! -e $machine_root ]]; then
        echo removed
    elif ((status != 0)) && [[ -d $machine_root/usr/bin ]] &&
        grep -q "not removing $machine_root" "$scratch/errors"; then
        echo refused
    else
        echo "status $status, root $(ls -d "$machine_root" 2>&1), errors: $(cat "$scratch/errors")"
    fi
}

for case in "${cases[@]}"; do
    read -r setup expected <<<"$case"
    mkdir -p "$machine_root/usr/bin"
    $setup
    status=0
    remove_machine_root "$machine_root" 2>"$scratch/errors" || status=$?
    result=$(outcome $status)
    if [[ $result == "$expected" ]] && bound_folders_survive; then
        echo "vm_root_test: ok: $setup: $expected, the bound folders kept"
    else
        echo "vm_root_test: FAILED: $setup: expected $expected, got $result;" \
            "bound folders left: $(cd "$scratch" && echo */file)" >&2
        failures=$((failures + 1))
    fi
    cleanup
    busy=
    mkdir -p "$scratch"
done

((failures == 0))
