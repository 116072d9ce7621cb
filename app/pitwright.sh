#!/usr/bin/env bash
# Starts Pitwright beside Live for Speed running under Wine. Pitwright sees the game only from
# inside the game's Wine prefix, through the one wineserver that prefix has, and a wineserver
# talks only to programs of its own Wine build: so Pitwright is started with the prefix and the
# Wine loader of the game's own process, which often are a launcher's and not the system's.
#
#   pitwright.sh [--game NAME] [--pid N]
#       beside the running game: LFS.exe, or NAME; --pid N picks one when several run
#   pitwright.sh --stand-in
#       beside the bundled stand-in, in a Wine prefix of its own under the user's cache folder
#
# It looks at the processes of the user who runs it only, and needs no root. A game in a launcher's
# sandbox (Flatpak, Steam's runtime container) cannot be joined from outside: it says so, and
# Pitwright is then started from the game's launcher.
set -euo pipefail

me=pitwright.sh
# The folder of pitwright.exe, also when the script is started through a link.
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# What else decides how a Wine build finds its libraries and talks to its wineserver: a launcher
# sets these for the game, and a program that joins its wineserver needs the same.
wine_variables=(WINEESYNC WINEFSYNC WINEDLLPATH LD_LIBRARY_PATH)
# The environment of the game's process, by variable name.
declare -A environment=()

usage() {
    cat <<EOF
Usage: $me [--game NAME] [--pid N]
       $me --stand-in
Starts pitwright.exe from this folder in the Wine prefix of the running game, with the Wine
that runs the game.
  --game NAME   the game's program file (default LFS.exe)
  --pid N       the game's process id, when more than one game runs
  --stand-in    start the bundled stand-in in a prefix of its own and Pitwright beside it
EOF
}

fail() {
    echo "$me: $*" >&2
    exit 1
}

# Fills `environment` with a process's environment as the process started with it; fails when it
# cannot be read (the process has ended, or this user may not look into it).
read_environment() {
    local pid=$1 entry
    environment=()
    while IFS= read -r -d '' entry || [[ -n $entry ]]; do
        if [[ $entry == ?*=* ]]; then
            environment[${entry%%=*}]=${entry#*=}
        fi
    done 2>/dev/null <"/proc/$pid/environ"
}

# Sets `program` to the file name of the Windows program a process runs. Wine writes the Windows
# command line's words over the process's own arguments, the program's Windows path first (for
# instance C:\LFS\LFS.exe): a Linux program's first word is its own path instead.
read_windows_program() {
    local pid=$1 first=
    IFS= read -r -d '' first 2>/dev/null <"/proc/$pid/cmdline" || [[ -n $first ]] || return 1
    program=${first##*[\\/]}
}

# The ids of this user's Wine processes whose Windows program is the named one; Windows does not
# tell the case of file names apart.
find_games() {
    local name=${1,,} entry program
    for entry in /proc/[0-9]*; do
        if [[ -O $entry ]] && read_windows_program "${entry#/proc/}" &&
            [[ ${program,,} == "$name" ]] && loader_of "${entry#/proc/}" >/dev/null; then
            echo "${entry#/proc/}"
        fi
    done
}

# The Wine prefix that a process of this user with `environment` runs in, as Wine chooses it: its
# WINEPREFIX, or else the .wine folder of its HOME, or without one, of the user's home.
prefix_in_environment() {
    local home=${environment[HOME]-}
    if [[ -n ${environment[WINEPREFIX]-} ]]; then
        echo "${environment[WINEPREFIX]}"
    else
        [[ -n $home ]] || home=$(getent passwd "$(id -u)" | cut -d: -f6)
        echo "$home/.wine"
    fi
}

# The program file that runs a process, when it is a Wine loader. Some Wine builds start their
# processes through a preloader (wine-preloader, wine64-preloader), which is then that file.
loader_of() {
    local exe name
    exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
    name=${exe##*/}
    case ${name% (deleted)} in
        wine | wine64 | wine-preloader | wine64-preloader) echo "$exe" ;;
        *) return 1 ;;
    esac
}

# The command that starts a program with the Wine loader that runs a process: the loader itself,
# or for a preloader the loader of the same name beside it.
wine_of() {
    local pid=$1 exe name
    exe=$(loader_of "$pid") || fail "cannot read which Wine runs process $pid: has it ended?"
    [[ $exe != *" (deleted)" ]] ||
        fail "the Wine that runs process $pid was removed since it started: ${exe% (deleted)}"
    name=${exe##*/}
    name=${exe%/*}/${name%-preloader}
    [[ -x $name ]] || fail "the game's Wine has no loader $name"
    [[ -x ${name%/*}/wineserver ]] || fail "the game's Wine has no wineserver beside $name"
    echo "$name"
}

# A game in another mount namespace, a launcher's sandbox (Flatpak, Steam's runtime container),
# sees other files at the same paths: its Wine, the libraries that Wine runs with and the folder of
# its wineserver's socket need not be the ones seen here. A Wine started from here could then start
# a second wineserver on the game's prefix beside the game's own, both writing the prefix's
# registry, with a Pitwright that cannot see the game.
require_same_mount_namespace() {
    local pid=$1 game=$2 theirs ours
    theirs=$(readlink "/proc/$pid/ns/mnt" 2>/dev/null) ||
        fail "cannot read which mount namespace process $pid runs in: has it ended?"
    ours=$(readlink /proc/self/ns/mnt)
    [[ $theirs == "$ours" ]] || fail "$game (process $pid) runs in another mount namespace than this \
script (a launcher's sandbox), where Pitwright cannot join it from outside: start pitwright.exe \
from the game's launcher instead (see README.txt)"
}

# The prefix that the game with `environment` runs in, checked to be one.
checked_prefix() {
    local prefix
    prefix=$(prefix_in_environment)
    [[ $prefix == /* ]] || fail "the game's Wine prefix is not a full path: $prefix"
    [[ -f $prefix/system.reg ]] || fail "the game's Wine prefix $prefix is not there (no system.reg)"
    echo "$prefix"
}

# The game's process: the only one running, or the one --pid names.
choose_game() {
    local game=$1 chosen=$2 games pid
    mapfile -t games < <(find_games "$game" | sort -n)
    if [[ -n $chosen ]]; then
        [[ " ${games[*]} " == *" $chosen "* ]] ||
            fail "process $chosen is not $game running under Wine for $(id -un)"
        echo "$chosen"
    elif ((${#games[@]} == 1)); then
        echo "${games[0]}"
    elif ((${#games[@]} == 0)); then
        echo "Start Live for Speed first, then run pitwright.sh." >&2
        return 1
    else
        {
            echo "$me: $game runs ${#games[@]} times; choose one with --pid N:"
            for pid in "${games[@]}"; do
                printf '  %-8s %s\n' "$pid" "$(listed_prefix "$pid")"
            done
        } >&2
        return 1
    fi
}

# The prefix of a game in the list to choose from.
listed_prefix() {
    if read_environment "$1"; then
        prefix_in_environment
    else
        echo "(its environment cannot be read)"
    fi
}

# Takes on the Wine settings of the game with `environment`: each is set as the game has it, or
# unset if it has none.
take_wine_variables() {
    local name
    for name in "${wine_variables[@]}"; do
        if [[ -v environment[$name] ]]; then
            export "$name=${environment[$name]}"
        else
            unset "$name"
        fi
    done
}

require_beside_me() {
    [[ -f $here/$1 ]] || fail "no $1 beside $me in $here"
}

start_beside_game() {
    local pid prefix wine
    pid=$(choose_game "$1" "$2") || exit 1
    # Without the game's own environment its prefix is not known: another is never guessed.
    read_environment "$pid" || fail "cannot read the environment of $1 (process $pid), which \
names its Wine prefix: has it ended?"
    require_same_mount_namespace "$pid" "$1"
    prefix=$(checked_prefix)
    wine=$(wine_of "$pid")
    take_wine_variables
    echo "$me: starting Pitwright in the Wine prefix $prefix with the Wine $wine (game process $pid)"
    export WINEPREFIX=$prefix WINESERVER=${wine%/*}/wineserver
    unset WINELOADER
    exec "$wine" "$here/pitwright.exe"
}

# With no game to take them from, the stand-in and Pitwright run with the system's Wine.
start_beside_stand_in() {
    local cache=${XDG_CACHE_HOME:-$HOME/.cache} wine
    export WINEPREFIX=$cache/pitwright/stand-in-prefix
    [[ $WINEPREFIX == /* ]] || fail "the stand-in's Wine prefix is not a full path: $WINEPREFIX"
    wine=$(command -v wine) || fail "no wine command found: install Wine first"
    require_beside_me stand_in.exe
    unset WINELOADER WINESERVER
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        echo "$me: making a Wine prefix for the stand-in in $WINEPREFIX"
        mkdir -p "$WINEPREFIX" || fail "cannot make the folder $WINEPREFIX"
        # Neither program needs Mono or Gecko: a new prefix would offer to install them.
        WINEDLLOVERRIDES="mscoree=;mshtml=" "$wine" wineboot --init >/dev/null 2>&1 ||
            fail "cannot make a Wine prefix in $WINEPREFIX"
    fi
    "$wine" "$here/stand_in.exe" &
    echo "$me: starting the stand-in and Pitwright in the Wine prefix $WINEPREFIX with the Wine $wine"
    exec "$wine" "$here/pitwright.exe"
}

game=LFS.exe
chosen=
stand_in=false
while (($#)); do
    case $1 in
        --game | --pid)
            (($# >= 2)) || fail "$1 needs a value (see --help)"
            if [[ $1 == --game ]]; then game=$2; else chosen=$2; fi
            shift
            ;;
        --stand-in) stand_in=true ;;
        -h | --help) usage && exit 0 ;;
        *) fail "unknown option '$1' (see --help)" ;;
    esac
    shift
done
[[ -z $chosen || $chosen =~ ^[1-9][0-9]*$ ]] || fail "--pid needs a process id, not '$chosen'"
require_beside_me pitwright.exe
if $stand_in; then
    start_beside_stand_in
else
    start_beside_game "$game" "$chosen"
fi
