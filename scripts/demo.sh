#!/usr/bin/env bash
# Installs what is missing, builds tavrel and converts the example PDF to
# out/sample.png. Exits with tavrel's exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target tavrel -j"$(nproc)"
mkdir -p out
rm -f out/sample.png
rc=0
build/tavrel examples/sample.pdf out/sample.png || rc=$?
if [ "$rc" -eq 0 ] && [ -f out/sample.png ]; then
  echo "Converted examples/sample.pdf to $(pwd)/out/sample.png"
else
  echo "tavrel exited with code $rc; no image was written (out/sample.png)" >&2
fi
exit "$rc"
