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

tools/install-deps.sh windows xvfb openbox xdotool xclip imagemagick

work="$(mktemp -d)"
pids=()
cleanup() {
    WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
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
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
# Windows are managed (and can be activated) once openbox has said it runs.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break
    sleep 0.1
done

# The sample: side 2 lacks one file, has an older copy of another, and a
# sub-folder of side 1 is missing on it.
mkdir -p "$work/照片/2023" "$work/备份"
printf 'a%.0s' {1..2048} >"$work/照片/旅行.jpg"
printf 'b%.0s' {1..512} >"$work/照片/家人.jpg"
printf 'c%.0s' {1..100} >"$work/照片/2023/春节.jpg"
printf 'b%.0s' {1..300} >"$work/备份/家人.jpg"

# Nothing of the user's own: wine's prefix, and the user folders it links
# to, are the sample's.
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
mkdir -p "$HOME"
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
