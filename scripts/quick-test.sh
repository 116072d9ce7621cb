#!/usr/bin/env bash
# The quick loop of daily work: builds what changed of the portable core's tests and of the chosen
# Windows tests, then runs the core's tests natively and the chosen tests under Wine, side by side
# (scripts/wine-run). PATTERN is a ctest -R pattern of Windows test names (the programs in
# tests/win; `ctest --test-dir build/win -N` lists them); end_to_end_test by default.
#   scripts/quick-test.sh                       # core tests and end_to_end_test
#   scripts/quick-test.sh '^main_window_test$'  # core tests and the main window's
# It installs nothing: scripts/setup.sh, or scripts/test.sh once, does.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

pattern=${1:-^end_to_end_test$}
configure() {
    [[ -f $1/build.ninja ]] || cmake -S "$root" -B "$1" -G Ninja "${@:2}" >/dev/null
}
configure "$native_build" -DCMAKE_BUILD_TYPE=Debug
configure "$win_build" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/$win_toolchain.cmake"

mapfile -t tests < <(ctest --test-dir "$win_build" -N -R "$pattern" | sed -n 's/^ *Test *#[0-9]*: //p')
if ((${#tests[@]} == 0)); then
    echo "quick-test: no Windows test matches '$pattern'" >&2
    exit 1
fi
cmake --build "$native_build"
cmake --build "$win_build" --target "${tests[@]}"

[[ -f $WINEPREFIX/system.reg ]] || prepare_wine_prefix N
ctest --test-dir "$native_build" --output-on-failure
ctest --test-dir "$win_build" --output-on-failure -R "$pattern" -j "$((2 * $(nproc)))"
