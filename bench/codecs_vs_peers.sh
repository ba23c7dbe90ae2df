#!/usr/bin/env bash
# Times whole commands on the same 4000 x 3000 files in one run: tessaly-cli convert against
# ImageMagick's convert and libjpeg-turbo's djpeg/cjpeg. Usage: bench/codecs_vs_peers.sh
# [build-dir]. Prints the median wall time of RUNS runs per command and the ratio ours / theirs.
# Settings: our PNG writer uses zlib level 5 without filtering (the PNG_ defaults), ImageMagick
# level 7 with adaptive filtering (its default "quality" 75); both JPEG writers use quality 80,
# 4:2:0 subsampling and the integer DCT. ImageMagick runs single-threaded (MAGICK_THREAD_LIMIT=1),
# like ours.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
peer_setup "${1:-build}" djpeg cjpeg

# A picture with detail: a gradient with seeded noise, stored as PPM, PNG (RGB and RGBA) and JPEG.
"$CONVERT" -seed 7 -size 4000x3000 gradient:navy-orange -attenuate 0.6 +noise Gaussian "$WORK/large.ppm"
"$CONVERT" "$WORK/large.ppm" "$WORK/large.png"
"$CONVERT" "$WORK/large.ppm" \( -size 4000x3000 gradient:white-black \) -alpha off \
  -compose CopyOpacity -composite "PNG32:$WORK/alpha.png"
cjpeg -quality 80 -outfile "$WORK/large.jpg" "$WORK/large.ppm"


printf '%-34s %10s %12s %8s\n' command ours_ms peer_ms ratio
row() { peer_row 34 "$@"; }  # label, our command, peer command
W=$WORK
row "PNG -> PNG  vs convert" "$CLI convert $W/large.png $W/o.png" "$CONVERT $W/large.png $W/p.png"
row "PNG RGBA -> PNG  vs convert" "$CLI convert $W/alpha.png $W/o.png" "$CONVERT $W/alpha.png PNG32:$W/p.png"
row "JPEG -> JPEG  vs convert" "$CLI convert $W/large.jpg $W/o.jpg" \
  "$CONVERT $W/large.jpg -quality 80 $W/p.jpg"
row "JPEG -> JPEG  vs djpeg | cjpeg" "$CLI convert $W/large.jpg $W/o.jpg" \
  "djpeg -dct int $W/large.jpg | cjpeg -quality 80 > $W/p.jpg"
row "PNG -> JPEG  vs convert" "$CLI convert $W/large.png $W/o.jpg" \
  "$CONVERT $W/large.png -quality 80 $W/p.jpg"
row "JPEG -> PNG  vs convert" "$CLI convert $W/large.jpg $W/o.png" "$CONVERT $W/large.jpg $W/p.png"
