#!/usr/bin/env bash
# Checks that every C and C++ file in the repository is laid out as .clang-format
# says, changing nothing: each file that differs is named with its first
# differences, and the status is 1. `clang-format -i FILE` lays a file out.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh clang-format
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.cc' '*.hpp' '*.c')
if [[ ${#files[@]} -eq 0 ]]; then
    echo "format-check.sh: no C++ file found" >&2
    exit 1
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format-check.sh: ${#files[@]} files laid out as .clang-format says"
