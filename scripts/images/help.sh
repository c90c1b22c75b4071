#!/usr/bin/env bash
# Pictures of the settings window and of the beginner's help: the clearing page's icon, the
# second-screen page's option box and video still, the wizard's navigation steps, its page
# pictures, the quick-start carousel's arrows, dots and panel pictures, the chain-store
# variants, and the selling window's drop-down menu icons.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out/chain"
font=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
blue="#337cc9"; light="#50a4ec"; green="#23c499"; grey="#8399ca"

# Clearing page (129 x 115): a database drum with a sweeping brush.
convert -size 129x115 xc:none \
  -fill "$light" -draw "ellipse 54,22 40,12 0,360" -draw "rectangle 14,22 94,86" -draw "ellipse 54,86 40,12 0,360" \
  -fill none -stroke white -strokewidth 3 -draw "ellipse 54,44 40,12 0,180" -draw "ellipse 54,66 40,12 0,180" \
  -stroke none -fill "#f97e5d" -draw "polygon 92,58 124,26 128,30 98,64" -draw "polygon 84,62 100,66 96,90 76,84" \
  "$out/cleardataicon.png"

# The option box not chosen (checkBoxNormal.png) is drawn with the return window's pictures.

# Video still (200 x 120): a film frame with a play mark.
convert -size 200x120 xc:"#3a3f4b" -fill "#2b2f38" -draw "rectangle 0,0 199,14" -draw "rectangle 0,105 199,119" \
  -fill "#555b69" -draw "rectangle 8,4 18,10" -draw "rectangle 38,4 48,10" -draw "rectangle 68,4 78,10" \
  -draw "rectangle 98,4 108,10" -draw "rectangle 128,4 138,10" -draw "rectangle 158,4 168,10" \
  -draw "rectangle 8,109 18,115" -draw "rectangle 38,109 48,115" -draw "rectangle 68,109 78,115" \
  -draw "rectangle 98,109 108,115" -draw "rectangle 128,109 138,115" -draw "rectangle 158,109 168,115" \
  -fill white -draw "circle 100,60 100,36" -fill "#3a3f4b" -draw "polygon 92,46 92,74 116,60" \
  "$out/movPreview.png"

# Navigation steps: the first (75 x 71) is a tab with a point at its right, the others
# (102 x 71) chevrons. fill, then the name.
left() { convert -size 75x71 xc:none -fill "$1" -draw "polygon 0,8 62,8 74,35 62,62 0,62" "$2"; }
right() { convert -size 102x71 xc:none -fill "$1" -draw "polygon 0,8 89,8 101,35 89,62 0,62 12,35" "$2"; }
left "$light" "$out/nw_dh_left_chose.png"
left "#6fb6f0" "$out/nw_dh_left__hover.png"
left "#2c6db1" "$out/nw_dh_left_nochose.png"
left "#e8f2fc" "$out/nw_dh_left_nochose_hover.png"
right "$light" "$out/nw_dh_right_chose.png"
right "#6fb6f0" "$out/nw_dh_riht_hover.png"
right "#2c6db1" "$out/nw_dh_right_nochose.png"
right "#e8f2fc" "$out/nw_dh_right_nochose_hover.png"
left "#1aa883" "$out/chain/Cnw_dh_left_chose.png"
right "#1aa883" "$out/chain/Cnw_dh_right_chose.png"

# Chain-store close button of the help and settings title bars (31 x 31).
cross() { convert -size 31x31 xc:none -stroke "$1" -strokewidth 2 -draw "line 10,10 21,21" -draw "line 21,10 10,21" "$2"; }
cross "rgba(255,255,255,0.8)" "$out/chain/CpopCloseNormal.png"
cross white "$out/chain/CpopCloseTouch.png"

# Page pictures (175 x 175 unless said): a round badge with a symbol.
badge() {
  convert -size 175x175 xc:none -fill "#eaf3fd" -draw "circle 87,87 87,6" -fill "$light" -draw "circle 87,87 87,26" \
    -fill white -font "$font" -pointsize "$2" -gravity center -annotate +0+0 "$1" "$3"
}
badge "账" 60 "$out/nw_qcjz_pic.png"
badge "?" 72 "$out/nw_bzzx_pic.png"
badge "网" 60 "$out/nw_glht_pic.png"
badge "服" 60 "$out/nw_shfw_pic.png"
# Mobile reports (161 x 209): a phone with a bar chart.
convert -size 161x209 xc:none -fill "$light" -draw "roundrectangle 30,6 130,202 14,14" \
  -fill white -draw "rectangle 38,26 122,176" -draw "circle 80,189 80,183" \
  -fill "$green" -draw "rectangle 48,130 62,168" -draw "rectangle 70,100 84,168" -draw "rectangle 92,70 106,168" \
  "$out/nw_ydsx_pic.png"
# Mobile-report code (91 x 92): a neutral square code pattern (the installation's own
# picture replaces it through cashier.ini).
convert -size 91x92 xc:white -fill "#333333" \
  -draw "rectangle 4,4 28,28" -draw "rectangle 62,4 86,28" -draw "rectangle 4,63 28,87" \
  -fill white -draw "rectangle 8,8 24,24" -draw "rectangle 66,8 82,24" -draw "rectangle 8,67 24,83" \
  -fill "#333333" -draw "rectangle 12,12 20,20" -draw "rectangle 70,12 78,20" -draw "rectangle 12,71 20,79" \
  -draw "rectangle 36,8 42,14" -draw "rectangle 46,18 52,30" -draw "rectangle 36,36 58,42" \
  -draw "rectangle 64,40 70,58" -draw "rectangle 40,50 50,60" -draw "rectangle 56,64 86,70" \
  -draw "rectangle 36,70 46,86" -draw "rectangle 60,76 72,86" -draw "rectangle 78,78 86,86" \
  -draw "rectangle 8,40 26,46" -draw "rectangle 14,50 20,58" \
  "$out/nw_ydsx_qr.png"

# Carousel arrows (23 x 56) and dots (11 x 11).
arrow() { convert -size 23x56 xc:none -fill none -stroke "$1" -strokewidth 3 -draw "polyline $2" "$3"; }
arrow "#d7d7d7" "16,12 6,28 16,44" "$out/ql_left_disabled.png"
arrow "$grey" "16,12 6,28 16,44" "$out/ql_left_active.png"
arrow "$light" "16,12 6,28 16,44" "$out/ql_left_hover.png"
arrow "$blue" "16,12 6,28 16,44" "$out/ql_left_chose.png"
arrow "#d7d7d7" "7,12 17,28 7,44" "$out/ql_right_disabled.png"
arrow "$grey" "7,12 17,28 7,44" "$out/ql_right_active.png"
arrow "$light" "7,12 17,28 7,44" "$out/ql_right_hover.png"
arrow "$blue" "7,12 17,28 7,44" "$out/ql_right_chose.png"
convert -size 11x11 xc:none -fill "#d7d7d7" -draw "circle 5,5 5,1" "$out/ql_nochose.png"
convert -size 11x11 xc:none -fill "$light" -draw "circle 5,5 5,1" "$out/ql_chose.png"
convert -size 11x11 xc:none -fill "$green" -draw "circle 5,5 5,1" "$out/chain/Cdot.png"

# Ways of selling (86 x 86): a scanner, a keyboard, a finger on a screen; the add icon.
convert -size 86x86 xc:none -fill "#eaf3fd" -draw "circle 43,43 43,2" -fill "$light" \
  -draw "polygon 24,30 58,22 62,36 30,44" -draw "rectangle 34,42 42,66" -stroke "#f97e5d" -strokewidth 2 -draw "line 58,30 72,26" \
  "$out/ql_sale_type3.png"
convert -size 86x86 xc:none -fill "#eaf3fd" -draw "circle 43,43 43,2" -fill "$light" -draw "roundrectangle 16,30 70,58 4,4" \
  -fill white -draw "rectangle 21,35 27,40" -draw "rectangle 31,35 37,40" -draw "rectangle 41,35 47,40" -draw "rectangle 51,35 57,40" \
  -draw "rectangle 61,35 65,40" -draw "rectangle 26,46 60,52" "$out/ql_sale_type2.png"
convert -size 86x86 xc:none -fill "#eaf3fd" -draw "circle 43,43 43,2" -fill "$light" -draw "roundrectangle 20,16 66,60 4,4" \
  -fill white -draw "rectangle 25,21 61,55" -fill "$blue" -draw "roundrectangle 38,40 48,72 5,5" "$out/ql_sale_type1.png"
convert -size 20x25 xc:none -fill "$light" -draw "roundrectangle 1,3 19,22 4,4" -fill white -draw "rectangle 9,7 11,18" -draw "rectangle 4,11 16,13" \
  "$out/ql_sale_type3_icon.png"

# Panel pictures: a sketch of the selling window for a line edit (278 x 219), of the
# settlement (222 x 222) and of the shift handover (222 x 222); chain-store in green.
panel() {
  local size=$1 colour=$2 mark=$3 file=$4
  local w=${size%x*} h=${size#*x}
  convert -size "$size" xc:none -fill "#f4f8fc" -stroke "#dee6ee" -draw "roundrectangle 1,1 $((w-2)),$((h-2)) 8,8" \
    -stroke none -fill "$colour" -draw "rectangle 12,12 $((w-13)),32" \
    -fill "#dee6ee" -draw "rectangle 12,44 $((w/2)),54" -draw "rectangle 12,64 $((w/2)),74" -draw "rectangle 12,84 $((w/2)),94" \
    -fill "$colour" -font "$font" -pointsize 40 -gravity southeast -annotate +18+14 "$mark" "$file"
}
panel 278x219 "$light" "改" "$out/ql_update_pic.png"
panel 222x222 "$light" "结" "$out/ql_jiesuan_pic.png"
panel 222x222 "$light" "交" "$out/ql_jiaoban.png"
panel 278x219 "$green" "改" "$out/chain/help1.png"
panel 222x222 "$green" "结" "$out/chain/help2.png"
panel 222x222 "$green" "交" "$out/chain/help3.png"

# Questions and answers (19 x 19).
qa() { convert -size 19x19 xc:none -fill "$1" -draw "circle 9,9 9,1" -fill white -font "$font" -pointsize 12 -gravity center -annotate +0+0 "$2" "$3"; }
qa "$light" "Q" "$out/ql_FAQ_problem.png"
qa "$green" "A" "$out/ql_FAQ_answer.png"

# Drop-down menu icons (16 x 16): lock, cash drawer, settings.
convert -size 16x16 xc:none -fill none -stroke "#66656D" -strokewidth 2 -draw "arc 4,1 12,11 180,360" \
  -stroke none -fill "#66656D" -draw "roundrectangle 2,7 14,15 2,2" "$out/dm_lock.png"
convert -size 16x16 xc:none -fill "#66656D" -draw "rectangle 1,4 15,14" -fill white -draw "rectangle 3,6 13,9" -draw "rectangle 6,11 10,12" \
  "$out/dm_qx.png"
convert -size 16x16 xc:none -fill "#66656D" -draw "circle 8,8 8,1" -fill white -draw "circle 8,8 8,5" \
  -fill "#66656D" -draw "circle 8,8 8,7" "$out/dm_setting.png"
