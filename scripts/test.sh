#!/usr/bin/env bash
# Sets up, builds and runs every test headless under ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd build
QT_QPA_PLATFORM=offscreen bash ../scripts/ctest.sh --output-on-failure -j"$(nproc)"
