#!/usr/bin/env bash
# Builds everything and runs every test: the native core tests, the checks of pitwright.sh and of
# removing the emulated machine's root, the release archive's test, then the Windows tests under
# Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$root/scripts/setup.sh"
configure_and_build

ctest --test-dir "$native_build" --output-on-failure
# pitwright.sh runs on players' machines as it is shipped.
shellcheck "$root/app/pitwright.sh"
echo "shellcheck: app/pitwright.sh: nothing found"
# scripts/vm-test.sh spares what a killed run left bound into the machine's root.
"$root/tests/vm/vm_root_test.sh"
# Each fuzz target briefly, so that a reader that breaks its promises fails the tests.
"$root/scripts/fuzz.sh" 15

# The release archive is built and checked as players get it.
"$root/scripts/package.sh"
"$root/tests/release/archive_test.sh"

# The benchmark keeps working: one run with the smallest counts, whose figures mean nothing.
"$root/scripts/bench.sh" --repeats 1 --calls 2 --idle-seconds 1 --idle-repeats 1

"$root/scripts/test-windows.sh"
