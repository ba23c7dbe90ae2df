#!/usr/bin/env bash
# Times our resampling and rotation against ImageMagick's convert on the same pictures, in one
# run. Usage: bench/ops_vs_imagemagick.sh [build-dir]. Prints medians and ratios (ours / theirs).
# ImageMagick is timed as a whole command writing to null: minus a plain read of the same file
# (so neither reading nor writing counts), once with one thread (MAGICK_THREAD_LIMIT=1, like ours)
# and once with its default thread count.
set -euo pipefail
BUILD=${1:-build}
BENCH="$BUILD/bench_ops"
CONVERT=/usr/bin/convert
RUNS=5
[ -x "$BENCH" ] || { echo "missing $BENCH (build first)" >&2; exit 2; }
[ -x "$CONVERT" ] || { echo "missing $CONVERT" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Pictures with detail: gradients and noise, seeded so that every run sees the same data.
"$CONVERT" -seed 7 -size 4000x3000 gradient:navy-orange -attenuate 0.6 +noise Gaussian "$WORK/large.ppm"
"$CONVERT" -seed 7 -size 2048x2048 gradient:green-red -attenuate 0.6 +noise Gaussian "$WORK/square.ppm"

source "$(dirname "$0")/timing.sh"

ours_json=$(TESSALY_BENCH_PPM="$WORK/large.ppm" TESSALY_BENCH_ROTATE_PPM="$WORK/square.ppm" \
  "$BENCH" --benchmark_filter='BM_Resample|BM_Rotate30/1' --benchmark_repetitions=$RUNS \
  --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null)
ours() {  # median real time in ms of one benchmark
  python3 -c 'import json,sys
d = json.loads(sys.argv[1])
for b in d["benchmarks"]:
    if b["name"] == sys.argv[2] + "_median": print(b["real_time"])' "$ours_json" "$1"
}

printf '%-26s %10s %12s %12s %10s %10s\n' operation ours_ms im_1thr_ms im_all_ms ratio_1thr ratio_all
row() {  # label, our benchmark name, file, convert arguments...
  local label=$1 name=$2 file=$3
  shift 3
  local mine base1 op1 baseN opN
  mine=$(ours "$name")
  base1=$(MAGICK_THREAD_LIMIT=1 time_cmd "$CONVERT" "$file" null:)
  op1=$(MAGICK_THREAD_LIMIT=1 time_cmd "$CONVERT" "$file" "$@" null:)
  baseN=$(time_cmd "$CONVERT" "$file" null:)
  opN=$(time_cmd "$CONVERT" "$file" "$@" null:)
  local im1 imN
  im1=$(echo "$op1 - $base1" | bc -l)
  imN=$(echo "$opN - $baseN" | bc -l)
  awk -v l="$label" -v m="$mine" -v a="$im1" -v b="$imN" 'BEGIN {
    printf "%-26s %10.1f %12.1f %12.1f %10.2f %10.2f\n", l, m, a, b, (a > 0 ? m / a : 0), (b > 0 ? m / b : 0) }'
}
row "resize nearest (rfNone)" "BM_Resample/0" "$WORK/large.ppm" -filter Point -resize '1000x750!'
row "resize bilinear" "BM_Resample/10" "$WORK/large.ppm" -filter Triangle -resize '1000x750!'
row "resize Lanczos3" "BM_Resample/5" "$WORK/large.ppm" -filter Lanczos -resize '1000x750!'
row "rotate 30 (three shears)" "BM_Rotate30/1" "$WORK/square.ppm" -background black -rotate 30
