#!/usr/bin/env bash
# Pictures of the data-synchronisation splash and the program icon: the three banners of
# each edition (1024 x 668), the banner dots, the minimise button and the icon.
# Single-store pictures are blue (#337cc9), chain-store pictures slate (#3e4852) with
# green (#23c499).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out/banner"
font=Noto-Sans-CJK-SC
bold=Noto-Sans-CJK-SC-Bold

# A banner: a gradient, soft circles, a simple line drawing on the left and two lines of
# text on the right.
banner() { # top colour, bottom colour, accent, drawing, title, subtitle, output
  convert -size 1024x668 gradient:"$1"-"$2" \
    \( -size 1024x668 xc:none -fill white \
       -draw "circle 120,560 120,380" -draw "circle 940,120 940,20" -draw "circle 860,600 860,540" \
       -channel A -evaluate multiply 0.10 +channel \) -composite \
    -stroke white -strokewidth 6 -fill none -draw "$4" \
    -stroke none -fill white -font "$bold" -pointsize 44 -annotate +520+300 "$5" \
    -fill "$3" -draw "roundrectangle 520,330 600,336 3,3" \
    -fill "#ffffffdd" -font "$font" -pointsize 22 -annotate +520+380 "$6" \
    -quality 88 "$7"
}
till="roundrectangle 180,230 420,420 14,14 line 180,280 420,280 rectangle 220,180 380,230 line 240,330 290,330 line 310,330 380,330 line 240,370 290,370 line 310,370 380,370"
cart="polyline 160,220 210,220 250,380 400,380 430,260 225,260 circle 270,420 270,440 circle 380,420 380,440"
chart="line 170,420 440,420 line 170,420 170,200 rectangle 200,340 240,420 rectangle 270,290 310,420 rectangle 340,240 380,420 polyline 200,300 280,250 350,200 420,180"

banner "#4f95dc" "#2a6cb4" "#9fd0ff" "$till" "收银更简单" "扫码、收款、打印小票，一气呵成" "$out/banner/loadbg1.jpg"
banner "#3f86d1" "#245f9f" "#9fd0ff" "$cart" "促销会员一手掌握" "特价、满减、赠品与会员积分自动计算" "$out/banner/loadbg2.jpg"
banner "#3a7fc9" "#1f5690" "#9fd0ff" "$chart" "经营数据随时查看" "销售统计、交班汇总，心中有数" "$out/banner/loadbg3.jpg"
banner "#4b5865" "#323c46" "#23c499" "$till" "连锁门店统一收银" "总部商品、价格与活动实时下发" "$out/banner/chain_loadbg1.jpg"
banner "#46535f" "#2d3740" "#23c499" "$cart" "会员全店通用" "积分、储值在各门店通用通兑" "$out/banner/chain_loadbg2.jpg"
banner "#414d58" "#29323a" "#23c499" "$chart" "门店经营一目了然" "各门店销售与库存及时汇总" "$out/banner/chain_loadbg3.jpg"

# Banner dots (9 x 9): the current banner white, the others translucent white.
convert -size 9x9 xc:none -fill white -draw "circle 4,4 4,0" "$out/load1.png"
convert -size 9x9 xc:none -fill "#ffffff77" -draw "circle 4,4 4,0" "$out/load2.png"

# Minimise button (31 x 31): a white bar, on a translucent disc while hovered.
convert -size 31x31 xc:none -stroke white -strokewidth 2 -draw "line 9,16 22,16" \
  "$out/loadsmall_nochose.png"
convert -size 31x31 xc:none -fill "#ffffff33" -draw "circle 15,15 15,1" \
  -stroke white -strokewidth 2 -draw "line 9,16 22,16" "$out/loadsmall_chose.png"

# Program icon (64 x 64): a white till on a blue rounded square.
convert -size 64x64 xc:none -fill "#337cc9" -draw "roundrectangle 1,1 62,62 12,12" \
  -stroke white -strokewidth 3 -fill none \
  -draw "roundrectangle 14,24 50,50 4,4" -draw "line 14,32 50,32" -draw "rectangle 22,14 42,24" \
  -stroke none -fill white -draw "rectangle 20,38 28,41" -draw "rectangle 34,38 44,41" \
  -draw "rectangle 20,44 28,47" -draw "rectangle 34,44 44,47" \
  "$out/logo.png"
