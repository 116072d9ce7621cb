#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer and UBSan) in build/fuzz and runs each one for
# the given seconds, 60 by default, from its seeds in fuzz/corpus and the inputs that earlier runs
# kept in build/fuzz/corpus, as many targets at once as there are cores. Any further arguments go
# to every target as libFuzzer options: for instance `scripts/fuzz.sh 0 -runs=2000000` runs each
# target for two million inputs. An input that breaks a target is kept in build/fuzz/findings, and
# the script fails.
#
# patched_build holds the address finder to its promise on patches drawn at random, which it does
# not keep yet for every form (tests/core/patched_build.h names the causes it gets wrong): it runs
# where PITWRIGHT_FUZZ_FINDER_PROMISE=1, and its seeds run in the core tests every time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$root/scripts/setup.sh"

seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
fuzz_build=$root/build/fuzz
targets=(car_preset rim_preset hex_address value_text car_code address_finder known_values)
[[ ${PITWRIGHT_FUZZ_FINDER_PROMISE:-} == 1 ]] && targets+=(patched_build)

cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPITWRIGHT_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
TIMEFORMAT="time: fuzz build: %R s wall, %U s user + %S s system CPU"
# Only the targets that run: the promise's model is the longest compile of all.
time cmake --build "$fuzz_build" --target "${targets[@]/%/_fuzzer}"
mkdir -p "$fuzz_build/findings"
# Names functions and lines in the report of a finding.
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer

# A time limit bounds the whole run too, in case a target stops answering.
bound=()
((seconds > 0)) && bound=(timeout --kill-after=10 $((seconds + 300)))

# One target: its output in its log, its end in a line of its status file.
run_target() {
    local target=$1 corpus=$fuzz_build/corpus/$1 log=$fuzz_build/$1.log runs
    shift
    mkdir -p "$corpus"
    if "${bound[@]}" "$fuzz_build/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$fuzz_build/findings/$target-" "$@" \
        "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz: $target: $runs inputs, nothing found" >"$fuzz_build/$target.status"
    else
        echo "fuzz: $target: FAILED (whole output in $log)" >"$fuzz_build/$target.status"
    fi
}

# As many targets at once as there are cores, each on a core of its own for its whole time.
cores=$(nproc)
for target in "${targets[@]}"; do
    rm -f "$fuzz_build/$target.status"
    while (($(jobs -rp | wc -l) >= cores)); do
        wait -n || true
    done
    run_target "$target" "$@" &
done
wait

failed=()
for target in "${targets[@]}"; do
    if ! grep -q ', nothing found$' "$fuzz_build/$target.status" 2>/dev/null; then
        tail -n 60 "$fuzz_build/$target.log"
        failed+=("$target")
    fi
    cat "$fuzz_build/$target.status" 2>/dev/null || echo "fuzz: $target: FAILED (it gave no end)"
done
((${#failed[@]} == 0))
