# shellcheck shell=bash
# Sourced by scripts/vm-test.sh and by its test: removing the emulated machine's root folder.

# The mount points at or below a folder (a full path without links), one a line. Each line of
# mountinfo names its mount point in the fifth field, with a space, tab, newline or backslash in it
# written as an octal escape.
mounts_below() {
    local folder=$1 mount_point
    while read -r _ _ _ _ mount_point _; do
        mount_point=$(printf '%b' "$mount_point")
        if [[ $mount_point == "$folder" || $mount_point == "$folder"/* ]]; then
            printf '%s\n' "$mount_point"
        fi
    done </proc/self/mountinfo
}

# Mount points, the deepest first: a mount inside another has to go before it.
deepest_first() {
    awk -F/ '{ print NF "\t" $0 }' | sort -s -rn -k1,1 | cut -f2-
}

# Removes the machine's root folder. rm --one-file-system does not stop at a bind mount of the
# same file system: the repository, bound into the root by a run that was killed before it
# unmounted it, would be removed with the root. So every mount at or below the root is unmounted
# first, the deepest first; a root that still holds one is not removed.
remove_machine_root() {
    local folder mount_point left
    folder=$(realpath -m "$1")
    while IFS= read -r mount_point; do
        umount "$mount_point" || true
    done < <(mounts_below "$folder" | deepest_first)
    left=$(mounts_below "$folder")
    if [[ -n $left ]]; then
        echo "vm-test: not removing $folder: it still holds mounts that cannot be" \
            "unmounted: ${left//$'\n'/, }" >&2
        return 1
    fi
    rm -rf --one-file-system "$folder"
}
