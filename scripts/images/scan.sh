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
