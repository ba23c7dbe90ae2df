#!/usr/bin/env bash
# Whole-run fuzzing of tessaly-cli: mutates sample files with zzuf and runs `info` and `convert`
# on each copy under a memory and a time limit. Reports crashes (a signal or an exit status
# other than 0 and 1), hangs (over TIME_LIMIT), runs above 512 MiB or 5 s, allocation failures
# and temporary files left behind; each finding is kept with its input and command line.
#
#   fuzz/cli_fuzz.sh [RUNS]        environment: CLI, CORPUS, JOBS, RATIO, WORK, SEED0
#
# Findings land in $WORK/findings/<kind>-<n>/ (input, command, error output); small ones that
# fail cleanly after a fix become tests/data/crashers/<format>/ files.
set -uo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${1:-2000}
CLI=${CLI:-$SRC/build/tessaly-cli}
CORPUS=${CORPUS:-${TESSALY_CORPUS:-$SRC/../shared/corpus}}
JOBS=${JOBS:-2}
RATIO=${RATIO:-0.004}          # share of bits zzuf flips
WORK=${WORK:-$SRC/build-fuzz/cli}
SEED0=${SEED0:-1}
MEM_LIMIT_KB=${MEM_LIMIT_KB:-2097152}  # address space of one run (ulimit -v)
TIME_LIMIT=${TIME_LIMIT:-20}           # seconds before a run counts as a hang
SLOW_S=5
BIG_KB=$((512 * 1024))
MAX_INPUT=${MAX_INPUT:-262144}          # sample files above this size are left out

command -v zzuf >/dev/null || { echo "cli_fuzz: zzuf is missing (apt-get install zzuf)"; exit 1; }
[ -x "$CLI" ] || { echo "cli_fuzz: no tessaly-cli at $CLI (make build)"; exit 1; }

rm -rf "$WORK/runs" "$WORK/tmp"
mkdir -p "$WORK/runs" "$WORK/findings" "$WORK/tmp"
# A private copy, so that a rebuild during the campaign cannot fail runs.
cp "$CLI" "$WORK/tessaly-cli" && CLI="$WORK/tessaly-cli"
SAMPLES="$WORK/samples.txt"
{
  for d in "$CORPUS" "$SRC/tests/data" "$SRC/build-fuzz/seeds"; do
    [ -d "$d" ] && find "$d" -type f -size -"${MAX_INPUT}"c \
      \( -iname '*.png' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.bmp' -o -iname '*.gif' \
         -o -iname '*.tif' -o -iname '*.tiff' -o -iname '*.tga' -o -iname '*.pcx' -o -iname '*.ico' \
         -o -iname '*.cur' -o -iname '*.lyr' -o -iname '*.pbm' -o -iname '*.pgm' -o -iname '*.ppm' \
         -o -iname '*.wbmp' -o -iname '*.dcx' \)
  done
} | sort >"$SAMPLES"
NSAMPLES=$(wc -l <"$SAMPLES")
[ "$NSAMPLES" -gt 0 ] || { echo "cli_fuzz: no sample files"; exit 1; }

# One case: mutate sample (n mod count) with seed n, then info and convert it. Prints one line
# per run: "<kind> <seconds> <kB> <n> <command>", kind ok, crash, hang, big, slow, alloc.
one_case() {
  local n=$1 sample ext dir in out
  sample=$(sed -n "$((n % NSAMPLES + 1))p" "$SAMPLES")
  ext=${sample##*.}
  dir="$WORK/runs/$n"
  mkdir -p "$dir"
  in="$dir/in.$ext"
  zzuf -s "$n" -r "$RATIO" <"$sample" >"$in" 2>/dev/null
  local outs=(png jpg bmp tif gif lyr tga pcx)
  out="$dir/out.${outs[$((n % ${#outs[@]}))]}"
  local cmd
  for cmd in "info --json $in" "convert $in $out"; do
    local status kb secs kind
    TMPDIR="$WORK/tmp" timeout -k 2 "$TIME_LIMIT" /usr/bin/time -o "$dir/time" -f "%M %U %S" \
      sh -c "ulimit -v $MEM_LIMIT_KB; exec $CLI $cmd" >/dev/null 2>"$dir/err"
    status=$?
    # Processor time, not wall time: a busy machine must not make a run slow.
    read -r kb secs < <(awk 'NF == 3 && $1 ~ /^[0-9]+$/ { print $1, $2 + $3 }' "$dir/time" 2>/dev/null)
    kb=${kb:-0}
    secs=${secs:-0}
    kind=ok
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      kind=hang
    elif [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
      kind=crash
    elif grep -q 'bad_alloc\|cannot be allocated' "$dir/err"; then
      kind=alloc
    elif [ "$kb" -gt "$BIG_KB" ]; then
      kind=big
    elif [ "$(echo "$secs > $SLOW_S" | bc)" -eq 1 ]; then
      kind=slow
    elif [ "$(wc -l <"$dir/err")" -gt 1 ]; then
      kind=lines  # the one-line error contract
    fi
    if [ "$kind" != ok ]; then
      local keep="$WORK/findings/$kind-$n-${cmd%% *}"
      mkdir -p "$keep"
      cp "$in" "$keep/"
      cp "$dir/err" "$keep/stderr.txt"
      echo "$CLI $cmd   # exit $status, $secs s, $kb kB, from $sample" >"$keep/command.txt"
    fi
    echo "$kind $secs $kb $n ${cmd%% *}"
  done
  rm -rf "$dir"
}
export -f one_case
export WORK CLI SAMPLES NSAMPLES RATIO MEM_LIMIT_KB TIME_LIMIT SLOW_S BIG_KB

start=$(date +%s)
seq "$SEED0" $((SEED0 + RUNS - 1)) | xargs -P "$JOBS" -I{} bash -c 'one_case {}' >"$WORK/results.txt"
elapsed=$(($(date +%s) - start))

leftover=$(find "$WORK/tmp" -mindepth 1 | wc -l)
awk -v runs="$RUNS" -v elapsed="$elapsed" -v leftover="$leftover" -v samples="$NSAMPLES" '
  { count[$1]++; total++; if ($3 > peak) peak = $3; if ($2 > slowest) slowest = $2; t += $2 }
  END {
    printf "cli_fuzz: %d cases from %d samples, %d runs in %d s (%.1f runs/s)\n",
           runs, samples, total, elapsed, elapsed ? total / elapsed : 0
    printf "  crashes %d, hangs %d, over 512 MiB %d, over 5 s %d, allocation failures %d, " \
           "multi-line errors %d, temporary files left %d\n",
           count["crash"], count["hang"], count["big"], count["slow"], count["alloc"],
           count["lines"], leftover
    printf "  peak memory %.1f MiB, slowest run %.2f s, mean %.3f s of processor time\n",
           peak / 1024, slowest,
           total ? t / total : 0
  }' "$WORK/results.txt"
bad=$(awk '$1 != "ok"' "$WORK/results.txt" | wc -l)
[ "$bad" -eq 0 ] && [ "$leftover" -eq 0 ]
