#!/usr/bin/env bash
# The benchmark: builds bench.exe and runs it under Wine against the game stand-in, on a virtual
# display, and prints one table of Pitwright's operations and program against their baselines,
# measured side by side. It asserts nothing about time. Options go to bench.exe:
#   --repeats N        pairs per row (default 11)
#   --calls N          calls of an operation in one pair (default 100)
#   --idle-seconds N   idle time of one CPU pair (default 30)
#   --idle-repeats N   idle pairs (default 5)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# Runs on the virtual display that xvfb-run provides.
if [[ ${1:-} == --on-display ]]; then
    shift
    status=0
    (cd "$win_build/bench" && wine bench.exe "$@") || status=$?
    finish_wine
    exit $status
fi

"$root/scripts/setup.sh"
cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    --toolchain "$root/cmake/$win_toolchain.cmake" >/dev/null
cmake --build "$win_build" --target bench
arguments=("$@")
if [[ $win_build != "$release_build" ]]; then
    # The exe that ships is the 32-bit one: its size counts.
    cmake -S "$root" -B "$release_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        --toolchain "$root/cmake/mingw-w64-i686.cmake" >/dev/null
    cmake --build "$release_build" --target pitwright
    shipped=$release_build/bin/pitwright.exe
    arguments+=(--shipped-exe "Z:${shipped//\//\\}") # Wine's drive Z: is the root folder
    build_note="the x86-64 build in ${win_build#"$root"/}: this machine's kernel runs no 32-bit code"
else
    build_note="the shipped 32-bit build in ${win_build#"$root"/}"
fi

prepare_wine_prefix N
echo "Pitwright benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(wine --version) on $(nproc) cores;"
echo "measured on $build_note."
xvfb-run -a -s "-screen 0 1280x1024x24" bash "${BASH_SOURCE[0]}" --on-display "${arguments[@]}"
