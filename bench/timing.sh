# Timing helpers sourced by the bench scripts (which set RUNS): the wall clock in ms, the median
# of a column of numbers, and the median wall time of a command run RUNS times.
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
