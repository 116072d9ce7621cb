#!/usr/bin/env bash
# Builds the shipped 32-bit programs and writes the release archive
# build/release/pitwright-<version>-windows-x86.zip: pitwright.exe, Settings.ini, stand_in.exe and
# the players' guide README.txt. Each program is checked before it is packed: a 32-bit Windows
# program (PE32, i386) that imports system DLLs only, so that it runs on any Windows as it is.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

release_dir=$root/build/release
# Every DLL that the programs may import: all of them come with Windows.
system_dlls=(kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll shell32.dll msvcrt.dll)

fail() {
    echo "package: $*" >&2
    exit 1
}

check_program() {
    local program=$1 dump dll
    dump=$(i686-w64-mingw32-objdump -p "$program")
    grep -q 'file format pei-i386' <<<"$dump" || fail "$program is not an i386 Windows program"
    grep -qP '^Magic\s+010b\s+\(PE32\)' <<<"$dump" || fail "$program is not PE32"
    while read -r dll; do
        [[ " ${system_dlls[*]} " == *" ${dll,,} "* ]] || fail "$program imports $dll"
    done < <(awk '/DLL Name:/ {print $3}' <<<"$dump")
}

"$root/scripts/setup.sh"
cmake -S "$root" -B "$release_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    --toolchain "$root/cmake/mingw-w64-i686.cmake" >/dev/null
cmake --build "$release_build" --target pitwright stand_in
for program in pitwright.exe stand_in.exe; do
    check_program "$release_build/bin/$program"
done

name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$release_build/CPackConfig.cmake")
archive=$release_dir/$name.zip
rm -rf "$release_dir"
cpack --config "$release_build/CPackConfig.cmake" -B "$release_dir" >/dev/null
rm -rf "$release_dir/_CPack_Packages"
[[ -f $archive ]] || fail "cpack wrote no $archive"
echo "package: release archive written to $archive ($(stat -c %s "$archive") bytes)"
