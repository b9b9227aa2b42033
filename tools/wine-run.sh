#!/usr/bin/env bash
# Runs a Windows program of the cross-build under wine64, in a wine prefix
# of its own (made on first use; MIRVEX_WINEPREFIX overrides where), with
# wine's messages off. HOME and the XDG folders are used as they are set:
# wine links the prefix's user folders to $HOME.
set -euo pipefail
prefix=${MIRVEX_WINEPREFIX:-${TMPDIR:-/tmp}/mirvex-wine-$(id -u)}
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
exec /usr/lib/wine/wine64 "$@"
