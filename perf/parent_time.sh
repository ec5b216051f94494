#!/bin/sh
# Rows of the parent's own cost: the native parent on Linux beside the
# Windows parent under wine, on the same child and the same modules,
# outside the sandbox (perf/sandbox_time.sh has its cost).
# usage: parent_time.sh WINE_RUN WINDOWS_GAUGEBENCH NATIVE_GAUGEBENCH MODULE_DIR
set -u
run=$1 windows=$2 native=$3 modules=$4
. "$(dirname "$0")/wall_clock.sh"
row() {
  what=$1
  shift
  n=$(best_of 5 "$native" --no-sandbox "$@")
  w=$(best_of 5 "$run" "$windows" --no-sandbox "$@")
  awk -v a="$n" -v b="$w" -v what="$what" 'BEGIN {
    printf "| %s | %.1f ms | %.1f ms, the Windows parent under wine | %.2fx | — | figure only, best of 5 |\n",
      what, a / 1e6, b / 1e6, a / b }'
}
row "gaugebench --version" --version
row "gaugebench check thrustlamp" check "$modules/thrustlamp.gau"
row "gaugebench check, the four modules" check "$modules/flipswitch.gau" "$modules/frostpane.gau" \
  "$modules/hatchlamp.gau" "$modules/thrustlamp.gau"
row "gaugebench check of a file that is no module" check "$0"
