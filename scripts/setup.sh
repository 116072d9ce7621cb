#!/usr/bin/env bash
# Installs every package that the build, the tests and the run command need. Quick when all is there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

packages=(
    cmake ninja-build g++ libgtest-dev googletest
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686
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
    packages+=(wine32:i386)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
else
    # Here the programs run as x86-64 builds. A 32-bit Wine that cannot start would take over
    # the `wine` command and fail every program.
    packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
    if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
        apt-get remove -y -qq wine32:i386 >/dev/null
    fi
fi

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
