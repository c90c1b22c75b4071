#!/usr/bin/env bash
# Pictures of the member windows: the birthday mark of the member card, the calendar marks
# of a birthday (公 Gregorian, 农 lunar) and the calendar buttons of the new-member and
# editing forms in both editions, and the arrows of the rank picker's scroll bar.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
font=Noto-Sans-CJK-SC
mkdir -p "$out/chain" "$out/a"

# Birthday mark (14 x 14): a small cake with a candle.
convert -size 14x14 xc:none -fill "#ff9900" -draw "roundrectangle 1,7 12,13 2,2" \
  -fill white -draw "line 2,10 11,10" -fill "#f1495b" -draw "rectangle 6,3 7,6" \
  -fill "#ffcc00" -draw "ellipse 6.5,1.5 1,1.5 0,360" "$out/shengri.png"

# Calendar marks beside a birthday (20 x 20), read on the card's coloured band: a white tile
# with 公 in blue or 农 in orange.
mark() { # colour, character, output
  convert -size 20x20 xc:none -fill white -draw "roundrectangle 0,0 19,19 4,4" \
    -fill "$1" -font "$font" -pointsize 13 -gravity center -annotate +0+0 "$2" "$3"
}
mark "#0087ef" "公" "$out/gong.png"
mark "#ff9900" "农" "$out/nong.png"

# Calendar buttons (30 x 30): a calendar leaf with 公 (Gregorian) or 农 (lunar).
calendar() { # colour, character, output
  convert -size 30x30 xc:none -fill white -stroke "$1" -strokewidth 2 \
    -draw "roundrectangle 2,5 27,27 3,3" -fill "$1" -draw "rectangle 2,5 27,11" \
    -stroke none -fill "$1" -draw "rectangle 8,2 10,8" -draw "rectangle 19,2 21,8" \
    -font "$font" -pointsize 12 -gravity center -annotate +0+4 "$2" "$3"
}
calendar "#337cc9" "公" "$out/solarCalendar.png"
calendar "#ff9900" "农" "$out/lunarCalendar.png"
calendar "#23c499" "公" "$out/chain/CGregorianCalendar.png"
calendar "#23c499" "农" "$out/chain/CLunarCalendar.png"

# Scroll-bar arrows of the rank picker (8 x 8): up, up under the pointer, down, down under
# the pointer.
arrow() { # points, colour, output
  convert -size 8x8 xc:none -fill "$2" -draw "polygon $1" "$3"
}
arrow "4,1 7,6 1,6" "#00000040" "$out/a/1.png"
arrow "4,1 7,6 1,6" "#00000080" "$out/a/2.png"
arrow "1,2 7,2 4,7" "#00000040" "$out/a/3.png"
arrow "1,2 7,2 4,7" "#00000080" "$out/a/4.png"
