#!/usr/bin/env bash
# Times whole tessaly-cli commands against the peer tools doing the same on the same files, in
# one run. Usage: bench/cli_vs_peers.sh [build-dir]. Prints medians (ms) and ratios (ours/theirs).
# ImageMagick runs with one thread (MAGICK_THREAD_LIMIT=1), as we do.
set -euo pipefail
BUILD=${1:-build}
CLI="$BUILD/tessaly-cli"
CONVERT=/usr/bin/convert
IDENTIFY=/usr/bin/identify
RUNS=7
[ -x "$CLI" ] || { echo "missing $CLI (build first)" >&2; exit 2; }
[ -x "$CONVERT" ] || { echo "missing $CONVERT" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export MAGICK_THREAD_LIMIT=1

"$CONVERT" -seed 7 -size 2048x2048 gradient:navy-orange -attenuate 0.6 +noise Gaussian \
  "$WORK/photo.png"
"$CONVERT" "$WORK/photo.png" -quality 80 "$WORK/photo.jpg"
"$CONVERT" -size 32x32 xc:none -fill red -draw 'circle 16,16 16,4' "$WORK/glyph.png"

source "$(dirname "$0")/timing.sh"
row() {  # label, then "--" separates our command from the peer's
  local label=$1
  shift
  local ours=() theirs=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local a b
  a=$(time_cmd "${ours[@]}")
  b=$(time_cmd "${theirs[@]}")
  awk -v l="$label" -v a="$a" -v b="$b" 'BEGIN { printf "%-34s %9.1f %9.1f %7.2f\n", l, a, b, (b > 0 ? a / b : 0) }'
}

printf '%-34s %9s %9s %7s\n' command ours_ms peer_ms ratio
row "info 2048x2048 PNG" "$CLI" info "$WORK/photo.png" -- "$IDENTIFY" "$WORK/photo.png"
row "convert PNG -> JPEG q80" "$CLI" convert "$WORK/photo.png" "$WORK/a.jpg" -- \
  "$CONVERT" "$WORK/photo.png" -quality 80 "$WORK/b.jpg"
row "convert JPEG -> PNG" "$CLI" convert "$WORK/photo.jpg" "$WORK/a.png" -- \
  "$CONVERT" "$WORK/photo.jpg" "$WORK/b.png"
row "convert 32x32 glyph PNG -> PNG" "$CLI" convert "$WORK/glyph.png" "$WORK/c.png" -- \
  "$CONVERT" "$WORK/glyph.png" "$WORK/d.png"
