# Sourced by the scripts: build folders and the Wine prefix that belongs to the Windows build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native_build=$root/build/native
# The programs we ship: 32-bit, like the game.
release_build=$root/build/win

# Some kernels run 64-bit user code only: a 32-bit program fails with ENOEXEC, and so does Wine's
# 32-bit side. Tells by starting the smallest 32-bit Linux program, which only exits.
runs_32bit_code() {
    local probe=$root/build/i386-probe
    mkdir -p "$root/build"
    # ELF header, one loadable segment, then: mov eax, 1; xor ebx, ebx; int 0x80.
    printf '%b' \
        '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
        '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
        '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00' \
        '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
        '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
        '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
    chmod +x "$probe"
    "$probe" 2>/dev/null
}

# The build whose programs run here: the tests and the run command use it. Where 32-bit code
# cannot run, the same sources are built for x86-64 to run and test them.
if runs_32bit_code; then
    win_build=$release_build
    win_toolchain=mingw-w64-i686
else
    win_build=$root/build/win64
    win_toolchain=mingw-w64-x86_64
fi
export WINEPREFIX=$win_build/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko: the prefix must come up without asking anything.
export WINEDLLOVERRIDES="mscoree=;mshtml="

# The one release archive that scripts/package.sh wrote.
release_archive() {
    local archives=("$root"/build/release/pitwright-*-windows-x86.zip)
    if [[ ${#archives[@]} != 1 || ! -f ${archives[0]} ]]; then
        echo "expected one archive in build/release, found: ${archives[*]}" >&2
        return 1
    fi
    echo "${archives[0]}"
}

build_native() {
    cmake -S "$root" -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$native_build"
}
# The 32-bit tree: everything, or the targets given (--target NAME...).
build_release() {
    cmake -S "$root" -B "$release_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        --toolchain "$root/cmake/mingw-w64-i686.cmake" >/dev/null
    cmake --build "$release_build" "$@"
}
# The x86-64 build, only where it is the one that runs (see win_build).
build_win64() {
    cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        --toolchain "$root/cmake/$win_toolchain.cmake" >/dev/null
    cmake --build "$win_build"
}
# Where the 32-bit programs cannot run, their tests cannot either: the 32-bit tree builds only
# the shipped programs, for the release archive and the benchmark's size row, and everything is
# built and tested in the x86-64 tree. scripts/vm-test.sh builds the rest to run it elsewhere.
configure_and_build() {
    build_native
    if [[ $win_build == "$release_build" ]]; then
        build_release
    else
        build_release --target pitwright stand_in
        build_win64
    fi
}

# Creates the prefix on first use. Managed: Y lets Wine leave its windows to the desktop's window
# manager; N is for a virtual display, which has none, where Wine would otherwise wait two seconds
# for each window it hides or destroys. Ends with the prefix's wineserver, so that the programs
# run next start theirs on the display they are given.
prepare_wine_prefix() {
    local managed=$1
    # A wineserver of the prefix that is still ending (a script before stopped its programs) turns
    # away the next program: wait for it first.
    wineserver -w
    # A prefix made before Wine's 32-bit side was installed starts no program at all.
    if runs_32bit_code && [[ -f $WINEPREFIX/system.reg &&
        ! -f $WINEPREFIX/drive_c/windows/syswow64/kernel32.dll ]]; then
        rm -rf "$WINEPREFIX"
    fi
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        mkdir -p "$WINEPREFIX"
        wine wineboot --init >/dev/null 2>&1
    fi
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1
    # A program that crashes ends with its backtrace instead of waiting on a crash dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    wineserver -w
}

# Waits for this prefix's programs to end; stops them (and only them) if they do not.
finish_wine() {
    timeout 60 wineserver -w || wineserver -k || true
}
