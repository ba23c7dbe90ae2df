#!/usr/bin/env bash
# Palette PNGs of 256 colours, ours against ImageMagick (-colors 256 +dither) and pngquant
# (--nofs), in one run, on a photograph and on an RGBA icon with soft edges: PSNR against the
# original (dB, higher is closer), the median wall time of the whole command and, for ours, its
# ratio to pngquant's and ImageMagick's time on the same image.
# Usage: bench/palette_vs_peers.sh [BUILD_DIR] [RUNS]. Ours: every ColorReductionAlgorithm.
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-5}
CLI="$BUILD/tessaly-cli"
BENCH_DIR=$(cd "$(dirname "$0")" && pwd)
source "$BENCH_DIR/timing.sh"
need_built "$CLI"
need_tools convert compare pngquant
CORPUS=${TESSALY_CORPUS:-$BENCH_DIR/../../shared/corpus}
PHOTO="$CORPUS/oracle-refs/libtiff-pics/quad-jpeg.tif.png"  # a 512 x 384 photograph
[ -f "$PHOTO" ] || { echo "palette_vs_peers: $PHOTO missing" >&2; exit 2; }

export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1  # one thread each, as we run
make_workdir
cp "$PHOTO" "$WORK/photo.png"
# A 128 x 128 icon: a many-coloured plasma in a disc with a soft edge.
convert -seed 3 -size 128x128 plasma:fractal -blur 0x2 \
  \( -size 128x128 xc:black -fill white -draw 'circle 64,64 64,16' -blur 0x4 \) \
  -alpha off -compose CopyOpacity -composite "PNG32:$WORK/icon.png"

psnr() {  # PSNR of $2 against $1 over every channel (alpha too); compare exits 1 on a difference
  compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{ printf "%.2f", $1 }' || true
}

# The peers first, so that each of our rows shows its time over theirs.
printf '%-8s %-26s %9s %9s %8s %8s\n' image tool PSNR_dB time_ms /pngq /magick
for image in photo icon; do
  in="$WORK/$image.png"
  out="$WORK/$image-im.png"
  tm=$(time_cmd convert "$in" +dither -colors 256 "PNG8:$out")
  convert "$in" +dither -colors 256 "PNG8:$out"
  printf '%-8s %-26s %9s %9.1f\n' "$image" "imagemagick +dither" "$(psnr "$in" "$out")" "$tm"
  out="$WORK/$image-pq.png"
  tq=$(time_cmd pngquant --nofs --force --output "$out" 256 "$in")
  pngquant --nofs --force --output "$out" 256 "$in"
  printf '%-8s %-26s %9s %9.1f\n' "$image" "pngquant --nofs" "$(psnr "$in" "$out")" "$tq"
  for algorithm in -1 0 1 2; do
    out="$WORK/$image-ours$algorithm.png"
    cmd=("$CLI" --global ColorReductionAlgorithm=$algorithm convert --set SamplesPerPixel=1
         --set BitsPerSample=8 "$in" "$out")
    t=$(time_cmd "${cmd[@]}")
    "${cmd[@]}"
    printf '%-8s %-26s %9s %9.1f %8.2f %8.2f\n' "$image" "tessaly algorithm $algorithm" \
      "$(psnr "$in" "$out")" "$t" "$(echo "$t / $tq" | bc -l)" "$(echo "$t / $tm" | bc -l)"
  done
done
