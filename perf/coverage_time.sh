#!/bin/sh
# Rows of what --coverage adds: each gauge's preview run with it against
# without, and every check of the module with it against without (best of
# 7 each, outside the sandbox, so that only coverage's own cost shows).
# usage: coverage_time.sh GAUGEBENCH MODULE_DIR GAUGES_DIR
set -u
bench=$1 modules=$2 gauges=$3
. "$(dirname "$0")/wall_clock.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
status=0
least() { printf '%s\n' "$@" | sort -n | head -n 1; }
# row FIGURE WITH WITHOUT GOAL: the ratio against GOAL (1.10 for 1.10x or less).
row() {
  awk -v f="$1" -v a="$2" -v b="$3" -v g="$4" 'BEGIN {
    r = a / b
    printf "| %s | %.1f ms | %.1f ms, without | %.2fx | %.2fx or less | %s, best of 7 |\n", f, a / 1e6, b / 1e6, r, g,
      r <= g ? "met" : "**missed**" }'
}
for m in "$modules"/*.gau; do
  name=$(basename "$m" .gau)
  scenario=$gauges/$name/preview.scn
  [ -f "$scenario" ] || continue
  "$bench" --no-sandbox run "$m" "$scenario" --coverage "$tmp/run.json" >/dev/null 2>&1 || status=1
  "$bench" --no-sandbox check "$m" --coverage "$tmp/check.json" >/dev/null 2>&1 || status=1
  # Taken in turns, so that a slower spell of the machine falls on both.
  with= without=
  for i in 1 2 3 4 5 6 7; do
    with="$with $(best_of 1 "$bench" --no-sandbox run "$m" "$scenario" --coverage "$tmp/run.json")"
    without="$without $(best_of 1 "$bench" --no-sandbox run "$m" "$scenario")"
  done
  row "run $name preview.scn --coverage" "$(least $with)" "$(least $without)" 1.10
  with= without=
  for i in 1 2 3 4 5 6 7; do
    with="$with $(best_of 1 "$bench" --no-sandbox check "$m" --coverage "$tmp/check.json")"
    without="$without $(best_of 1 "$bench" --no-sandbox check "$m")"
  done
  row "check $name --coverage, every check" "$(least $with)" "$(least $without)" 1.05
done
exit $status
