#!/usr/bin/env bash
# Builds the Debian package build-deb/mirvex_<version>_<arch>.deb: a Release
# build without the tests (the deb preset of CMakePresets.json), packed by
# CPack, which reads the package's dependencies from its programs. Any
# arguments go to the configure step, e.g.
#   tools/build-deb.sh -DMIRVEX_PACKAGE_MAINTAINER="Name <address>"
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh packaging
cmake --preset deb "$@"
cmake --build --preset deb
rm -f build-deb/mirvex_*.deb
(cd build-deb && cpack -G DEB)
ls build-deb/mirvex_*.deb
