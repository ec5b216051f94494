#!/bin/sh
# Rows of what --coverage adds: each gauge's preview run with it against
# without, and every check of the module with it against without, outside
# the sandbox so that only coverage's own cost shows: in turns, the median
# of 21 pairs' ratios, since coverage adds less than a wine start wanders.
# usage: coverage_time.sh GAUGEBENCH MODULE_DIR GAUGES_DIR
set -u
bench=$1 modules=$2 gauges=$3
. "$(dirname "$0")/wall_clock.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
status=0
pairs=21
covered() { "$@" --coverage "$tmp/out.json"; }
plain() { "$@"; }
# measure FIGURE GOAL COMMAND...: the command with --coverage against it alone.
measure() {
  figure=$1 goal=$2
  shift 2
  covered "$@" >/dev/null 2>&1 || status=1
  set -- $(in_turns $pairs covered plain "$@")
  awk -v f="$figure" -v a="$1" -v b="$2" -v r="$3" -v g="$goal" -v n=$pairs 'BEGIN {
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
