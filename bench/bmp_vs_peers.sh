#!/usr/bin/env bash
# Times whole BMP commands on the same 4000 x 3000 files in one run: tessaly-cli against netpbm's
# bmptopnm/ppmtobmp and ImageMagick's convert. Usage: bench/bmp_vs_peers.sh [build-dir].
# Prints the median wall time of RUNS runs per command and the ratio ours / theirs. Decoding is
# `tessaly-cli info` (a full load), `bmptopnm > /dev/null` and `convert in.bmp null:`; encoding
# is a BMP -> BMP conversion (decode and encode); the RLE8 one keeps the file's palette on both
# sides (our --native, ImageMagick's palette class), so neither quantizes again. ImageMagick
# runs single-threaded, like ours.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
peer_setup "${1:-build}" bmptopnm ppmtobmp

# A gradient with seeded noise as 24-bit BMP, and a picture of 16 flat colour areas as RLE8.
"$CONVERT" -seed 7 -size 4000x3000 gradient:navy-orange -attenuate 0.6 +noise Gaussian \
  "BMP3:$WORK/large.bmp"
"$CONVERT" -size 4000x3000 plasma:fractal -seed 7 +dither -colors 16 -type Palette \
  -compress RLE "BMP3:$WORK/rle8.bmp"

printf '%-40s %10s %12s %8s\n' command ours_ms peer_ms ratio
row() {  # label, our command, peer command
  local mine theirs
  mine=$(time_line "$2")
  theirs=$(time_line "$3")
  awk -v l="$1" -v m="$mine" -v t="$theirs" 'BEGIN {
    printf "%-40s %10.1f %12.1f %8.2f\n", l, m, t, (t > 0 ? m / t : 0) }'
}
W=$WORK
row "decode 24-bit  vs bmptopnm" "$CLI info $W/large.bmp" "bmptopnm $W/large.bmp"
row "decode 24-bit  vs convert" "$CLI info $W/large.bmp" "$CONVERT $W/large.bmp null:"
row "decode RLE8  vs bmptopnm" "$CLI info $W/rle8.bmp" "bmptopnm $W/rle8.bmp"
row "decode RLE8  vs convert" "$CLI info $W/rle8.bmp" "$CONVERT $W/rle8.bmp null:"
row "24-bit BMP -> BMP  vs bmptopnm|ppmtobmp" "$CLI convert $W/large.bmp $W/o.bmp" \
  "bmptopnm $W/large.bmp | ppmtobmp > $W/p.bmp"
row "24-bit BMP -> BMP  vs convert" "$CLI convert $W/large.bmp $W/o.bmp" \
  "$CONVERT $W/large.bmp BMP3:$W/p.bmp"
row "RLE8 BMP -> RLE8 BMP  vs convert" "$CLI convert --native $W/rle8.bmp $W/o.bmp" \
  "$CONVERT $W/rle8.bmp -compress RLE BMP3:$W/p.bmp"
