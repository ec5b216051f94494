#!/bin/sh
# Rows of `gaugebench check` time per module: all checks in one child
# process (best of 3), beside the same checks each in a process of its own
# (once; what a check cost before the session layer, `gaugebench-child
# __check` per check under wine). Both outside the sandbox: this is the
# checks' own cost (perf/sandbox_time.sh has the sandbox's).
# usage: check_time.sh WINE_RUN GAUGEBENCH CHILD MODULE_DIR
set -u
run=$1 bench=$2 child=$3 modules=$4
. "$(dirname "$0")/wall_clock.sh"
checks=$("$bench" check --list | tr -d '\r')
status=0
for m in "$modules"/*.gau; do
  name=$(basename "$m" .gau)
  "$bench" --no-sandbox check "$m" >/dev/null 2>&1 || status=1
  one=$(best_of 3 "$bench" --no-sandbox check "$m")
  # Thirteen wine starts, 15 to 20 times the one process, for scale only:
  # a run's spread is far below that, so once is enough.
  each=$(best_of 1 sh -c 'for c in $3; do "$1" "$2" __check "$4" "$c"; done' - "$run" "$child" "$checks" "$m")
  awk -v a="$one" -v b="$each" -v n="$name" 'BEGIN {
    printf "| check %s, every check | %.0f ms | %.0f ms, a process per check | %.2fx | — | figure only |\n", n, a / 1e6, b / 1e6, a / b }'
done
exit $status
