#!/usr/bin/env bash
# Pictures of the product query window: the disabled-goods switch of both editions, the page
# buttons, the class header's icon, the unit chooser's arrow and the back button.
#
# The switch says what the list holds: state "0" lists the goods on sale only, so its
# picture (show.png, chain/Cdisplay.png) is a grey switch turned off, captioned "隐藏"
# (disabled goods hidden); state "1" also lists the disabled goods, so its picture
# (dis_show.png, chain/Cplay.png) is a switch turned on in the edition's colour, captioned
# "显示".
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out/chain"
font=Noto-Sans-CJK-SC

# 69 x 24 slider: track, knob on the side of its state, caption on the other side.
switch() { # track colour, knob side (left|right), caption, output
  local x0=2 cx=12 tx=30
  if [ "$2" = right ]; then cx=57; tx=8; fi
  convert -size 69x24 xc:none -fill "$1" -stroke none \
    -draw "roundrectangle 0,0 68,23 11,11" \
    -fill white -draw "circle $cx,12 $cx,$x0" \
    -font "$font" -pointsize 11 -fill white -gravity northwest -annotate +$tx+4 "$3" "$4"
}
switch "#b8bec6" left "隐藏" "$out/show.png"
switch "#4fa4ea" right "显示" "$out/dis_show.png"
switch "#b8bec6" left "隐藏" "$out/chain/Cdisplay.png"
switch "#23c499" right "显示" "$out/chain/Cplay.png"

# 36 x 36 page buttons: a round button with a chevron; lighter when the mouse is over it,
# grey when there is no page that way.
page() { # fill, chevron points, output
  convert -size 36x36 xc:none -fill "$1" -stroke none -draw "circle 18,18 18,1" \
    -fill none -stroke white -strokewidth 3 -draw "polyline $2" "$3"
}
page "#4fa4ea" "21,10 13,18 21,26" "$out/left_bg.png"
page "#78b9f0" "21,10 13,18 21,26" "$out/left_touch_bg.png"
page "#d5d9de" "21,10 13,18 21,26" "$out/left_dis_bg.png"
page "#4fa4ea" "15,10 23,18 15,26" "$out/right_bg.png"
page "#78b9f0" "15,10 23,18 15,26" "$out/right_touch_bg.png"
page "#d5d9de" "15,10 23,18 15,26" "$out/right_dis_bg.png"

# 22 x 22 class header icon: three white bars of a list.
convert -size 22x22 xc:none -fill white -stroke none \
  -draw "rectangle 2,4 5,7" -draw "rectangle 8,4 20,7" \
  -draw "rectangle 2,10 5,13" -draw "rectangle 8,10 20,13" \
  -draw "rectangle 2,16 5,19" -draw "rectangle 8,16 20,19" "$out/class_label_icon.png"

# 12 x 8 arrow of the unit chooser.
convert -size 12x8 xc:none -fill "#666666" -stroke none -draw "polygon 1,1 11,1 6,7" "$out/arrowDown.png"

# 99 x 99 back button of the title bar: a white arrow and "返回" on the edition's colour is
# drawn by the sheet; the picture itself is transparent around the mark.
back() { # output
  convert -size 99x99 xc:none -fill none -stroke white -strokewidth 4 \
    -draw "polyline 46,30 34,42 46,54" -draw "line 35,42 64,42" \
    -stroke none -fill white -font "$font" -pointsize 14 -gravity north -annotate +0+62 "返回" "$1"
}
back "$out/queryBack.png"

# 44 x 32 backspace key of the cart-line editor's keypad: the delete mark in dark grey, for
# its white key.
convert -size 44x32 xc:none -stroke "#434350" -strokewidth 2.5 -fill none \
  -draw "polygon 3,16 13,4 41,4 41,28 13,28" \
  -draw "line 20,10 32,22" -draw "line 32,10 20,22" \
  "$out/editDelete.png"
