#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the program.
# The window needs a display; without one, this says so, shows how to run
# mirvex-cli instead and ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
if [[ ! -x build/ui/mirvex ]]; then
    exec build/cli/mirvex-cli --help
fi

# Whether Qt can show the window: QT_QPA_PLATFORM, when set, lists the
# platforms to try (separated by ';', each with optional ':' arguments).
# X11 and Wayland need their display named; the others (offscreen, vnc,
# linuxfb, eglfs, ...) draw without a desktop's display.
has_display() {
    local platforms platform
    if [[ -z ${QT_QPA_PLATFORM:-} ]]; then
        [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]
        return
    fi
    IFS=';' read -r -a platforms <<<"$QT_QPA_PLATFORM"
    for platform in "${platforms[@]}"; do
        case ${platform%%:*} in
        xcb) [[ -n ${DISPLAY:-} ]] && return 0 ;;
        wayland*) [[ -n ${WAYLAND_DISPLAY:-} ]] && return 0 ;;
        *) return 0 ;;
        esac
    done
    return 1
}

if ! has_display; then
    cat >&2 <<'TEXT'

The window needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY
are empty). Start it from a desktop session, or use the command-line front
end, which runs the same comparisons without a display. For example, to
report what a two-way run by date would copy between two folders:

    build/cli/mirvex-cli --by=date --no-sync data/ backup/

Its options:

    build/cli/mirvex-cli --help
TEXT
    exit 1
fi
exec build/ui/mirvex "$@"
