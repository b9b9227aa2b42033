#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) and runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."

# LibreOffice reads saved logs back in the tests, as a word processor would.
tools/install-deps.sh libreoffice-writer-nogui
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DMIRVEX_SANITIZE=ON -DMIRVEX_WERROR=ON
cmake --build build-test
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure --timeout 300 -j "$(nproc)"
