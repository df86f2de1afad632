#!/usr/bin/env bash
# Installs what is missing, builds tavrel and converts the example PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_BENCH=OFF
cmake --build build -j"$(nproc)"
mkdir -p out
rc=0
build/tavrel examples/sample.pdf out/sample.png || rc=$?
if [ -f out/sample.png ]; then
  echo "Converted examples/sample.pdf to $(pwd)/out/sample.png"
else
  echo "tavrel exited with code $rc; no image was written"
fi
