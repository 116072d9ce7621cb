#!/usr/bin/env bash
# The Windows tests of the build that runs here, under Wine on a virtual display, and pitwright.sh
# starting that build's Pitwright beside its stand-in. Where that is the 32-bit release build, the
# release archive is also tried in new prefixes of both kinds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

TIMEFORMAT='time: %R s wall, %U s user + %S s system CPU'
time prepare_wine_prefix N
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    source "$0/scripts/env.sh"
    status=0
    TIMEFORMAT="time: %R s wall, %U s user + %S s system CPU"
    time { ctest --test-dir "$win_build" --output-on-failure || status=1; finish_wine; }
    time { "$0/tests/launcher/launcher_test.sh" || status=1; }
    if [[ $win_build == "$release_build" ]]; then
        time { "$0/tests/release/new_prefix_test.sh" || status=1; }
    fi
    exit $status' "$root"
