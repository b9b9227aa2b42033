#!/usr/bin/env bash
# Cross-builds Mirvex for 64-bit Windows with mingw-w64 (build-win), installing
# the toolchain and wine when missing. Without arguments it builds
# mirvex-cli.exe alone; with --test it builds everything and runs the tests
# under wine. The window is not built: Debian has no Qt for Windows (see
# docs/windows.md).
set -euo pipefail
cd "$(dirname "$0")/.."

test=false
[[ ${1:-} == --test ]] && test=true

tools/install-deps.sh windows
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVEX_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
    -DMIRVEX_BUILD_TESTS="$($test && echo ON || echo OFF)"
if ! $test; then
    cmake --build build-win --target mirvex-cli
    echo "build-win/cli/mirvex-cli.exe"
    exit 0
fi
# One wine prefix for the whole build, made before the test programs are
# first run (listing their tests while building, then in parallel).
export MIRVEX_WINEPREFIX=${MIRVEX_WINEPREFIX:-$PWD/build-win/wine-prefix}
# A prefix made without a display or 32-bit wine may report what it could
# not set up for them, and is whole all the same: the tests tell.
tools/wine-run.sh wineboot --init || echo "build-windows.sh: wineboot reported a problem; going on" >&2
cmake --build build-win
ctest --test-dir build-win --output-on-failure --timeout 300 -j "$(nproc)"
