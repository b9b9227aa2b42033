#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
if [[ -x build/ui/mirvex ]]; then
    exec build/ui/mirvex "$@"
fi
exec build/cli/mirvex-cli --help
