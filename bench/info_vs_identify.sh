#!/usr/bin/env bash
# Times `tessaly-cli info` against ImageMagick's `identify` on the same files, in one run: a
# 4000 x 3000 photograph as PNG, JPEG, LZW TIFF and BMP, and a 1 x 1 PNG for the cost of starting
# the process. Usage: bench/info_vs_identify.sh [build-dir]. Each figure is the median over
# ROUNDS rounds of the mean wall time of LOOPS runs in a row (ms); ratio is ours / identify's.
set -euo pipefail
BUILD=${1:-build}
CLI="$BUILD/tessaly-cli"
CONVERT=/usr/bin/convert
IDENTIFY=/usr/bin/identify
ROUNDS=${ROUNDS:-7}
LOOPS=${LOOPS:-20}
[ -x "$CLI" ] || { echo "missing $CLI (build first)" >&2; exit 2; }
[ -x "$IDENTIFY" ] || { echo "missing $IDENTIFY" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export MAGICK_THREAD_LIMIT=1

"$CONVERT" -seed 7 -size 4000x3000 gradient:navy-orange -attenuate 0.6 +noise Gaussian -depth 8 \
  "$WORK/photo.png"
"$CONVERT" "$WORK/photo.png" -quality 85 "$WORK/photo.jpg"
"$CONVERT" "$WORK/photo.png" -compress lzw "$WORK/photo.tif"
"$CONVERT" "$WORK/photo.png" -type truecolor "$WORK/photo.bmp"
"$CONVERT" -size 1x1 xc:red "$WORK/dot.png"

source "$(dirname "$0")/timing.sh"
loop_ms() {  # mean wall time in ms of LOOPS runs of the command, median over ROUNDS rounds
  for _ in $(seq "$ROUNDS"); do
    local t0 t1
    t0=$(now_ms)
    for _ in $(seq "$LOOPS"); do "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; done
    t1=$(now_ms)
    echo "($t1 - $t0) / $LOOPS" | bc -l
  done | median
}

printf '%-26s %9s %11s %7s\n' file info_ms identify_ms ratio
for f in photo.png photo.jpg photo.tif photo.bmp dot.png; do
  ours=$(loop_ms "$CLI" info "$WORK/$f")
  theirs=$(loop_ms "$IDENTIFY" "$WORK/$f")
  awk -v l="$f ($(stat -c %s "$WORK/$f") bytes)" -v a="$ours" -v b="$theirs" \
    'BEGIN { printf "%-26s %9.2f %11.2f %7.2f\n", l, a, b, (b > 0 ? a / b : 0) }'
done
