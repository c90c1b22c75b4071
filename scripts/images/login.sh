#!/usr/bin/env bash
# Pictures of the login window, in both editions: the backgrounds behind the login card,
# the title logos, the field icons, the close and keyboard buttons and the default store
# logo. Single-store pictures are blue (#337cc9), chain-store pictures slate (#3e4852)
# with green (#23c499).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out/chain"
font=Noto-Sans-CJK-SC
bold=Noto-Sans-CJK-SC-Bold

# Backgrounds below the title bar (1026 x 671, the button they cover). The white card
# sits behind the fields and the login button.
background() { # top colour, bottom colour, accent, output
  convert -size 1026x671 gradient:"$1"-"$2" \
    \( -size 1026x671 xc:none -fill "$3" \
       -draw "circle 80,600 80,420" -draw "circle 980,560 980,420" -draw "circle 900,80 900,20" \
       -channel A -evaluate multiply 0.10 +channel \) -composite \
    \( -size 1026x671 xc:none -fill "#00000022" -draw "roundrectangle 323,20 729,320 8,8" -blur 0x6 \) -composite \
    -fill white -draw "roundrectangle 319,14 723,312 8,8" \
    -fill "#8a96a3" -font "$font" -pointsize 13 -gravity south \
    -annotate +0+24 "收银系统 · 门店收银客户端" \
    -quality 92 "$4"
}
background "#eef3fb" "#dce7f6" "#337cc9" "$out/loginbg.jpg"
background "#e9eef2" "#d5dde3" "#23c499" "$out/chain/loginAccount.jpg"

# The login card's inner pictures (421 x 231, drawn at the card's right bottom): a rule
# under the title; the employee card also separates the store row.
convert -size 421x231 xc:none -stroke "#e3e8ee" -strokewidth 1 -draw "line 80,58 401,58" \
  "$out/loginbgnew.png"
convert -size 421x231 xc:none -stroke "#e3e8ee" -strokewidth 1 -draw "line 80,58 401,58" \
  -draw "line 80,182 401,182" "$out/userloginareabg.png"

# Title logos (215 x 60): a till drawn in white beside the program's name.
logo() { # text, output
  convert -size 215x60 xc:none \
    -stroke white -strokewidth 2 -fill none \
    -draw "roundrectangle 6,14 44,46 4,4" -draw "line 6,24 44,24" \
    -stroke none -fill white -draw "rectangle 12,30 18,34" -draw "rectangle 22,30 28,34" \
    -draw "rectangle 32,30 38,34" -draw "rectangle 12,38 38,41" \
    -font "$bold" -pointsize 24 -gravity west -annotate +54+0 "$1" "$2"
}
logo "收银系统" "$out/toplogo.png"
logo "连锁收银" "$out/chain/chainLOGO.png"

# Field icons (24 x 24).
user() { # colour, output
  convert -size 24x24 xc:none -fill none -stroke "$1" -strokewidth 2 \
    -draw "circle 12,8 12,3" -draw "arc 3,14 21,30 180,360" "$2"
}
lock() { # colour, output
  convert -size 24x24 xc:none -fill none -stroke "$1" -strokewidth 2 \
    -draw "arc 7,2 17,16 180,360" -draw "roundrectangle 4,10 20,22 2,2" \
    -stroke none -fill "$1" -draw "rectangle 11,14 13,18" "$2"
}
user "#8a96a3" "$out/loginusericon.png"
lock "#8a96a3" "$out/loginpwdicon.png"
user "#23c499" "$out/chain/Cuserico.png"
lock "#23c499" "$out/chain/Cpwdico.png"
# Employee: a badge with a person on it.
convert -size 24x24 xc:none -fill none -stroke "#23c499" -strokewidth 2 \
  -draw "roundrectangle 3,4 21,21 2,2" -draw "line 9,2 15,2" \
  -draw "circle 12,10 12,7" -draw "arc 6,14 18,24 180,360" "$out/chain/Cworkerico.png"

# Default store logo (24 x 24): a shop front.
convert -size 24x24 xc:"#f5f7fa" -fill none -stroke "#337cc9" -strokewidth 1.5 \
  -draw "polyline 4,10 6,5 18,5 20,10 4,10" -draw "rectangle 6,10 18,19" \
  -draw "rectangle 10,13 14,19" "$out/default.png"

# Close buttons (52 x 52): a white cross; the hover picture sits on a darker square.
cross() { # ground, output
  convert -size 52x52 xc:"$1" -stroke white -strokewidth 2.5 \
    -draw "line 19,19 33,33" -draw "line 33,19 19,33" "$2"
}
cross none "$out/close2.png"
cross "#2a69ad" "$out/close1.png"
cross none "$out/chain/Cclose2.png"
cross "#2f373f" "$out/chain/Cclose1.png"

# Keyboard button (65 x 65): a keyboard in a round button.
keyboard() { # fill, output
  convert -size 65x65 xc:none -fill "$1" -stroke none -draw "circle 32,32 32,4" \
    -stroke white -strokewidth 2 -fill none -draw "roundrectangle 15,21 49,43 3,3" \
    -stroke none -fill white \
    -draw "rectangle 19,25 22,28" -draw "rectangle 26,25 29,28" -draw "rectangle 33,25 36,28" \
    -draw "rectangle 40,25 44,28" -draw "rectangle 19,31 22,34" -draw "rectangle 40,31 44,34" \
    -draw "rectangle 26,36 38,38" "$2"
}
keyboard "#337cc9cc" "$out/retractNormal.png"
keyboard "#2a69ad" "$out/retractTouch.png"
