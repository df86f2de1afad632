#!/usr/bin/env bash
# Builds the Debian package build-deb/tavrel_<version>_<arch>.deb: the program,
# its Resource folder (links to fonts-urw-base35, a dependency), the manual
# page and the documentation, installed under /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_BENCH=OFF \
      -DTAVREL_LINK_SYSTEM_FONTS=ON -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack -G DEB)
ls build-deb/*.deb
