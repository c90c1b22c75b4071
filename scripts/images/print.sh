#!/usr/bin/env bash
# Pictures of the print settings page and the printer picker: the check mark, the round
# choice marks, the pen of the printer button and the popup's close button.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out"

# Chosen: a blue box with a white tick.
convert -size 20x20 xc:none -fill "#0087ef" -draw "roundrectangle 0,0 19,19 3,3" \
  -stroke white -strokewidth 2 -fill none -draw "polyline 4,10 8,14 15,6" "$out/gou.png"

# Not chosen: an empty grey ring.
convert -size 20x20 xc:none -fill white -stroke "#b4b4b4" -strokewidth 1.5 \
  -draw "circle 10,10 10,2" "$out/radionochoose.png"

# Chosen: a blue ring with a blue dot.
convert -size 20x20 xc:none -fill white -stroke "#0087ef" -strokewidth 1.5 \
  -draw "circle 10,10 10,2" -stroke none -fill "#0087ef" -draw "circle 10,10 10,6" \
  "$out/radiochoose.png"

# The printer button: a grey pen.
convert -size 18x18 xc:none -stroke "#7d7d7d" -strokewidth 2 -fill none \
  -draw "line 4,14 13,5" -draw "line 11,3 15,7" -draw "line 3,15 3,12" -draw "line 3,15 6,15" \
  "$out/pen.png"

# The popup's close button, at rest and under the pointer.
convert -size 17x17 xc:none -stroke white -strokewidth 2 -draw "line 3,3 13,13" -draw "line 13,3 3,13" \
  "$out/popCloseNormal.png"
convert -size 17x17 xc:none -stroke "#cfe6fb" -strokewidth 3 -draw "line 3,3 13,13" -draw "line 13,3 3,13" \
  "$out/popCloseTouch.png"
