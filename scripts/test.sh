#!/usr/bin/env bash
# Builds everything and runs every test: the native core tests, the checks of pitwright.sh and of
# removing the emulated machine's root, the release archive's test, then the Windows tests under
# Wine. Ends with the time that each stage took, wall clock and CPU.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

timings=()
# CPU time of this script's finished children, in clock ticks: every stage's commands, their own
# children included once waited for (the wineserver, a daemon of its own, is not). $$, not
# $BASHPID: this runs in a subshell of the script.
children_cpu_ticks() {
    local stat
    read -ra stat <"/proc/$$/stat"
    echo $((stat[15] + stat[16]))
}
# Runs one stage of the test command and keeps its times for the table at the end.
stage() {
    local name=$1 start cpu_start
    shift
    start=$(date +%s%N)
    cpu_start=$(children_cpu_ticks)
    "$@"
    timings+=("$(printf '%-34s %7.1f s %7.1f s' "$name" \
        "$((($(date +%s%N) - start) / 1000000))e-3" \
        "$((($(children_cpu_ticks) - cpu_start) * 1000 / $(getconf CLK_TCK)))e-3")")
}
show_timings() {
    printf '%-34s %9s %9s\n' "test.sh stage" "wall" "CPU"
    printf '%s\n' "${timings[@]}"
}

# The packages that the builds do not take install while the trees build. An install is never cut
# short: a run that ends early waits for it, so that the next finds dpkg as it should be.
rest_log=$(mktemp)
rest_install=
wait_for_rest_install() {
    local status=0
    if [[ -n $rest_install ]]; then
        wait "$rest_install" || status=$?
        rest_install=
        cat "$rest_log"
    fi
    return $status
}
trap 'wait_for_rest_install || true; rm -f "$rest_log"; show_timings' EXIT

stage "installs: the builds' packages" "$root/scripts/setup.sh" build
"$root/scripts/setup.sh" rest >"$rest_log" 2>&1 &
rest_install=$!
stage "build: native" build_native
if [[ $win_build == "$release_build" ]]; then
    stage "build: win (i686)" build_release
else
    # What runs here is the x86-64 tree: of the 32-bit one, the shipped programs alone.
    stage "build: win (i686), programs" build_release --target pitwright stand_in
    stage "build: win64" build_win64
fi

stage "installs: the rest, waited for" wait_for_rest_install

stage "native core tests" ctest --test-dir "$native_build" --output-on-failure
# pitwright.sh runs on players' machines as it is shipped.
stage "shellcheck" shellcheck "$root/app/pitwright.sh"
echo "shellcheck: app/pitwright.sh: nothing found"
# scripts/vm-test.sh spares what a killed run left bound into the machine's root.
stage "vm root test" "$root/tests/vm/vm_root_test.sh"
# Each fuzz target briefly, so that a reader that breaks its promises fails the tests.
stage "fuzz: build and 15 s per target" "$root/scripts/fuzz.sh" 15

# The release archive is built and checked as players get it.
stage "package" "$root/scripts/package.sh"
stage "archive test" "$root/tests/release/archive_test.sh"

# The benchmark keeps working: one run with the smallest counts, whose figures mean nothing.
stage "benchmark smoke run" "$root/scripts/bench.sh" --repeats 1 --calls 2 --idle-seconds 1 \
    --idle-repeats 1

stage "windows tests, launcher, new prefixes" "$root/scripts/test-windows.sh"
