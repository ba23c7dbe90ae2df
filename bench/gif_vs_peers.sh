#!/usr/bin/env bash
# Times whole GIF commands on the same 4000 x 3000 files in one run: tessaly-cli against giflib's
# gif2rgb and ImageMagick's convert. Usage: bench/gif_vs_peers.sh [build-dir]. Prints the median
# wall time of RUNS runs per command and the ratio ours / theirs.
# Decoding: a 256-colour GIF (ImageMagick's quantization of a noisy gradient) to uncompressed
# pixels (ours and ImageMagick write a 24-bit BMP, gif2rgb RGB triplets; SamplesPerPixel=3 keeps
# our BMP writer from storing the palette image it was given as 8-bit). Writing: the same
# picture as a 24-bit BMP to GIF (quantizer and LZW). ImageMagick runs single-threaded (MAGICK_THREAD_LIMIT=1);
# our writer spreads its palette lookups over up to four threads.
set -euo pipefail
source "$(dirname "$0")/timing.sh"
peer_setup "${1:-build}" gif2rgb

"$CONVERT" -seed 7 -size 4000x3000 gradient:navy-orange -attenuate 0.6 +noise Gaussian "$WORK/large.ppm"
"$CONVERT" "$WORK/large.ppm" -colors 256 "$WORK/large.gif"
"$CONVERT" "$WORK/large.ppm" -type TrueColor "BMP3:$WORK/large.bmp"


printf '%-34s %10s %12s %8s\n' command ours_ms peer_ms ratio
row() { peer_row 34 "$@"; }  # label, our command, peer command
W=$WORK
row "GIF -> RGB  vs gif2rgb" "$CLI convert --set SamplesPerPixel=3 $W/large.gif $W/o.bmp" "gif2rgb -1 -o $W/p.rgb $W/large.gif"
row "GIF -> BMP  vs convert" "$CLI convert --set SamplesPerPixel=3 $W/large.gif $W/o.bmp" \
  "$CONVERT $W/large.gif -type TrueColor BMP3:$W/p.bmp"
row "BMP -> GIF  vs convert" "$CLI convert $W/large.bmp $W/o.gif" "$CONVERT $W/large.bmp $W/p.gif"
