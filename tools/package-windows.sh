#!/usr/bin/env bash
# Makes the Windows installer and the portable zip of a cross-build (see
# tools/build-windows.sh --package): BUILD/Mirvex-Setup-VERSION.exe, a
# per-user installation without administrator's rights (NSIS,
# cmake/windows/mirvex-setup.nsi), and BUILD/Mirvex-VERSION-portable.zip,
# the same files in one folder, to run from wherever it is unpacked.
#
# Usage: tools/package-windows.sh [BUILD]   (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build-win}")"
for built in win32ui/mirvex.exe cli/mirvex-cli.exe win32ui/guide/index.html; do
    [[ -f $build/$built ]] || { echo "no $build/$built: build it first" >&2; exit 2; }
done

tools/install-deps.sh nsis zip
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[[ -n $version ]] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 2; }

# makensis takes Windows paths as well as these.
setup="$build/Mirvex-Setup-$version.exe"
makensis -V2 -DVERSION="$version" -DBUILD="$build" -DSOURCE="$PWD" -DOUTFILE="$setup" \
    cmake/windows/mirvex-setup.nsi
echo "$setup"

portable="$build/Mirvex-$version-portable.zip"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/Mirvex/guide"
cp "$build/win32ui/mirvex.exe" "$build/cli/mirvex-cli.exe" "$stage/Mirvex/"
cp "$build/win32ui/guide/"* "$stage/Mirvex/guide/"
rm -f "$portable"
(cd "$stage" && zip -qr -X "$portable" Mirvex)
echo "$portable"
