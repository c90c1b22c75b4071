#!/usr/bin/env bash
# Sets up, builds and runs every test headless under ctest. The office's tests run on PostgreSQL
# too: a private cluster of the build's own (scripts/pg.sh) is started for them and stopped at
# the end, whatever the tests did.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
bash scripts/build.sh
trap 'bash "$root/scripts/pg.sh" stop "$root/build/pg"' EXIT
pgenv=$(bash scripts/pg.sh start build/pg)
eval "$pgenv"
cd build
QT_QPA_PLATFORM=offscreen bash ../scripts/ctest.sh --output-on-failure -j"$(nproc)"
