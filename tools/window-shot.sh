#!/usr/bin/env bash
# Takes the README's picture of the window (docs/window.png): starts a
# virtual screen with a window manager, starts the program in Chinese,
# types two folder paths of a small sample tree as a user would, runs it,
# and captures the window with its frame.
#
# Usage: tools/window-shot.sh [PROGRAM [OUTPUT]]
#   PROGRAM  default build/ui/mirvex (tools/run.sh builds it)
#   OUTPUT   default docs/window.png
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build/ui/mirvex}"
output="$(realpath -m "${2:-docs/window.png}")"
[[ -x "$program" ]] || { echo "no program at $program" >&2; exit 2; }

tools/install-deps.sh xvfb openbox xdotool xclip imagemagick

work="$(mktemp -d)"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number.
display=90
while [[ -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The sample: side 2 lacks one file, has an older copy of another, and a
# sub-folder of side 1 is missing on it.
mkdir -p "$work/照片/2023" "$work/备份"
printf 'a%.0s' {1..2048} >"$work/照片/旅行.jpg"
printf 'b%.0s' {1..512} >"$work/照片/家人.jpg"
printf 'c%.0s' {1..100} >"$work/照片/2023/春节.jpg"
printf 'b%.0s' {1..300} >"$work/备份/家人.jpg"

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"
program="$(realpath "$program")"
# Started in the sample's folder, so that the paths (and the log) are short.
(cd "$work" && LANG=zh_CN.UTF-8 exec "$program" >/dev/null 2>&1) &
pids+=($!)
window="$(xdotool search --sync --onlyvisible --class mirvex | head -1)"
xdotool windowactivate --sync "$window"
sleep 1

# The focus starts in the first path box; Tab goes on by the tab order to
# the second box and then to Run. xdotool cannot type Chinese: the paths
# go in through the clipboard.
paste() {
    printf '%s' "$1" | xclip -selection clipboard 2>/dev/null
    xdotool key ctrl+v
}
paste "照片/"
xdotool key Tab Tab
paste "备份/"
xdotool key Tab Tab Tab Tab Tab Tab space
sleep 2

import -window "$window" -frame "$output"
echo "wrote $output"
