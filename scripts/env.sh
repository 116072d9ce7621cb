# Sourced by the scripts: build folders and the Wine prefix that belongs to the Windows build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native_build=$root/build/native
win_build=$root/build/win
export WINEPREFIX=$win_build/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko: the prefix must come up without asking anything.
export WINEDLLOVERRIDES="mscoree=;mshtml="

configure_and_build() {
    cmake -S "$root" -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$native_build"
    cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        --toolchain "$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$win_build"
}

# Creates the prefix on first use. Managed: Y lets Wine leave its windows to the desktop's window
# manager; N is for a virtual display, which has none, where Wine would otherwise wait two seconds
# for each window it hides or destroys. Ends with the prefix's wineserver, so that the programs
# run next start theirs on the display they are given.
prepare_wine_prefix() {
    local managed=$1
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        mkdir -p "$WINEPREFIX"
        wine wineboot --init >/dev/null 2>&1
    fi
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1
    wineserver -w
}

# Waits for this prefix's programs to end; stops them (and only them) if they do not.
finish_wine() {
    timeout 60 wineserver -w || wineserver -k || true
}
