#!/usr/bin/env bash
# The README's run command: builds everything and starts the programs with Wine. On a display it
# runs them until they are closed; without one (or under CI) it runs them on a virtual display,
# saves a screenshot of the stand-in, of Pitwright's main window with the stand-in's car and of
# its rim editor into docs/screenshots (the README shows them), and exits.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# Each program as its file in the build's bin folder and the title of its main window.
programs=(
    "stand_in.exe|Live for Speed"
    "pitwright.exe|Pitwright v2"
)
screenshots=$root/docs/screenshots
pids=()

start_program() {
    (cd "$win_build/bin" && exec wine "${1%%|*}") &
    pids+=($!)
}

# Waits until an X window of that title exists; fails if the programs ended before.
wait_for_window() {
    local title=$1
    for ((tries = 0; tries < 300; tries++)); do
        xwininfo -name "$title" >/dev/null 2>&1 && return 0
        kill -0 "${pids[@]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "run: no window \"$title\" appeared" >&2
    return 1
}

screenshot() {
    local file=$1 title=$2
    wait_for_window "$title" || return 1
    sleep 1 # the first paint
    import -window "$(xwininfo -name "$title" | awk '/Window id:/ {print $4}')" "$screenshots/$file"
    echo "run: screenshot of \"$title\" saved to $screenshots/$file"
}

# A left click at a point of a window's client area, both given in twips as the program lays
# them out (15 twips a pixel at the virtual display's 96 dpi). The window's frame is what its X
# window holds around the client area: equal borders and the caption on top.
click_in_client() {
    local title=$1 client_width=$2 client_height=$3 x=$4 y=$5 geometry left top width height
    geometry=$(xwininfo -name "$title")
    left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
    top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
    width=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
    height=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")
    local border=$(((width - client_width / 15) / 2))
    local caption=$((height - client_height / 15 - border))
    xdotool mousemove --sync $((left + border + x / 15)) $((top + caption + y / 15)) click 1
}

# Runs on the virtual display that xvfb-run provides.
take_screenshots() {
    mkdir -p "$screenshots"
    local status=0
    # One after the other, so that no window covers the one before in its screenshot.
    for program in "${programs[@]}"; do
        local file=${program%%|*}
        start_program "$program"
        screenshot "${file%.exe}.png" "${program#*|}" || status=1
    done
    # The middle of Rim Editor: the button's rectangle inside the settings panel, plus the
    # panel's place in the 3495 x 5040 client area.
    click_in_client "Pitwright v2" 3495 5040 $((120 + 120 + 3015 / 2)) $((120 + 3240 + 255 / 2)) &&
        screenshot rim_editor.png " Rim Editor" || status=1
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
    finish_wine
    return $status
}

if [[ ${1:-} == --screenshots ]]; then
    take_screenshots
    exit
fi

"$root/scripts/setup.sh"
configure_and_build
if [[ -n ${DISPLAY:-} && ${CI:-} != true ]]; then
    prepare_wine_prefix Y
    for program in "${programs[@]}"; do start_program "$program"; done
    wait "${pids[@]}" || true
    finish_wine
else
    prepare_wine_prefix N
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "${BASH_SOURCE[0]}" --screenshots
fi
