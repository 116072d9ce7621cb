#!/usr/bin/env bash
# pitwright.sh as a Linux player runs it, end to end; needs a display. The game is the stand-in
# under a program name of this run's own, so that stand-ins that others run on this machine do not
# count. It runs in Wine prefixes in folders with spaces in their paths, started through a link to
# the system's Wine in another folder. pitwright.sh runs from a folder of its own beside a copy of
# Pitwright, with decoy Wine commands first on its PATH, and must start Pitwright in the game's
# prefix with the game's Wine: there a program run in that prefix finds Pitwright's window showing
# the game's car. The cases: no game, a game in another mount namespace, a game whose environment
# cannot be read, one game, two games and --pid, and --stand-in.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"

checker=$win_build/tests/launcher/settings_caption_check.exe
game=launcher_test_$$.exe
scratch=$(mktemp -d "$win_build/launcher test.XXXXXX")
pitwright_folder="$scratch/Pitwright 2"
launcher=$pitwright_folder/pitwright.sh
game_folder="$scratch/Games/Live for Speed"
wine_link="$scratch/Launcher/runners/system wine/bin/wine"
decoys=$scratch/decoys
fake_wine=$scratch/fake/bin/wine
# pitwright.sh runs with these first on its PATH: Wine commands that are not the game's.
decoys_path=$decoys:$PATH
prefix_a="$scratch/Wine prefixes/lfs (test)"
home_b="$scratch/home of b"
prefix_b=$home_b/.wine
prefix_stand_in=$scratch/cache/pitwright/stand-in-prefix
# Every prefix whose programs this test starts: their wineservers end with it, and nothing else.
prefixes=()
failures=0

cleanup() {
    local prefix
    for prefix in "${prefixes[@]}"; do
        WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    done
    wait
    rm -rf "$scratch"
}
trap cleanup EXIT

check() {
    local what=$1
    shift
    if "$@"; then
        echo "launcher_test: ok: $what"
    else
        echo "launcher_test: FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

set_up_folders() {
    mkdir -p "$pitwright_folder" "$game_folder" "${wine_link%/*}" "$decoys"
    cp "$win_build/bin/pitwright.exe" "$win_build/bin/stand_in.exe" "$win_build/bin/Settings.ini" \
        "$root/app/pitwright.sh" "$pitwright_folder/"
    cp "$win_build/bin/stand_in.exe" "$game_folder/$game"
    cp "$win_build/bin/Settings.ini" "$game_folder/"
    ln -s "$(command -v wine)" "$wine_link"
    mkdir -p "${fake_wine%/*}"
    cp "$(command -v sleep)" "$fake_wine"
    local command
    for command in wine wine64 wineserver; do
        printf '#!/bin/sh\necho "decoy %s: not the Wine of the game" >&2\nexit 1\n' "$command" \
            >"$decoys/$command"
        chmod +x "$decoys/$command"
    done
}

# A prefix of this test's, the same as the build's, which is made for a virtual display: a copy
# takes a fraction of a second where Wine takes many seconds of CPU to make one.
new_prefix() {
    prefixes+=("$1")
    "$root/scripts/clone-wine-prefix" "$WINEPREFIX" "$1"
}

# The processes of this run's game: Wine shows the Windows program first in a process's command
# line, and the program's name is this run's own.
game_processes() {
    local entry first
    for entry in /proc/[0-9]*; do
        first=
        IFS= read -r -d '' first 2>/dev/null <"$entry/cmdline" || true
        [[ ${first##*[\\/]} == "$game" ]] && echo "${entry#/proc/}"
    done
    return 0
}

# Starts the game with the given car and environment (env's arguments) through the linked Wine,
# and sets `game_pid` to its process once Wine runs it. That need not be the process started: a
# 32-bit Wine loader runs a 64-bit program in a new process.
start_game() {
    local car=$1 before tries pid
    shift
    before=" $(game_processes | tr '\n' ' ') "
    env "$@" "$wine_link" "$game_folder/$game" --car "$car" &
    for ((tries = 0; tries < 600; tries++)); do
        for pid in $(game_processes); do
            [[ $before == *" $pid "* ]] || {
                game_pid=$pid
                return 0
            }
        done
        sleep 0.1
    done
    echo "launcher_test: the game did not start with car $car" >&2
    return 1
}

# Starts a game that needs neither Wine nor a prefix, through the command given (none, or one
# that runs what follows it, such as unshare), and sets `game_pid` to it once it runs: sleep under
# the name of a Wine loader, with the command line that Wine gives the game.
start_fake_game() {
    local tries
    "$@" bash -c 'exec -a "C:\\Games\\$0" "$1" 600' "$game" "$fake_wine" &
    game_pid=$!
    for ((tries = 0; tries < 100; tries++)); do
        [[ " $(game_processes | tr '\n' ' ') " == *" $game_pid "* ]] && return 0
        sleep 0.1
    done
    echo "launcher_test: the fake game did not start" >&2
    return 1
}

# True when a program in that prefix finds Pitwright showing the car of that name.
shows_car() {
    WINEPREFIX=$1 timeout 120 wine "$checker" "Settings - $2"
}

same_wine() {
    [[ $(readlink "/proc/$1/exe") == "$(readlink "/proc/$2/exe")" ]]
}

# A variable of a running process's environment, "unset" when it has none.
variable_of() {
    local entry
    [[ -r /proc/$1/environ ]] || return 1
    while IFS= read -r -d '' entry; do
        [[ $entry == "$2="* ]] && echo "${entry#*=}" && return
    done <"/proc/$1/environ"
    echo unset
}

has_variable() {
    local value
    value=$(variable_of "$1" "$2") && [[ $value == "$3" ]]
}

# A line of the output lists this process with this prefix.
lists_game() {
    local line pid rest
    while IFS= read -r line; do
        read -r pid rest <<<"$line"
        [[ $pid == "$2" && $rest == "$3" ]] && return 0
    done <"$1"
    return 1
}

# Waits up to two minutes for this line in the output.
wait_for_line() {
    local tries
    for ((tries = 0; tries < 1200; tries++)); do
        grep -qxF "$2" "$1" && return 0
        sleep 0.1
    done
    return 1
}

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

set_up_folders
out=$scratch/out

status=0
PATH=$decoys_path "$launcher" --game "$game" >"$out" 2>&1 || status=$?
check "no game: exit status 1" test $status == 1
check "no game: it says to start the game first" \
    test "$(cat "$out")" == "Start Live for Speed first, then run pitwright.sh."

# Games that pitwright.sh must not join, as a process of another mount namespace or one whose
# environment cannot be read: it refuses with one line and starts nothing. Making either takes root.
if ((EUID == 0)); then
    # The sandbox of a launcher: the game in a mount namespace of its own.
    start_fake_game unshare --mount --propagation private
    status=0
    PATH=$decoys_path "$launcher" --game "$game" >"$out" 2>&1 || status=$?
    check "game in a sandbox: exit status 1" test $status == 1
    check "game in a sandbox: it refuses and says to start Pitwright from the launcher" \
        test "$(cat "$out")" == "pitwright.sh: $game (process $game_pid) runs in another mount \
namespace than this script (a launcher's sandbox), where Pitwright cannot join it from outside: \
start pitwright.exe from the game's launcher instead (see README.txt)"
    stop "$game_pid"

    # The game as pitwright.sh finds it once the game has ended: in a mount namespace where both
    # run, the environment file of an ended process is mounted over the game's.
    export -f start_fake_game game_processes
    export game fake_wine launcher decoys_path out scratch
    status=0
    unshare --mount --propagation private bash -c '
        start_fake_game
        echo "$game_pid" >"$scratch/game pid"
        # Mounted while it runs: bash may reap a process that has ended before the mount.
        sleep 60 &
        ended=$!
        mount --bind "/proc/$ended/environ" "/proc/$game_pid/environ"
        kill "$ended"
        wait "$ended"
        PATH=$decoys_path "$launcher" --game "$game" >"$out" 2>&1' || status=$?
    game_pid=$(cat "$scratch/game pid")
    check "unreadable environment: exit status 1" test $status == 1
    check "unreadable environment: it says so and guesses no prefix" \
        test "$(cat "$out")" == "pitwright.sh: cannot read the environment of $game (process \
$game_pid), which names its Wine prefix: has it ended?"
    stop "$game_pid"
else
    echo "launcher_test: skipped without root: games in a sandbox or with an unreadable environment"
fi

new_prefix "$prefix_a"
start_game XRT WINEPREFIX="$prefix_a" WINEESYNC=0
game_a=$game_pid
# Started as a simple command, it keeps its process id when it becomes Pitwright.
PATH=$decoys_path "$launcher" --game "$game" >"$out" 2>&1 &
pitwright=$!
check "one game: Pitwright in the game's prefix shows its car" shows_car "$prefix_a" "XR GT Turbo"
check "one game: Pitwright runs with the game's Wine loader" same_wine "$pitwright" "$game_a"
check "one game: Pitwright runs in the game's prefix" \
    has_variable "$pitwright" WINEPREFIX "$prefix_a"
check "one game: Pitwright runs with the game's WINEESYNC" has_variable "$pitwright" WINEESYNC 0
check "one game: it says which prefix and Wine" grep -qxF "pitwright.sh: starting Pitwright in \
the Wine prefix $prefix_a with the Wine $(readlink "/proc/$game_a/exe") (game process $game_a)" \
    "$out"
echo "launcher_test: pitwright.sh said: $(cat "$out")"
stop "$pitwright"

# The second game has no WINEPREFIX: Wine runs it in the .wine folder of its home.
new_prefix "$prefix_b"
start_game FXO -u WINEPREFIX HOME="$home_b"
game_b=$game_pid
status=0
PATH=$decoys_path "$launcher" --game "$game" >"$out" 2>&1 || status=$?
check "two games: exit status 1" test $status == 1
check "two games: it asks for --pid" grep -q -- "--pid N" "$out"
check "two games: it lists the first with its prefix" lists_game "$out" "$game_a" "$prefix_a"
check "two games: it lists the second with its prefix" lists_game "$out" "$game_b" "$prefix_b"

WINEESYNC=1 PATH=$decoys_path "$launcher" --game "$game" --pid "$game_b" >"$out" 2>&1 &
pitwright=$!
check "--pid: Pitwright in that game's prefix shows its car" shows_car "$prefix_b" "FXO Turbo"
check "--pid: Pitwright runs with that game's Wine loader" same_wine "$pitwright" "$game_b"
check "--pid: Pitwright runs without a WINEESYNC that the game lacks" \
    has_variable "$pitwright" WINEESYNC unset
stop "$pitwright"

prefixes+=("$prefix_stand_in")
XDG_CACHE_HOME=$scratch/cache "$launcher" --stand-in >"$out" 2>&1 &
# Its prefix is there once it says so: a program started in it before would make it too.
check "--stand-in: it says which prefix and Wine" wait_for_line "$out" "pitwright.sh: starting \
the stand-in and Pitwright in the Wine prefix $prefix_stand_in with the Wine $(command -v wine)"
check "--stand-in: Pitwright in the stand-in's new prefix shows its car" \
    shows_car "$prefix_stand_in" "XR GT Turbo"

((failures == 0))
