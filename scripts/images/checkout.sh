#!/usr/bin/env bash
# Pictures of the settlement dialog: tender marks (empty circle, tick), the two mobile
# tenders in their off, chosen and switched-off looks, and the check box of the combined-pay
# and print toggles.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images/checkout
mkdir -p "$out"
font=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc

# Tender not chosen: an empty grey circle.
convert -size 22x22 xc:none -fill none -stroke "#b5b5b5" -strokewidth 2 \
  -draw "circle 11,11 11,2" "$out/nochosecircle.png"

# Tender chosen: a white circle with the accent tick inside (drawn white, the button's
# accent shows through the tick).
convert -size 22x22 xc:none -fill white -draw "circle 11,11 11,1" \
  -fill none -stroke "#238ee0" -strokewidth 3 -draw "polyline 6,11 10,15 16,7" "$out/checkgou.png"

# A mobile tender: a round badge with a letter and the tender's name beside it.
mobile() { # badge colour, text colour, letter, name, file
  convert -size 100x40 xc:none \
    -fill "$1" -draw "roundrectangle 2,7 27,32 6,6" \
    -fill white -font DejaVu-Sans-Bold -pointsize 16 -gravity NorthWest -annotate +8+8 "$3" \
    -fill "$2" -font "$font" -pointsize 14 -annotate +32+8 "$4" \
    "$5"
}
mobile "#238ee0" "#238ee0" "A" "支付宝" "$out/openAlipay.png"
mobile "#ffffff" "#ffffff" "A" "支付宝" "$out/choseAlipay.png"
mobile "#c8c8c8" "#b0b0b0" "A" "支付宝" "$out/closeAlipay.png"
mobile "#1bb987" "#1bb987" "W" "微信支付" "$out/openWechat.png"
mobile "#ffffff" "#ffffff" "W" "微信支付" "$out/choseWechat.png"
mobile "#c8c8c8" "#b0b0b0" "W" "微信支付" "$out/closeWechat.png"
# On the chosen looks the badge is white: its letter is drawn in the tender's colour.
convert "$out/choseAlipay.png" -fill "#238ee0" -font DejaVu-Sans-Bold -pointsize 16 \
  -gravity NorthWest -annotate +8+8 "A" "$out/choseAlipay.png"
convert "$out/choseWechat.png" -fill "#1bb987" -font DejaVu-Sans-Bold -pointsize 16 \
  -gravity NorthWest -annotate +8+8 "W" "$out/choseWechat.png"

# Toggle off: an empty box; on: the box filled with a white tick.
convert -size 22x22 xc:none -fill white -stroke "#7a8fa3" -strokewidth 2 \
  -draw "roundrectangle 2,2 19,19 3,3" "$out/nochose.png"
convert -size 22x22 xc:none -fill "#238ee0" -stroke "#238ee0" -strokewidth 2 \
  -draw "roundrectangle 2,2 19,19 3,3" \
  -fill none -stroke white -strokewidth 3 -draw "polyline 6,11 10,15 16,7" "$out/chose.png"

# The keypad's backspace key.
convert -size 40x28 xc:none -fill "#434350" \
  -draw "polygon 2,14 12,3 38,3 38,25 12,25" \
  -stroke white -strokewidth 3 -draw "line 18,9 29,19" -draw "line 29,9 18,19" \
  "$out/backspace.png"
