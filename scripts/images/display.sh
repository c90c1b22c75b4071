#!/usr/bin/env bash
# Pictures of the customer display on the second monitor: the support mark under the
# welcome text, the money picture of the amount due, the tick of the farewell, the warning
# of a failed top-up, the payment-code picture and the animated wait of the QR prompt.
# Green #23c499 is the display's accent, as in its amount texts.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out/free"
font=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc

# Support mark (100 x 50, centred in its box): a till's receipt in a rounded badge.
convert -size 100x50 xc:none \
  -fill "#337cc9" -draw "roundrectangle 30,5 69,44 8,8" \
  -fill white -draw "polygon 39,12 60,12 60,38 56,35 52,38 48,35 44,38 39,35" \
  -stroke "#337cc9" -strokewidth 2 -draw "line 43,19 56,19" -draw "line 43,25 56,25" \
  -draw "line 43,31 51,31" "$out/free/auxLOGO.png"

# Money picture of the amount due (120 x 120): a green coin with the yuan sign.
convert -size 120x120 xc:none \
  -fill "#23c499" -draw "circle 60,60 60,6" \
  -fill none -stroke white -strokewidth 4 -draw "circle 60,60 60,16" \
  -stroke none -fill white -font "$font" -pointsize 56 -gravity center -annotate +0+2 "￥" \
  "$out/free/rmb.png"

# Farewell picture (140 x 140): a green round with a white tick.
convert -size 140x140 xc:none \
  -fill "#23c499" -draw "circle 70,70 70,8" \
  -fill none -stroke white -strokewidth 12 \
  -draw "stroke-linejoin round stroke-linecap round polyline 40,72 62,94 102,50" \
  "$out/free/pay.png"

# Failed top-up (150 x 150): an orange warning triangle.
convert -size 150x150 xc:none \
  -fill "#f97e5d" -stroke "#f97e5d" -strokewidth 10 -draw "polygon 75,18 136,128 14,128" \
  -stroke none -fill white -draw "roundrectangle 69,52 81,100 5,5" -draw "circle 75,113 75,106" \
  "$out/free/error.png"

# Payment-code picture (150 x 150): a phone showing a bar code over a QR-like square.
convert -size 150x150 xc:none \
  -fill "#23c499" -draw "roundrectangle 40,10 110,140 10,10" \
  -fill white -draw "rectangle 47,24 103,124" \
  -fill "#333333" \
  -draw "rectangle 52,30 54,56" -draw "rectangle 57,30 58,56" -draw "rectangle 61,30 64,56" \
  -draw "rectangle 67,30 68,56" -draw "rectangle 71,30 74,56" -draw "rectangle 77,30 78,56" \
  -draw "rectangle 81,30 84,56" -draw "rectangle 87,30 88,56" -draw "rectangle 91,30 93,56" \
  -draw "rectangle 96,30 98,56" \
  -draw "rectangle 58,66 74,82" -draw "rectangle 78,66 94,82" -draw "rectangle 58,86 74,102" \
  -fill white -draw "rectangle 62,70 70,78" -draw "rectangle 82,70 90,78" -draw "rectangle 62,90 70,98" \
  -fill "#333333" -draw "rectangle 78,86 84,92" -draw "rectangle 88,96 94,102" \
  -fill white -draw "circle 75,132 75,128" \
  "$out/pay_moneyicon.png"

# Waiting for the QR picture (64 x 64, animated): twelve dots, the bright one going round.
frames=()
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for step in $(seq 0 11); do
  args=()
  for dot in $(seq 0 11); do
    angle=$(awk -v d="$dot" 'BEGIN { printf "%.4f", d * 3.14159265 / 6 }')
    x=$(awk -v a="$angle" 'BEGIN { printf "%.1f", 32 + 22 * sin(a) }')
    y=$(awk -v a="$angle" 'BEGIN { printf "%.1f", 32 - 22 * cos(a) }')
    age=$(( (step - dot + 12) % 12 ))
    shade=$(( 35 + age * 15 ))
    [ "$shade" -gt 210 ] && shade=210
    args+=(-fill "rgb($shade,$((shade + 20 > 230 ? 230 : shade + 20)),$((shade + 10)))" \
      -draw "circle $x,$y $x,$(awk -v y="$y" 'BEGIN { printf "%.1f", y + 5 }')")
  done
  convert -size 64x64 xc:white "${args[@]}" "$tmp/frame$(printf %02d "$step").png"
  frames+=("$tmp/frame$(printf %02d "$step").png")
done
convert -delay 8 -loop 0 "${frames[@]}" "$out/loading2.gif"
