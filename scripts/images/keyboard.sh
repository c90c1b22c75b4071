#!/usr/bin/env bash
# Pictures of the full on-screen keyboard: the Backspace key and the hide key. Both are
# white line drawings on transparent ground, for keys painted #647bae.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out"

# Backspace: a tag pointing left with a cross in it.
convert -size 44x32 xc:none -stroke white -strokewidth 2.5 -fill none \
  -draw "polygon 3,16 13,4 41,4 41,28 13,28" \
  -draw "line 20,10 32,22" -draw "line 32,10 20,22" \
  "$out/delete.png"

# Hide: a small keyboard over a downward chevron.
convert -size 40x36 xc:none -stroke white -strokewidth 2 -fill none \
  -draw "roundrectangle 3,2 37,22 3,3" \
  -stroke none -fill white \
  -draw "rectangle 8,7 11,10" -draw "rectangle 15,7 18,10" -draw "rectangle 22,7 25,10" -draw "rectangle 29,7 32,10" \
  -draw "rectangle 8,13 11,16" -draw "rectangle 29,13 32,16" -draw "rectangle 14,14 26,16" \
  -fill none -stroke white -strokewidth 2.5 \
  -draw "polyline 13,27 20,33 27,27" \
  "$out/minumKeyboard.png"
