# Helpers sourced by the bench scripts: the checks and temporary folder every script starts with,
# then the timing (the scripts set RUNS): the wall clock in ms, the median of a column of numbers,
# the median wall time of a command run RUNS times, and a table row that sets our command beside a
# peer's (the two run in turns).
BENCH_NAME=$(basename "$0" .sh)
need_built() {  # stops unless each file is a built program
  for f in "$@"; do
    [ -x "$f" ] || { echo "$BENCH_NAME: missing $f (build first)" >&2; exit 2; }
  done
}
need_tools() {  # stops unless each tool is installed
  for t in "$@"; do
    command -v "$t" > /dev/null || { echo "$BENCH_NAME: missing $t" >&2; exit 2; }
  done
}
make_workdir() {  # WORK: a temporary folder, removed when the script exits
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
}
peer_setup() {  # build dir, peer tools: BUILD, CLI, CONVERT, RUNS (default 5) and WORK, checked
  BUILD=${1:-build}
  shift
  CLI="$BUILD/tessaly-cli"
  CONVERT=/usr/bin/convert
  RUNS=${RUNS:-5}
  need_built "$CLI"
  need_tools "$CONVERT" "$@"
  make_workdir
  export MAGICK_THREAD_LIMIT=1  # ImageMagick on one thread, like ours
}
now_ms() { date +%s%N | awk '{ printf "%.3f", $1 / 1000000 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
time_cmd() {  # median wall time in ms of the command, RUNS times
  for _ in $(seq "$RUNS"); do
    local t0 t1
    t0=$(now_ms)
    "$@" > /dev/null 2>&1
    t1=$(now_ms)
    echo "$t1 - $t0" | bc -l
  done | median
}
time_line() {  # median wall time in ms of a shell command line, RUNS times; stops on a failure
  for _ in $(seq "$RUNS"); do
    local t0 t1
    t0=$(now_ms)
    bash -c "$1" > /dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
    t1=$(now_ms)
    echo "$t1 - $t0" | bc -l
  done | median
}
peer_row() {  # label width, label, our command line, the peer's: both medians and their ratio
  # The two run in turns, so that a change in the machine's load meets both alike.
  local pairs mine theirs
  pairs=$(for _ in $(seq "$RUNS"); do
    local a b
    a=$(RUNS=1 time_line "$3") || exit 1
    b=$(RUNS=1 time_line "$4") || exit 1
    echo "$a $b"
  done) || exit 1
  mine=$(echo "$pairs" | awk '{ print $1 }' | median)
  theirs=$(echo "$pairs" | awk '{ print $2 }' | median)
  awk -v w="$1" -v l="$2" -v m="$mine" -v t="$theirs" 'BEGIN {
    printf "%-" w "s %10.1f %12.1f %8.2f\n", l, m, t, (t > 0 ? m / t : 0) }'
}
