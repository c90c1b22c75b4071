#!/usr/bin/env bash
# Pictures of the shell's small windows and shared widgets: the empty-result panels, the
# bill-state marks, the pop-up close buttons, the back arrow, the password reveal eyes,
# the tray menu icons and the consultant icon. Blue #337cc9 for the single-store edition,
# green #23c499 for the chain-store edition, greys for empty states.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out"
font=Noto-Sans-CJK-SC

# Empty-result pictures (200 x 200 on the panel's white): a receipt, a parcel, a lens.
convert -size 200x200 xc:white -fill "#eef2f7" -stroke "#c5cdd8" -strokewidth 3 \
  -draw "polyline 50,30 150,30 150,170 135,160 120,170 105,160 90,170 75,160 60,170 50,160 50,30" \
  -stroke "#c5cdd8" -strokewidth 4 -draw "line 70,65 130,65" -draw "line 70,90 130,90" \
  -draw "line 70,115 110,115" "$out/nosaledata.png"
convert -size 200x200 xc:none -fill "#eef2f7" -stroke "#c5cdd8" -strokewidth 3 \
  -draw "polygon 100,35 165,65 165,140 100,170 35,140 35,65" \
  -draw "polyline 35,65 100,95 165,65" -draw "line 100,95 100,170" \
  -stroke "#c5cdd8" -strokewidth 3 -draw "line 67,50 132,80" "$out/nonoticedata.png"
convert -size 200x200 xc:white -fill "#eef2f7" -stroke "#c5cdd8" -strokewidth 6 \
  -draw "circle 88,88 88,38" -strokewidth 12 -draw "line 124,124 162,162" \
  -stroke "#c5cdd8" -strokewidth 4 -draw "line 70,88 106,88" "$out/no_product_data.png"

# Bill-state marks (36 x 20) drawn in place of the row number: part or all returned.
mark() { # colour, text, output
  convert -size 36x20 xc:none -fill "$1" -stroke none -draw "roundrectangle 0,0 35,19 4,4" \
    -fill white -font "$font" -pointsize 12 -gravity center -annotate +0+0 "$2" "$3"
}
mark "#ec9950" "部分" "$out/returnPartIcon.png"
mark "#ff6666" "全退" "$out/returnAllIcon.png"

# Pop-up close buttons (31 x 31): a white cross; hover on a darker round.
popclose() { # ground, output
  convert -size 31x31 xc:none -fill "$1" -stroke none -draw "circle 15,15 15,2" \
    -stroke white -strokewidth 2 -draw "line 10,10 20,20" -draw "line 20,10 10,20" "$2"
}
popclose none "$out/popCloseNormal.png"
popclose "#2a6aad" "$out/popCloseTouch.png"
popclose none "$out/Cexit1.png"
popclose "#1ea47f" "$out/Cexit2.png"

# Back arrow (40 x 40, white) for full-window screens.
convert -size 40x40 xc:none -stroke white -strokewidth 3 -fill none \
  -draw "polyline 22,8 10,20 22,32" -draw "line 10,20 32,20" "$out/back.png"

# Password reveal (22 x 16): an open eye (text shown) and a struck-through one.
convert -size 22x16 xc:none -stroke "#7d7d7d" -strokewidth 1.5 -fill none \
  -draw "ellipse 11,8 9,5 0,360" -fill "#7d7d7d" -draw "circle 11,8 11,5" "$out/view2.png"
convert -size 22x16 xc:none -stroke "#7d7d7d" -strokewidth 1.5 -fill none \
  -draw "ellipse 11,8 9,5 0,360" -draw "line 3,14 19,2" "$out/view.png"

# Tray menu icons (16 x 16): a window, a globe, a power sign.
convert -size 16x16 xc:none -stroke "#337cc9" -strokewidth 1.5 -fill none \
  -draw "rectangle 2,3 13,12" -draw "line 2,6 13,6" "$out/tray_1.png"
convert -size 16x16 xc:none -stroke "#337cc9" -strokewidth 1.2 -fill none \
  -draw "circle 8,8 8,2" -draw "ellipse 8,8 3,6 0,360" -draw "line 2,8 14,8" "$out/tray_2.png"
convert -size 16x16 xc:none -stroke "#ff6666" -strokewidth 1.5 -fill none \
  -draw "arc 2,3 14,15 -60,240" -draw "line 8,1 8,8" "$out/tray_7.png"

# Consultant icon (40 x 40): a headset.
convert -size 40x40 xc:none -stroke "#337cc9" -strokewidth 2.5 -fill none \
  -draw "arc 6,6 34,34 180,360" -fill "#337cc9" -draw "roundrectangle 5,18 11,28 2,2" \
  -draw "roundrectangle 29,18 35,28 2,2" -fill none -draw "arc 20,22 34,34 0,90" "$out/zsgwicon.png"
