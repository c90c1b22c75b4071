#!/usr/bin/env bash
# Pictures of the numeric keypad: the "open by default" switch, on and off.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out"

# On: a blue pill with the knob at the right.
convert -size 50x24 xc:none -fill "#4fa4ea" -draw "roundrectangle 1,1 48,22 11,11" \
  -fill white -draw "circle 37,12 37,3" \
  "$out/open.png"

# Off: a grey pill with the knob at the left.
convert -size 50x24 xc:none -fill "#c8c8c8" -draw "roundrectangle 1,1 48,22 11,11" \
  -fill white -draw "circle 12,12 12,3" \
  "$out/close.png"
