# What the window pictures share, sourced by tools/window-shot*.sh: a work
# folder removed at the end with every process started (`pids`), a virtual
# screen with a window manager, a small sample tree in the work folder, and
# the user's folders in it too, so that nothing of the user's own is used.
# A script that needs more at the end defines `before_cleanup` first.

work="$(mktemp -d)"
pids=()
cleanup() {
    if declare -F before_cleanup >/dev/null; then
        before_cleanup
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb on a free display, and openbox on it, once each is ready.
start_virtual_screen() {
    local display=90
    while [[ -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
    export DISPLAY=":$display"
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    pids+=($!)
    # Windows are managed (and can be activated) once openbox says it runs.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break
        sleep 0.1
    done
}

# The sample: side 2 lacks one file, has an older copy of another, and a
# sub-folder of side 1 is missing on it.
make_sample_tree() {
    mkdir -p "$work/照片/2023" "$work/备份"
    printf 'a%.0s' {1..2048} >"$work/照片/旅行.jpg"
    printf 'b%.0s' {1..512} >"$work/照片/家人.jpg"
    printf 'c%.0s' {1..100} >"$work/照片/2023/春节.jpg"
    printf 'b%.0s' {1..300} >"$work/备份/家人.jpg"
}

use_private_home() {
    export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
    export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
    mkdir -p "$HOME"
}
