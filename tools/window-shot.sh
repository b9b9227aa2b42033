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

tools/install-deps.sh xvfb x11-utils openbox xdotool xclip imagemagick

source tools/virtual-screen.sh
start_virtual_screen

make_sample_tree

use_private_home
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
