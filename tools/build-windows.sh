#!/usr/bin/env bash
# Cross-builds Mirvex for 64-bit Windows with mingw-w64 (build-win), installing
# the toolchain and wine when missing. Without arguments it builds mirvex.exe
# (the window, drawn with the system's own controls: win32ui/, see
# docs/windows.md) and mirvex-cli.exe; with --test it builds everything and
# runs the tests under wine; with --package it makes the installer and the
# portable zip (tools/package-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

test=false
package=false
[[ ${1:-} == --test ]] && test=true
[[ ${1:-} == --package ]] && package=true

tools/install-deps.sh windows
# The windows preset (CMakePresets.json): build-win, Release, the mingw-w64
# toolchain, warnings as errors.
cmake --preset windows -DMIRVEX_BUILD_TESTS="$($test && echo ON || echo OFF)"
if $package; then
    cmake --build build-win --target mirvex mirvex-cli
    tools/package-windows.sh build-win
    exit 0
fi
if ! $test; then
    cmake --build build-win --target mirvex mirvex-cli
    echo "build-win/win32ui/mirvex.exe"
    echo "build-win/cli/mirvex-cli.exe"
    exit 0
fi
# One wine prefix for the whole build, made before the test programs are
# first run (listing their tests while building, then in parallel).
export MIRVEX_WINEPREFIX=${MIRVEX_WINEPREFIX:-$PWD/build-win/wine-prefix}
export WINEPREFIX=$MIRVEX_WINEPREFIX
# One wine server for the whole run, kept until the end: otherwise it leaves
# when its last program ends, and a program started as it leaves may fail
# before running at all.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w
mkdir -p build-win "$WINEPREFIX"
/usr/lib/wine/wineserver -p </dev/null >build-win/wine.log 2>&1
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
# wineboot starts wine's own services, which live as long as the server: so
# that they hold no test program's output open, theirs goes to the same
# file. A prefix made without a display or 32-bit wine may report what it
# could not set up for them, and is whole all the same: the tests tell.
if ! tools/wine-run.sh wineboot --init </dev/null >>build-win/wine.log 2>&1; then
    echo "build-windows.sh: wineboot reported a problem (build-win/wine.log); going on" >&2
fi
# The window's tests open real windows in a prefix with no display: wine's
# display-less graphics driver gives them windows that are never shown. The
# desktop that wineboot started keeps the driver it started with, so the
# server starts again, and the desktop with it on its first use.
tools/wine-run.sh reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
    </dev/null >>build-win/wine.log 2>&1
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w
/usr/lib/wine/wineserver -p </dev/null >>build-win/wine.log 2>&1
cmake --build --preset windows
ctest --preset windows -j "$(nproc)"
