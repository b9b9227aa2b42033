#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."

# LibreOffice reads saved logs back in the tests, as a word processor would;
# the packaging tools make the manual page and validate the desktop files.
tools/install-deps.sh libreoffice-writer-nogui packaging
# The asan preset (CMakePresets.json): build-test, Debug, warnings as errors.
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
