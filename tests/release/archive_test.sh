#!/usr/bin/env bash
# Unpacks the release archive that scripts/package.sh wrote and checks it as a player gets it:
# exactly its five files, the programs as built, the default Settings.ini, the players' guide in
# plain text with Windows line ends, pitwright.sh with Unix line ends and its run bit, and the
# version of the archive's name in the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "archive_test: ok: $what"
    else
        echo "archive_test: FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

archive=$(release_archive)
version=${archive##*/pitwright-}
version=${version%-windows-x86.zip}

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$archive")

# Every line of a text ends in CR LF, and it holds printable ASCII only.
has_windows_line_ends() {
    local file=$1
    [[ $(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n') == 0d0a ]] &&
        ! LC_ALL=C grep -qzP '\r(?!\n)|(?<!\r)\n|[^\x20-\x7E\r\n]' "$file"
}

# Every line ends in LF alone, the last one too.
has_unix_line_ends() {
    [[ $(tail -c 1 "$1" | od -An -tx1 | tr -d ' \n') == 0a ]] && ! grep -q $'\r' "$1"
}

# What unzip makes of the entry: a Unix file that its owner may run.
unzips_runnable() {
    [[ $(zipinfo "$archive" "$1") =~ ^-rwx[^\ ]*\ +[0-9.]+\ +unx\  ]]
}

# The guide as it is kept in the repository, with this version and Windows line ends.
expected_guide() {
    sed -e "s/@PROJECT_VERSION@/$version/" -e 's/$/\r/' "$root/docs/players-guide.txt"
}

# Text of the version resource: UTF-16, "2.2.0.0" for version 2.2.0.
has_version_resource() {
    local pattern
    pattern=$(sed 's/./&\\x00/g' <<<"$version.0")
    LC_ALL=C grep -qaP "$pattern" "$1"
}

check "the five files at the top level" \
    test "$(cd "$unpacked" && find . -mindepth 1 | sort | tr '\n' ' ')" == \
    "./README.txt ./Settings.ini ./pitwright.exe ./pitwright.sh ./stand_in.exe "
check "pitwright.exe as built" cmp "$unpacked/pitwright.exe" "$release_build/bin/pitwright.exe"
check "stand_in.exe as built" cmp "$unpacked/stand_in.exe" "$release_build/bin/stand_in.exe"
check "Settings.ini as kept" cmp "$unpacked/Settings.ini" "$root/Settings.ini"
check "README.txt is the players' guide" cmp "$unpacked/README.txt" <(expected_guide)
check "README.txt has Windows line ends and plain text" has_windows_line_ends "$unpacked/README.txt"
check "pitwright.sh as kept" cmp "$unpacked/pitwright.sh" "$root/app/pitwright.sh"
check "pitwright.sh has Unix line ends" has_unix_line_ends "$unpacked/pitwright.sh"
check "pitwright.sh unzips with its run bit set" unzips_runnable pitwright.sh
check "pitwright.exe says version $version" has_version_resource "$unpacked/pitwright.exe"
# Windows refuses to start a program whose manifest names another processor.
check "pitwright.exe's manifest names the x86 processor" \
    grep -qa 'processorArchitecture="x86"' "$unpacked/pitwright.exe"

((failures == 0))
