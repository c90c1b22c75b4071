#!/usr/bin/env bash
# Pictures of the return window: the row mark of a return line (an empty box / a blue box
# with a white tick, 18 x 18) and the whole-bill switch in its amount mode (107 x 41,
# "整单减退" with two arrows), single-store blue and chain green.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out/chain"

convert -size 18x18 xc:none -fill white -stroke "#b2b2b2" -strokewidth 1.5 \
  -draw "roundrectangle 1,1 16,16 3,3" "$out/checkBoxNormal.png"
convert -size 18x18 xc:none -fill "#337cc9" -stroke "#337cc9" -strokewidth 1.5 \
  -draw "roundrectangle 1,1 16,16 3,3" -fill none -stroke white -strokewidth 2.5 \
  -draw "polyline 4,9 8,13 14,5" "$out/duigou.png"

font=Noto-Sans-CJK-SC
switch() { # colour, caption, output
  convert -size 107x41 xc:none -fill "$1" -font "$font" -pointsize 14 -gravity west \
    -annotate +10+0 "$2" \
    -stroke "$1" -strokewidth 1.5 -fill none \
    -draw "line 82,16 98,16" -draw "polyline 94,12 98,16 94,20" \
    -draw "line 98,25 82,25" -draw "polyline 86,21 82,25 86,29" "$3"
}
switch "#58a6f3" "整单减退" "$out/zdjt.png"
switch "#23c499" "整单减退" "$out/chain/c_zdjt.png"
