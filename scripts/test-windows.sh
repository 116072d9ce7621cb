#!/usr/bin/env bash
# The Windows tests of the build that runs here, under Wine, and pitwright.sh starting that build's
# Pitwright beside its stand-in. Where that is the 32-bit release build, the release archive is
# also tried in new prefixes of both kinds. The Windows tests run side by side, each in a prefix
# and on a virtual display of its own (scripts/wine-run); the launcher's and the archive's tests
# run meanwhile on a virtual display of theirs, their output shown once they have ended.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# Most of a Windows test's time is spent waiting for Wine and for the program it drives.
jobs=${PITWRIGHT_TEST_JOBS:-$((2 * $(nproc)))}
TIMEFORMAT='time: %R s wall, %U s user + %S s system CPU'
time prepare_wine_prefix N

others_log=$(mktemp)
trap 'rm -f "$others_log"' EXIT
"$root/scripts/on-own-display" bash -c '
    source "$0/scripts/env.sh"
    status=0
    TIMEFORMAT="time: %R s wall, %U s user + %S s system CPU"
    time { "$0/tests/launcher/launcher_test.sh" || status=1; }
    if [[ $win_build == "$release_build" ]]; then
        time { "$0/tests/release/new_prefix_test.sh" || status=1; }
    fi
    exit $status' "$root" >"$others_log" 2>&1 &
others=$!

status=0
time ctest --test-dir "$win_build" --output-on-failure -j "$jobs" || status=1
wait "$others" || status=1
cat "$others_log"
exit $status
