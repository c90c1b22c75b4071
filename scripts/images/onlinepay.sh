#!/usr/bin/env bash
# Pictures of the mobile payment windows and the coupon dialog: the two tiles of the
# pay-way chooser (the customer's payment code, a QR code to scan), the picture of the
# scan-to-pay window in payment-code mode, the coupon card and the empty coupon list.
# Blue #0087ef is the windows' title colour, green #22c399 their amount colour.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out/checkout"
font=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc

# Chooser tile, payment code (90 x 90): a phone showing a barcode.
convert -size 90x90 xc:none \
  -fill "#0087ef" -draw "roundrectangle 24,4 66,86 8,8" \
  -fill white -draw "rectangle 29,14 61,72" \
  -fill "#434250" -draw "rectangle 32,30 33,56" -draw "rectangle 36,30 38,56" -draw "rectangle 41,30 41,56" \
  -draw "rectangle 44,30 47,56" -draw "rectangle 50,30 51,56" -draw "rectangle 54,30 54,56" \
  -draw "rectangle 57,30 58,56" \
  -fill white -draw "circle 45,79 45,76" \
  "$out/pay_barcodeicon.png"

# Chooser tile, QR code (90 x 90): a QR mark with its three finder squares.
convert -size 90x90 xc:none \
  -fill "#22c399" -draw "roundrectangle 6,6 84,84 10,10" \
  -fill white -draw "rectangle 14,14 76,76" \
  -fill "#434250" \
  -draw "rectangle 18,18 38,38" -draw "rectangle 52,18 72,38" -draw "rectangle 18,52 38,72" \
  -fill white -draw "rectangle 22,22 34,34" -draw "rectangle 56,22 68,34" -draw "rectangle 22,56 34,68" \
  -fill "#434250" -draw "rectangle 26,26 30,30" -draw "rectangle 60,26 64,30" -draw "rectangle 26,60 30,64" \
  -draw "rectangle 46,46 52,52" -draw "rectangle 56,56 62,62" -draw "rectangle 66,66 72,72" \
  -draw "rectangle 56,66 60,72" -draw "rectangle 66,52 72,58" \
  "$out/pay_scanbarcode.png"

# Payment-code mode picture (241 x 231): a scanner reading the code on a phone.
convert -size 241x231 xc:white \
  -fill "#e8f3fd" -draw "roundrectangle 20,20 220,190 12,12" \
  -fill "#0087ef" -draw "roundrectangle 130,40 190,170 10,10" \
  -fill white -draw "rectangle 136,56 184,150" \
  -fill "#434250" -draw "rectangle 140,80 141,126" -draw "rectangle 145,80 147,126" \
  -draw "rectangle 151,80 151,126" -draw "rectangle 155,80 158,126" -draw "rectangle 162,80 163,126" \
  -draw "rectangle 167,80 167,126" -draw "rectangle 171,80 173,126" -draw "rectangle 177,80 178,126" \
  -fill "#7d7d7d" -draw "polygon 40,70 100,90 100,120 40,140" \
  -fill "#434250" -draw "roundrectangle 30,66 60,144 6,6" \
  -stroke "#ff5a5a" -strokewidth 2 -draw "line 100,103 184,103" \
  -stroke none -fill "#434250" -font "$font" -pointsize 14 -gravity south -annotate +0+14 "请扫描顾客的付款码" \
  "$out/pay_scanbarcode2.png"

# Coupon card (320 x 110): a ticket with a blue stub and a perforation.
convert -size 320x110 xc:none \
  -fill white -draw "roundrectangle 0,0 319,109 6,6" \
  -fill "#429eff" -draw "roundrectangle 0,0 78,109 6,6" -draw "rectangle 60,0 78,109" \
  -fill "#eeeeee" -draw "circle 78,0 78,8" -draw "circle 78,109 78,101" \
  -fill white -font "$font" -pointsize 26 -gravity NorthWest -annotate +16+22 "券" \
  -fill white -font DejaVu-Sans-Bold -pointsize 13 -annotate +14+66 "COUPON" \
  -stroke "#d7d7d7" -strokewidth 1 -draw "stroke-dasharray 4 4 line 82,12 82,98" \
  "$out/checkout/ticket.png"

# No coupons (237 x 181): an empty ticket outline with a note.
convert -size 237x181 xc:none \
  -fill none -stroke "#b5b5b5" -strokewidth 3 -draw "stroke-dasharray 8 6 roundrectangle 38,20 198,110 10,10" \
  -stroke "#b5b5b5" -strokewidth 3 -draw "line 88,50 148,50" -draw "line 88,72 128,72" \
  -stroke none -fill "#7d7d7d" -font "$font" -pointsize 18 -gravity south -annotate +0+20 "暂无可用的活动券" \
  "$out/checkout/noCoupon.png"
