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
