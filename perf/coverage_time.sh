#!/bin/sh
# Rows of what --coverage adds: each gauge's preview run with it against
# without, and every check of the module with it against without, outside
# the sandbox so that only coverage's own cost shows. The two are run in
# turns, 21 pairs, and the figure is the median of the pairs' ratios: a
# wine process's start wanders by 10 ms or more, twice what coverage adds,
# and a pair shares the machine's mood of the moment.
# usage: coverage_time.sh GAUGEBENCH MODULE_DIR GAUGES_DIR
set -u
bench=$1 modules=$2 gauges=$3
. "$(dirname "$0")/wall_clock.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
status=0
pairs=21
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# measure FIGURE GOAL COMMAND... : the command with --coverage OUT.json after
# it against the command alone.
measure() {
  figure=$1 goal=$2
  shift 2
  "$@" --coverage "$tmp/out.json" >/dev/null 2>&1 || status=1
  with= without= ratios=
  for i in $(seq $pairs); do
    a=$(best_of 1 "$@" --coverage "$tmp/out.json")
    b=$(best_of 1 "$@")
    with="$with $a" without="$without $b"
    ratios="$ratios $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')"
  done
  awk -v f="$figure" -v a="$(median $with)" -v b="$(median $without)" -v r="$(median $ratios)" -v g="$goal" -v n=$pairs 'BEGIN {
    printf "| %s | %.1f ms | %.1f ms, without | %.2fx | %.2fx or less | %s, median of %d pairs |\n", f, a / 1e6, b / 1e6, r, g,
      r <= g ? "met" : "**missed**", n }'
}
for m in "$modules"/*.gau; do
  name=$(basename "$m" .gau)
  scenario=$gauges/$name/preview.scn
  [ -f "$scenario" ] || continue
  measure "run $name preview.scn --coverage" 1.10 "$bench" --no-sandbox run "$m" "$scenario"
  measure "check $name --coverage, every check" 1.05 "$bench" --no-sandbox check "$m"
done
exit $status
