# Timing helpers sourced by the bench scripts (which set RUNS): the wall clock in ms, the median
# of a column of numbers, the median wall time of a command run RUNS times, and a table row that
# sets our command beside a peer's.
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
  local mine theirs
  mine=$(time_line "$3")
  theirs=$(time_line "$4")
  awk -v w="$1" -v l="$2" -v m="$mine" -v t="$theirs" 'BEGIN {
    printf "%-" w "s %10.1f %12.1f %8.2f\n", l, m, t, (t > 0 ? m / t : 0) }'
}
