# Sourced by the perf scripts: a command's best wall clock.
# best_of N COMMAND...: the shortest of N runs, in nanoseconds, its output
# thrown away.
best_of() {
  runs=$1
  shift
  b=
  for i in $(seq "$runs"); do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t=$(( $(date +%s%N) - t0 ))
    [ -z "$b" ] || [ "$t" -lt "$b" ] && b=$t
  done
  echo "$b"
}

# in_turns N A B ARGS...: the commands (or functions) A ARGS and B ARGS
# run in turns, N pairs; prints A's median, B's median (ns) and the median
# of the pairs' ratios A/B. A pair shares the machine's mood of the moment,
# which a best of each alone does not: a wine start wanders by 10 ms.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
in_turns() {
  pairs=$1 first=$2 second=$3
  shift 3
  ta= tb= tr=
  for i in $(seq "$pairs"); do
    a=$(best_of 1 "$first" "$@")
    b=$(best_of 1 "$second" "$@")
    ta="$ta $a" tb="$tb $b" tr="$tr $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')"
  done
  echo "$(median $ta) $(median $tb) $(median $tr)"
}
