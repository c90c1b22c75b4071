#!/usr/bin/env bash
# Redraws every picture the program compiles in. Each scripts/images/*.sh draws the pictures
# of one part of the program with ImageMagick into cashier/resource/...; the results are
# committed, so building never needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "ImageMagick is needed: apt-get install imagemagick"; exit 1; }
for script in scripts/images/*.sh; do
  echo "drawing: $script"
  bash "$script"
done
