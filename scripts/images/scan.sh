#!/usr/bin/env bash
# Pictures of the windows that come up while scanning: the choice marks of the
# duplicate-code chooser (a row not chosen / chosen) and the search button of the product
# picker, in the single-store blue (#337cc9).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=cashier/resource/images
mkdir -p "$out"

# Choice marks (28 x 28, shown with a 16 px margin in a 60 x 60 cell): an empty ring; a
# filled blue disc with a white tick.
convert -size 28x28 xc:none -fill white -stroke "#b2b2b2" -strokewidth 2 \
  -draw "circle 14,14 14,2" "$out/clientranknochoose.png"
convert -size 28x28 xc:none -fill "#337cc9" -stroke "#337cc9" -strokewidth 2 \
  -draw "circle 14,14 14,2" -fill none -stroke white -strokewidth 3 \
  -draw "polyline 8,14 12,19 20,9" "$out/clientrankchoose.png"

# Search button (34 x 34) laid over the right end of the picker's search field: a grey lens;
# blue while the mouse is over it.
lens() { # colour, output
  convert -size 34x34 xc:none -fill none -stroke "$1" -strokewidth 2 \
    -draw "circle 15,15 15,8" -strokewidth 3 -draw "line 20,20 26,26" "$2"
}
lens "#8a96a3" "$out/productSearch.png"
lens "#337cc9" "$out/productSearchHover.png"

# Whole-bill discount switch (107 x 41) in its two modes: the caption of the mode the field
# takes ("整单折扣" a rate, "整单优惠" an amount) with two arrows that say "switch".
font=Noto-Sans-CJK-SC
mkdir -p "$out/chain"
switch() { # colour, caption, output
  convert -size 107x41 xc:none -fill "$1" -font "$font" -pointsize 14 -gravity west \
    -annotate +10+0 "$2" \
    -stroke "$1" -strokewidth 1.5 -fill none \
    -draw "line 82,16 98,16" -draw "polyline 94,12 98,16 94,20" \
    -draw "line 98,25 82,25" -draw "polyline 86,21 82,25 86,29" "$3"
}
switch "#58a6f3" "整单优惠" "$out/billDiscountAmt.png"
switch "#23c499" "整单折扣" "$out/chain/CdiscountRATE.png"
switch "#23c499" "整单优惠" "$out/chain/CdiscountAMT.png"
