#!/bin/sh
# Both parents alike: the Linux bench and the Windows one write the same
# trace, the same frame and the same check words for a module, and one
# parent writes the same trace twice.
# usage: parents_test.sh RUN BENCH WINDOWS_RUN WINDOWS_BENCH MODULE_DIR GAUGES_DIR WORK_DIR
set -u
run=$1 bench=$2 wrun=$3 wbench=$4 modules=$5 gauges=$6 work=$7
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"

for g in thrustlamp hatchlamp flipswitch frostpane; do
  "$run" "$bench" run "$modules/$g.gau" "$gauges/$g/preview.scn" --trace "$work/$g.linux.jsonl" >/dev/null 2>&1 ||
    fail "$g: run --trace from the Linux parent"
  "$run" "$bench" run "$modules/$g.gau" "$gauges/$g/preview.scn" --trace "$work/$g.again.jsonl" >/dev/null 2>&1
  "$wrun" "$wbench" run "$modules/$g.gau" "$gauges/$g/preview.scn" --trace "$work/$g.windows.jsonl" >/dev/null 2>&1 ||
    fail "$g: run --trace from the Windows parent"
  cmp -s "$work/$g.linux.jsonl" "$work/$g.again.jsonl" || { fail "$g: two traces differ"; diff "$work/$g.linux.jsonl" "$work/$g.again.jsonl" | head -5; }
  cmp -s "$work/$g.linux.jsonl" "$work/$g.windows.jsonl" ||
    { fail "$g: the parents' traces differ"; diff "$work/$g.linux.jsonl" "$work/$g.windows.jsonl" | head -5; }
  "$run" "$bench" render "$modules/$g.gau" -o "$work/$g.linux.png" >/dev/null 2>&1
  "$wrun" "$wbench" render "$modules/$g.gau" -o "$work/$g.windows.png" >/dev/null 2>&1
  cmp -s "$work/$g.linux.png" "$work/$g.windows.png" || fail "$g: the parents draw different frames"
  "$run" "$bench" check "$modules/$g.gau" | tr -d '\r' | sed 's/ in [0-9.]* s//' >"$work/$g.linux.check"
  "$wrun" "$wbench" check "$modules/$g.gau" | tr -d '\r' | sed 's/ in [0-9.]* s//' >"$work/$g.windows.check"
  cmp -s "$work/$g.linux.check" "$work/$g.windows.check" ||
    { fail "$g: the parents' check words differ"; diff "$work/$g.linux.check" "$work/$g.windows.check" | head -5; }
done
finish "bench_parents: both parents wrote the same traces, frames and words"
