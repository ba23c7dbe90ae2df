#!/usr/bin/env bash
# Runs every fuzz target in $FUZZBUILD for $FUZZ_TIME seconds, $FUZZ_JOBS at a time, each on its
# seed folders; prints the executions per target and fails when any target found something.
# One target: make fuzz FUZZ_ONLY=fuzz_png
set -uo pipefail

FUZZBUILD=${FUZZBUILD:-build-fuzz}
FUZZ_TIME=${FUZZ_TIME:-60}
FUZZ_JOBS=${FUZZ_JOBS:-4}
CORPUS=${CORPUS:-}
SRC=$(cd "$(dirname "$0")/.." && pwd)

# Seed folders per target (missing ones are left out; the repository's own files always count).
seeds_of() {
  local c=$CORPUS
  case $1 in
    fuzz_png) echo "$c/pngsuite $c/image-rs/tests/images/png $c/image-rs/tests/bad $SRC/tests/data" ;;
    fuzz_jpeg) echo "$c/libjpeg-turbo $c/image-rs/tests/images/jpg $SRC/tests/data" ;;
    fuzz_tiff) echo "$c/libtiff-pics $c/libtiff-test $c/image-tiff $c/image-rs/tests/images/tiff $c/generated/tif $SRC/tests/data/tiff" ;;
    fuzz_bmp) echo "$c/bmpsuite $c/image-rs/tests/images/bmp $c/image-rs/tests/bad/bmp $c/generated/bmp $c/golang-x-image/testdata $SRC/tests/data/bmp" ;;
    fuzz_ico) echo "$c/generated/ico $c/image-rs/tests/images/ico $c/image-rs/tests/bad/ico $c/image-rs/tests/regression/ico $c/oiio-images/ico $c/pillow/Tests/images $SRC/tests/data/ico" ;;
    fuzz_rawrecord) echo "$SRC/fuzz/seeds/rawrecord" ;;
    fuzz_layers) echo "$FUZZBUILD/seeds/layers" ;;
    *) echo "$c/pngsuite $c/libjpeg-turbo $c/image-rs/tests $c/bmpsuite $c/generated $SRC/tests/data $FUZZBUILD/seeds/layers" ;;
  esac
}

run_one() {
  local t=$1 bin="$FUZZBUILD/$1"
  local dirs=() d
  for d in $(seeds_of "$t"); do [ -d "$d" ] && dirs+=("$d"); done
  mkdir -p "$FUZZBUILD/corpus/$t" "$FUZZBUILD/findings/$t" "$FUZZBUILD/logs"
  "$bin" -max_total_time="$FUZZ_TIME" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=20 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$FUZZBUILD/findings/$t/" \
    "$FUZZBUILD/corpus/$t" "${dirs[@]}" >"$FUZZBUILD/logs/$t.log" 2>&1
  local rc=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$FUZZBUILD/logs/$t.log" | grep -o '[0-9]*$')
  echo "$t: ${runs:-?} executions, exit $rc (log $FUZZBUILD/logs/$t.log)"
  return $rc
}
export -f run_one seeds_of
export FUZZBUILD FUZZ_TIME CORPUS SRC

# Layers files for seeds come from the engine's own writer.
if [ -x "$FUZZBUILD/make_layers_seeds" ]; then
  mkdir -p "$FUZZBUILD/seeds/layers"
  "$FUZZBUILD/make_layers_seeds" "$FUZZBUILD/seeds/layers" || echo "run_fuzz: no layers seeds"
fi

targets=()
for b in "$FUZZBUILD"/fuzz_*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  t=$(basename "$b")
  [ -n "${FUZZ_ONLY:-}" ] && [ "$t" != "$FUZZ_ONLY" ] && continue
  targets+=("$t")
done
[ ${#targets[@]} -gt 0 ] || { echo "run_fuzz: no targets in $FUZZBUILD"; exit 1; }
printf '%s\n' "${targets[@]}" | xargs -P "$FUZZ_JOBS" -I{} bash -c 'run_one {}'
