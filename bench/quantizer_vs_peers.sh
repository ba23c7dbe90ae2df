#!/usr/bin/env bash
# Times our colour quantizer against ImageMagick (convert -colors N) and pngquant on the same
# 1024 x 1024 photograph-like image, in one run, and prints time and MSE ratios.
# Usage: bench/quantizer_vs_peers.sh [BUILD_DIR] [COLOURS] [RUNS]
set -euo pipefail

BUILD=${1:-build}
COLOURS=${2:-256}
RUNS=${3:-3}
BENCH="$BUILD/bench_quantizer"
source "$(dirname "$0")/timing.sh"
need_built "$BENCH"
need_tools convert compare pngquant

# Ours runs on one thread; so do the peers (their OpenMP threads spin badly on a busy machine).
export OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1

make_workdir
"$BENCH" --dump-image="$WORK/in.ppm"
convert "$WORK/in.ppm" "$WORK/in.png"

# Median wall time in seconds of RUNS runs of a command.
median_time() {
  local times=()
  for _ in $(seq "$RUNS"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" > /dev/null
    t1=$(date +%s.%N)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# MSE on the 0..255 scale (compare prints the normalised value in parentheses).
# compare exits with 1 when the images differ, which they do.
mse_of() {
  local out
  out=$(compare -metric MSE "$WORK/in.png" "$1" null: 2>&1 || true)
  echo "$out" | sed -E 's/.*\(([0-9.e+-]+)\).*/\1/' | awk '{printf "%.4f", $1 * 255 * 255}'
}

printf '%-22s %10s %10s\n' "tool ($COLOURS colours)" "time s" "MSE"
declare -A T E
for method in 0 1; do
  name=$([ $method = 0 ] && echo "tessaly network" || echo "tessaly boxes")
  T[$name]=$(median_time "$BENCH" --reduce="$WORK/in.ppm,$WORK/ours$method.ppm,$COLOURS,$method")
  E[$name]=$(mse_of "$WORK/ours$method.ppm")
  printf '%-22s %10.3f %10s\n' "$name" "${T[$name]}" "${E[$name]}"
done
T[imagemagick]=$(median_time convert "$WORK/in.png" -colors "$COLOURS" "$WORK/im.png")
E[imagemagick]=$(mse_of "$WORK/im.png")
printf '%-22s %10.3f %10s\n' imagemagick "${T[imagemagick]}" "${E[imagemagick]}"
T[pngquant]=$(median_time pngquant --force --output "$WORK/pq.png" "$COLOURS" "$WORK/in.png")
E[pngquant]=$(mse_of "$WORK/pq.png")
printf '%-22s %10.3f %10s\n' pngquant "${T[pngquant]}" "${E[pngquant]}"
# Both peers dither by default; we never do, so their undithered error is shown too.
T[imagemagick-nodither]=$(median_time convert "$WORK/in.png" +dither -colors "$COLOURS" "$WORK/imn.png")
E[imagemagick-nodither]=$(mse_of "$WORK/imn.png")
printf '%-22s %10.3f %10s\n' imagemagick-nodither "${T[imagemagick-nodither]}" \
  "${E[imagemagick-nodither]}"
T[pngquant-nodither]=$(median_time pngquant --nofs --force --output "$WORK/pqn.png" "$COLOURS" \
  "$WORK/in.png")
E[pngquant-nodither]=$(mse_of "$WORK/pqn.png")
printf '%-22s %10.3f %10s\n' pngquant-nodither "${T[pngquant-nodither]}" "${E[pngquant-nodither]}"

echo
echo "ratios (ours / peer; below 1 means we are faster or closer to the original)"
for ours in "tessaly network" "tessaly boxes"; do
  for peer in imagemagick pngquant imagemagick-nodither pngquant-nodither; do
    printf '%-16s vs %-21s time %6.2f   MSE %6.2f\n' "$ours" "$peer" \
      "$(echo "${T[$ours]} / ${T[$peer]}" | bc -l)" "$(echo "${E[$ours]} / ${E[$peer]}" | bc -l)"
  done
done
