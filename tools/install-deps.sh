#!/usr/bin/env bash
# Installs, from Debian's archive, whatever the build, the tests and the
# program need and this machine lacks. Run as root (or through sudo).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev            # Qt Core, Widgets, Test; uic, moc, rcc
    libgtest-dev libgmock-dev
    fonts-arphic-uming      # "AR PL UMing CN", the Song-style font closest to 宋体
    fonts-wqy-microhei      # a CJK font, so the Chinese texts show
    qt6-translations-l10n   # Qt's own texts (dialogs, buttons, menus) in Chinese
)
# Extra packages by name; "windows" stands for the cross-build for Windows
# and wine to run its tests, "packaging" for what the Debian package needs
# (the manual page's help2man, dpkg-shlibdeps) and what checks it and its
# desktop files.
for extra in "$@"; do
    case $extra in
    windows) packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 nsis zip) ;;
    packaging) packages+=(help2man dpkg-dev lintian appstream desktop-file-utils) ;;
    *) packages+=("$extra") ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [[ ${#missing[@]} -gt 0 ]]; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
