#!/usr/bin/env bash
# Builds into ./build (Ninja, ccache): the targets named on the command line, or everything.
#   scripts/build.sh            the program, the tests and the tools
#   scripts/build.sh cashier    only what the program needs
# A configured build folder is not configured again: Ninja re-runs CMake by itself when a
# CMakeLists.txt changes, and a needless configure would only cost time.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
