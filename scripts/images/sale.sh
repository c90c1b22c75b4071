#!/usr/bin/env bash
# Pictures of the selling window, in both editions: the tool-button icons (white line
# drawings, with greyed twins for the disabled single-store buttons), the title-bar
# buttons and separators, the logos, the marks (reminder dot, birthday, WeChat member),
# the whole-bill discount switch, the keypad button and the table's scroll arrows.
# Single-store pictures sit on blue (#337cc9), chain-store pictures on slate (#3e4852).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out/chain" "$out/checkout"
font=Noto-Sans-CJK-SC

# Tool icons: 36 x 52, the drawing in the top 36 pixels, so that centred on a 62 x 75
# button it sits above the caption on the button's fourth text line.
icon() { # colour, output, draw commands...
  local colour=$1 output=$2; shift 2
  convert -size 36x52 xc:none -stroke "$colour" -strokewidth 2 -fill none "$@" "$output"
}
tools() { # colour, suffix ("" or "Gray"), names for return/hang/take/shift
  local c=$1
  icon "$c" "$out/$2" -draw "polygon 8,10 26,10 26,30 8,30" -draw "polyline 12,10 12,5 22,5 22,10" \
    -draw "polyline 21,21 15,21" -draw "polyline 17,17 13,21 17,25"
  icon "$c" "$out/$3" -draw "roundrectangle 7,6 29,32 2,2" -draw "line 12,14 24,14" -draw "line 12,19 24,19" \
    -draw "line 18,22 18,30" -draw "polyline 14,26 18,30 22,26"
  icon "$c" "$out/$4" -draw "roundrectangle 7,6 29,32 2,2" -draw "line 12,14 24,14" \
    -draw "line 18,30 18,19" -draw "polyline 14,23 18,19 22,23"
  icon "$c" "$out/$5" -draw "line 6,12 28,12" -draw "polyline 23,7 28,12 23,17" \
    -draw "line 30,24 8,24" -draw "polyline 13,19 8,24 13,29"
}
tools white returnGoods.png guaDan.png quDan.png jiaoBan.png
tools "#73b1f3" saleReturnGray.png guaDanGray.png quDanGray.png jiaoBanGray.png

icon white "$out/memberManage.png" -draw "circle 15,11 15,5" -draw "arc 4,19 26,41 180,360" \
  -draw "line 28,10 28,20" -draw "line 23,15 33,15"
icon white "$out/queryProduct.png" -draw "circle 15,15 15,6" -draw "line 22,22 30,30" \
  -draw "line 11,15 19,15"
icon white "$out/salesStatistic.png" -draw "line 5,32 31,32" -draw "rectangle 8,20 12,31" \
  -draw "rectangle 16,12 20,31" -draw "rectangle 24,6 28,31"
icon white "$out/goodsNotice.png" -draw "rectangle 3,11 22,27" -draw "polyline 22,15 29,15 33,21 33,27 22,27" \
  -draw "circle 9,29 9,26" -draw "circle 27,29 27,26"
icon white "$out/newwizardicon.png" -draw "circle 18,17 18,4" \
  -draw "arc 13,8 23,18 180,360" -draw "polyline 23,13 18,18 18,22" \
  -stroke none -fill white -draw "circle 18,26 18,24.6"

# Title bar: drop-down menu, minimise, maximise, restore, close (white on the bar colour;
# the hover pictures are the same drawing, the hover colour comes from the style sheet).
title() { # output, draw commands...
  local output=$1; shift
  convert -size 24x24 xc:none -stroke white -strokewidth 2 -fill none "$@" "$output"
}
title "$out/downmenuicon_choose.png" -draw "line 5,7 19,7" -draw "line 5,12 19,12" -draw "line 5,17 19,17"
for name in minimum.png Cmin1.png; do title "$out/$name" -draw "line 5,13 19,13"; done
for name in maximum.png maximumTouch.png Cmax1.png Cmax2.png; do title "$out/$name" -draw "rectangle 5,5 19,19"; done
for name in reductNormal.png reductTouch.png Cnormal1.png Cnormal2.png; do
  title "$out/$name" -draw "rectangle 5,9 15,19" -draw "polyline 9,9 9,5 19,5 19,15 15,15"
done
title "$out/exitNormal.png" -draw "line 6,6 18,18" -draw "line 18,6 6,18"
# The chain-store close picture (Cexit1.png) is the pop-ups' close cross, drawn with them.

# Separators between the title buttons.
convert -size 2x30 gradient:"#ffffff00"-"#ffffff80" "$out/divideLine1.png"
convert -size 2x30 gradient:"#ffffff00"-"#9aa7b380" "$out/chain/Cdivision.png"

# Logos: a till beside the program's name (38 x 24) and the strip under it (24 x 61).
till() { # ground, output
  convert -size 38x24 xc:none -stroke white -strokewidth 1.5 -fill none \
    -draw "roundrectangle 8,5 30,20 2,2" -draw "line 8,10 30,10" \
    -stroke none -fill white -draw "rectangle 12,13 15,15" -draw "rectangle 17,13 20,15" \
    -draw "rectangle 22,13 25,15" "$2"
}
till none "$out/logo_up.png"
till none "$out/chain/Clogo_up.png"
convert -size 24x61 xc:none -fill "#ffffff33" -draw "rectangle 10,6 12,55" "$out/logo_down.png"
convert -size 24x61 xc:none -fill "#23c49966" -draw "rectangle 10,6 12,55" "$out/chain/Clogo_down.png"

# Marks: the reminder dot behind a count, the birthday mark and the WeChat member mark.
convert -size 22x22 xc:none -fill "#f1495b" -draw "circle 11,11 11,2" "$out/remind.png"
convert -size 31x33 xc:none -fill "#ff9900" -draw "roundrectangle 6,16 25,29 2,2" \
  -fill white -draw "rectangle 6,21 25,22" -fill "#ff9900" -draw "rectangle 15,9 16,15" \
  -fill "#f1495b" -draw "ellipse 15.5,7 2,3 0,360" "$out/birthWarn.png"
convert -size 14x14 xc:none -fill "#2dc100" -draw "roundrectangle 0,0 13,11 3,3" \
  -draw "polygon 3,10 3,13 6,10" -fill white -draw "circle 4,5 4,4" -draw "circle 9,5 9,4" "$out/weixinicon.png"

# Whole-bill discount switch (107 x 41): the caption with two arrows that say "switch".
switch() { # colour, output
  convert -size 107x41 xc:none -fill "$1" -font "$font" -pointsize 14 -gravity west \
    -annotate +10+0 "整单折扣" \
    -stroke "$1" -strokewidth 1.5 -fill none \
    -draw "line 82,16 98,16" -draw "polyline 94,12 98,16 94,20" \
    -draw "line 98,25 82,25" -draw "polyline 86,21 82,25 86,29" "$2"
}
switch "#58a6f3" "$out/billDiscount.png"
# The chain-store twin (chain/CdiscountRATE.png) is drawn with the discount switch's amount
# pictures.

# Keypad button beside the inputs (24 x 16 keyboard).
convert -size 24x18 xc:none -stroke "#8a96a3" -strokewidth 1.5 -fill none \
  -draw "roundrectangle 1,1 22,16 2,2" -stroke none -fill "#8a96a3" \
  -draw "rectangle 5,5 7,7" -draw "rectangle 10,5 12,7" -draw "rectangle 15,5 17,7" \
  -draw "rectangle 6,11 17,12" "$out/Ckeyboard.png"

# Scroll arrows of the cart table.
arrow() { # polygon, output
  convert -size 12x12 xc:none -fill "#b0b0b0" -draw "polygon $1" "$2"
}
arrow "2,4 10,4 6,9" "$out/checkout/down.png"
arrow "2,8 10,8 6,3" "$out/checkout/up.png"
arrow "4,2 4,10 9,6" "$out/checkout/right.png"
arrow "8,2 8,10 3,6" "$out/checkout/left.png"
