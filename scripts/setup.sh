#!/usr/bin/env bash
# Installs every package that the build, the tests and the run command need. Quick when all is there.
#   scripts/setup.sh         everything
#   scripts/setup.sh build   what building the trees takes: CMake, the compilers, GoogleTest
#   scripts/setup.sh rest    the others: Wine, the X tools, clang for the fuzz targets, the checkers
# scripts/test.sh installs the rest while the trees build: on a new machine the two take minutes
# each, and the one waits on the network and the disk where the other keeps the cores busy.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

part=${1:-all}
build_packages=(
    cmake ninja-build g++ libgtest-dev googletest
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686
)
rest_packages=(
    wine wine64 xvfb xauth x11-utils imagemagick
    # The fuzz targets: clang with libFuzzer and the sanitizers, and the symbolizer for reports.
    clang-14 libclang-rt-14-dev llvm-14
    # The run command presses Rim Editor with it for the rim editor's screenshot.
    xdotool
    # The tests check pitwright.sh with the one and its mode in the release archive with the other.
    shellcheck unzip
)
if runs_32bit_code; then
    # Wine's 32-bit side runs the 32-bit programs.
    rest_packages+=(wine32:i386)
    if [[ $part != build ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
else
    # Here the programs run as x86-64 builds. A 32-bit Wine that cannot start would take over
    # the `wine` command and fail every program.
    build_packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
    if [[ $part != build ]] &&
        dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
        apt-get remove -y -qq wine32:i386 >/dev/null
    fi
fi

case $part in
all) packages=("${build_packages[@]}" "${rest_packages[@]}") ;;
build) packages=("${build_packages[@]}") ;;
rest) packages=("${rest_packages[@]}") ;;
*)
    echo "usage: scripts/setup.sh [build|rest]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi
