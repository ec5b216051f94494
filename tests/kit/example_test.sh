#!/bin/sh
# examples/standalone is what gaugebench new chime --standalone writes,
# byte for byte, from the Linux bench and from the Windows one, when no
# kit is known (its presets then read $GAUGEKIT). Only build output in
# the example is left out of the comparison.
# usage: example_test.sh SOURCE_DIR WORK_DIR [RUN BENCH]...
set -u
source=$1 work=$2
shift 2
rm -rf "$work" && mkdir -p "$work"
failed=0
unset GAUGEBENCH_KIT
while [ $# -ge 2 ]; do
  run=$1 bench=$2
  shift 2
  out=$work/$(basename "$bench")
  mkdir -p "$out"
  (cd "$out" && "$run" "$bench" new chime --standalone) >"$out.log" 2>&1 ||
    { echo "FAIL: $bench new chime --standalone"; cat "$out.log"; failed=1; continue; }
  diff -r -x build "$out/chime" "$source/examples/standalone" ||
    { echo "FAIL: examples/standalone is not what $(basename "$bench") new chime --standalone writes"; failed=1; }
done
[ $failed -eq 0 ] && echo "kit_example: examples/standalone is new's output"
exit $failed
