#!/usr/bin/env bash
# Pictures of the cart's promotions: the full-reduction badge drawn at the right edge of the
# checkout area while a reduction comes off the bill (a red tag with "满减").
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out"
font=Noto-Sans-CJK-SC

convert -size 46x26 xc:none -fill "#f25a3c" -stroke none -draw "roundrectangle 0,0 45,25 4,4" \
  -fill white -font "$font" -pointsize 14 -gravity center -annotate +0+0 "满减" \
  "$out/fullreduamticon.png"
