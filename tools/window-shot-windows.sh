#!/usr/bin/env bash
# Takes the picture of the window on Windows (docs/window-windows.png), as
# wine draws it: starts a virtual screen with a window manager, starts
# mirvex.exe under wine64 in a prefix of its own, puts two folder paths of a
# small sample tree in as a user would, runs it, and captures the screen.
#
# Usage: tools/window-shot-windows.sh [PROGRAM [OUTPUT]]
#   PROGRAM  default build-win/win32ui/mirvex.exe (tools/build-windows.sh builds it)
#   OUTPUT   default docs/window-windows.png
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-build-win/win32ui/mirvex.exe}"
output="$(realpath -m "${2:-docs/window-windows.png}")"
[[ -f "$program" ]] || { echo "no program at $program" >&2; exit 2; }

tools/install-deps.sh windows xvfb x11-utils openbox xdotool xclip imagemagick

# wine's server of the sample's prefix goes first.
before_cleanup() {
    WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
}
source tools/virtual-screen.sh
start_virtual_screen

make_sample_tree

# Nothing of the user's own: wine's prefix, and the user folders it links
# to, are the sample's.
use_private_home
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
# The system's own texts (the menu bar, the title) are in wine's Tahoma,
# which has no Chinese: Windows links a Chinese face to it, so here it is
# replaced by the CJK font there is.
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma \
    /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
program="$(realpath "$program")"
# Started in the sample's folder, so that the paths (and the log) are short.
(cd "$work" && exec /usr/lib/wine/wine64 "$program" >/dev/null 2>&1) &
pids+=($!)
window="$(xdotool search --sync --onlyvisible --name '文件和文件夹同步工具' | head -1)"
xdotool windowactivate --sync "$window"
# wine gives the focus to the first path box a moment after the activation.
sleep 1

# The focus starts in the first path box; Tab goes on by the tab order to
# the second box and then to Run. xdotool cannot type Chinese: the paths
# go in through the clipboard.
paste() {
    printf '%s' "$1" | xclip -selection clipboard 2>/dev/null
    xdotool key ctrl+v
}
paste '照片\'
xdotool key Tab Tab
paste '备份\'
xdotool key Tab Tab Tab Tab Tab Tab space
# The run ends with the log's closing line; the pane shows it at once. The
# picture waits for the window to have painted it.
sleep 3

import -window "$window" -frame "$output"
echo "wrote $output"
