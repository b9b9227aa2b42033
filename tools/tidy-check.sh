#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over the sources of the
# engine, the platform layer (the Linux side), the window's rules and the
# command line, as the test build (build-test, configured by
# tools/run-tests.sh or `cmake --preset asan`) compiles them. Any finding is
# an error: the status is 1. Jobs: the first argument, else every processor.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh clang-tidy
if [[ ! -f build-test/compile_commands.json ]]; then
    echo "tidy-check.sh: configure build-test first (cmake --preset asan)" >&2
    exit 1
fi
run-clang-tidy -quiet -p build-test -j "${1:-$(nproc)}" \
    -header-filter="^$PWD/(engine|platform|frontend|cli)/" \
    "^$PWD/(engine|frontend|cli|platform/posix)/.*\.cpp$" "^$PWD/platform/[^/]*\.cpp$"
