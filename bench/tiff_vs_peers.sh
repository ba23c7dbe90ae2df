#!/usr/bin/env bash
# Times whole commands on the same 4000 x 3000 TIFF files in one run: tessaly-cli against
# tiffinfo -D (reads every strip), tiffcp and ImageMagick. Usage: bench/tiff_vs_peers.sh
# [build-dir]. Prints the median wall time of RUNS runs per command and the ratio ours / theirs.
# "info --decode" decodes the whole page (it loads the image like the editor's Open). ImageMagick runs
# single-threaded (MAGICK_THREAD_LIMIT=1), like ours.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
peer_setup "${1:-build}" tiffinfo tiffcp

# A picture with detail: a gradient with seeded noise, as uncompressed, LZW with the horizontal
# predictor, and PackBits TIFF.
"$CONVERT" -seed 7 -size 4000x3000 gradient:navy-orange -attenuate 0.6 +noise Gaussian -depth 8 "$WORK/large.ppm"
tiffcp_in() { "$CONVERT" "$WORK/large.ppm" -depth 8 -compress none "$WORK/none.tif"; }
tiffcp_in
tiffcp -c lzw:2 "$WORK/none.tif" "$WORK/lzw.tif"
tiffcp -c packbits "$WORK/none.tif" "$WORK/packbits.tif"


printf '%-40s %10s %12s %8s\n' command ours_ms peer_ms ratio
row() { peer_row 40 "$@"; }  # label, our command, peer command
W=$WORK
row "LZW+predictor decode  vs tiffinfo -D" "$CLI info --decode $W/lzw.tif" "tiffinfo -D $W/lzw.tif"
row "LZW+predictor decode  vs convert" "$CLI info --decode $W/lzw.tif" "$CONVERT $W/lzw.tif null:"
row "PackBits decode  vs tiffinfo -D" "$CLI info --decode $W/packbits.tif" "tiffinfo -D $W/packbits.tif"
row "PackBits decode  vs convert" "$CLI info --decode $W/packbits.tif" "$CONVERT $W/packbits.tif null:"
row "LZW encode (TIFF -> LZW TIFF)  vs tiffcp" \
  "$CLI convert --set TIFF_Compression=ioTIFF_LZW $W/none.tif $W/o.tif" \
  "tiffcp -c lzw:2 $W/none.tif $W/p.tif"
row "LZW encode  vs convert" \
  "$CLI convert --set TIFF_Compression=ioTIFF_LZW $W/none.tif $W/o.tif" \
  "$CONVERT $W/none.tif -compress lzw -define tiff:predictor=2 $W/p.tif"
