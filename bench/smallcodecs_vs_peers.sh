#!/usr/bin/env bash
# Targa, PCX and PPM decoding of one 4000 x 3000 photo in one run: whole commands against
# pcxtoppm / ppmtoppm / pamtopnm (netpbm) and Pillow, and in-process decoding (bench_smallcodecs) against
# Pillow's Image.open + load. Usage: bench/smallcodecs_vs_peers.sh [build-dir]. Prints median
# wall times of RUNS runs and the ratios ours / theirs (below 1: we are faster).
# The photo is Pillow's hopper.png from the corpus scaled to 4000 x 3000 (else a noisy
# gradient); the TGA (24-bit RLE) and PCX (24-bit RLE) files are written by tessaly-cli.
set -euo pipefail
BUILD=${1:-build}
CLI="$BUILD/tessaly-cli"
BENCH="$BUILD/bench_smallcodecs"
CONVERT=/usr/bin/convert
PY=/usr/bin/python3
RUNS=${RUNS:-5}
CORPUS=${TESSALY_CORPUS:-$(dirname "$0")/../../shared/corpus}
[ -x "$CLI" ] && [ -x "$BENCH" ] || { echo "missing $CLI or $BENCH (build first)" >&2; exit 2; }
for t in "$CONVERT" pcxtoppm ppmtoppm pamtopnm; do
  command -v "$t" > /dev/null || { echo "missing $t" >&2; exit 2; }
done
"$PY" -c 'import PIL' 2> /dev/null || { echo "missing python3-pil" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export MAGICK_THREAD_LIMIT=1

if [ -f "$CORPUS/pillow/Tests/images/hopper.png" ]; then
  "$CONVERT" "$CORPUS/pillow/Tests/images/hopper.png" -resize '4000x3000!' "$WORK/large.ppm"
else
  "$CONVERT" -seed 7 -size 4000x3000 gradient:navy-orange -attenuate 0.3 +noise Gaussian \
    "$WORK/large.ppm"
fi
"$CLI" convert --set TGA_Compressed=true "$WORK/large.ppm" "$WORK/large.tga"
"$CLI" convert --set PCX_Compression=ioPCX_RLE "$WORK/large.ppm" "$WORK/large.pcx"

source "$(dirname "$0")/timing.sh"
W=$WORK
# The decoded image goes to /dev/null as PPM on both sides (ours through a .ppm link to it, which
# the CLI writes in place), so that the disk and our safe save's sync stay out of the timing.
# Each row runs our command and the peer's in turns.
ln -s /dev/null "$W/null.ppm"
echo "Whole commands (decode, then write PPM to /dev/null), median of $RUNS:"
printf '%-30s %10s %10s %8s\n' command ours_ms peer_ms ratio
row() { peer_row 30 "$@"; }  # label, our command, peer command
PILSAVE="$PY -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2], \"PPM\")'"
OURS="$CLI convert"
row "PCX RLE24 vs pcxtoppm" "$OURS $W/large.pcx $W/null.ppm" "pcxtoppm $W/large.pcx > /dev/null"
row "PCX RLE24 vs Pillow" "$OURS $W/large.pcx $W/null.ppm" "$PILSAVE $W/large.pcx /dev/null"
row "PPM vs ppmtoppm" "$OURS $W/large.ppm $W/null.ppm" "ppmtoppm < $W/large.ppm > /dev/null"
row "PPM vs pamtopnm" "$OURS $W/large.ppm $W/null.ppm" "pamtopnm < $W/large.ppm > /dev/null"
row "PPM vs Pillow" "$OURS $W/large.ppm $W/null.ppm" "$PILSAVE $W/large.ppm /dev/null"
row "TGA RLE24 vs Pillow" "$OURS $W/large.tga $W/null.ppm" "$PILSAVE $W/large.tga /dev/null"

echo
echo "In process (decode from memory), median of $RUNS:"
printf '%-30s %10s %10s %8s\n' decoder ours_MP/s pil_MP/s 'ours/pil (above 1: faster)'
ours=$(TESSALY_BENCH_PHOTO=$W/large.ppm "$BENCH" --benchmark_filter='Decode' \
  --benchmark_repetitions="$RUNS" --benchmark_report_aggregates_only=true 2> /dev/null |
  awk '/_median/ { for (i = 1; i <= NF; i++) if ($i ~ /^MP\/s=/) { v = $i; sub("MP/s=", "", v);
         sub("/s$", "", v); split($1, n, "_median"); print n[1], v } }')
for f in tga pcx ppm; do
  pil=$("$PY" - "$W/large.$f" "$RUNS" << 'PYEOF'
import io, sys, time
from PIL import Image
data = open(sys.argv[1], 'rb').read()
times = []
for _ in range(int(sys.argv[2])):
    t0 = time.perf_counter()
    im = Image.open(io.BytesIO(data)); im.load()
    times.append(time.perf_counter() - t0)
times.sort()
print(im.width * im.height / 1e6 / times[len(times) // 2])
PYEOF
)
  case $f in tga) name=Decode/TgaRle24 ;; pcx) name=Decode/PcxRle24 ;; ppm) name=Decode/Ppm ;; esac
  mine=$(echo "$ours" | awk -v n="$name" '$1 == n { print $2 }')
  awk -v l="$name" -v m="$mine" -v t="$pil" 'BEGIN {
    printf "%-30s %10.0f %10.0f %8.2f\n", l, m, t, (t > 0 ? m / t : 0) }'
done
