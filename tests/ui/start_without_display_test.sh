#!/usr/bin/env bash
# The window started where no display can be opened: it must end with exit
# status 1 and an explanation that points to mirvex-cli, never abort.
# Usage: start_without_display_test.sh PATH_TO_MIRVEX
set -uo pipefail
mirvex=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
ulimit -c 0 # a failing case must not leave a core dump behind

# An X display number with no server behind it.
absent=900
while [[ -e /tmp/.X11-unix/X$absent ]]; do absent=$((absent + 1)); done

failures=0
# Each case: its name, then the environment it starts the window in.
check() {
    local name=$1
    shift
    local status
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" \
        timeout 60 "$mirvex" >"$work/out" 2>"$work/err"
    status=$?
    if [[ $status -ne 1 ]]; then
        echo "FAIL $name: exit status $status, expected 1"
        failures=$((failures + 1))
    elif ! grep -q 'the window needs a display' "$work/err" ||
        ! grep -q "mirvex-cli --help" "$work/err"; then
        echo "FAIL $name: no explanation on standard error"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
    [[ $status -eq 1 ]] || sed 's/^/     | /' "$work/err"
}

check "no display named"
check "X display without a server" QT_QPA_PLATFORM=xcb DISPLAY=:$absent
check "Wayland display without a server" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=absent-$absent
check "unknown platform" QT_QPA_PLATFORM=no-such-platform

exit $((failures > 0))
