#!/usr/bin/env bash
# Builds into ./build (Ninja, ccache): the targets named on the command line, or everything.
#   scripts/build.sh            the program, the tests and the tools
#   scripts/build.sh cashier    only what the program needs
# A configured build folder is not configured again: Ninja re-runs CMake by itself when a
# CMakeLists.txt changes, and a needless configure would only cost time.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of compile jobs (on a shared machine,
# e.g. CMAKE_BUILD_PARALLEL_LEVEL=2); without it every core is used.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build-env.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
