#!/usr/bin/env bash
# The release archive as a player gets it, in a new Wine prefix of each kind: 64-bit with its
# 32-bit side, and 32-bit only (WINEARCH=win32). The archive is unpacked into an empty folder,
# and the end-to-end test, beside it as in the build, starts pitwright.exe and stand_in.exe from
# there and edits the stand-in's cars. Needs a display and a kernel that runs 32-bit code.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"

archive=$(release_archive)
test_program=$release_build/tests/end_to_end_test/end_to_end_test.exe
failures=0

for kind in win64 win32; do
    export WINEPREFIX WINEARCH=$kind
    WINEPREFIX=$(mktemp -d)/prefix
    prepare_wine_prefix N
    # <folder>\bin holds the programs, <folder>\tests\<name>\<name>.exe the test, as in a build.
    folder=$WINEPREFIX/drive_c/Pitwright
    mkdir -p "$folder/bin" "$folder/tests/end_to_end_test"
    (cd "$folder/bin" && cmake -E tar xf "$archive")
    cp "$test_program" "$folder/tests/end_to_end_test/"
    if wine "$folder/tests/end_to_end_test/end_to_end_test.exe"; then
        echo "new_prefix_test: ok: the archive in a new $kind prefix edits the stand-in's cars"
    else
        echo "new_prefix_test: FAILED: the archive in a new $kind prefix" >&2
        failures=$((failures + 1))
    fi
    finish_wine
    rm -rf "$(dirname "$WINEPREFIX")"
done

((failures == 0))
