#!/bin/sh
# examples/standalone is what gaugebench new chime --standalone writes,
# byte for byte, from the Linux bench and from the Windows one, when no
# kit is known (its presets then read $GAUGEKIT). Only build output in
# the example is left out of the comparison. Every other gauge new writes
# (version 610 and 800) is the same bytes from each bench too.
# usage: example_test.sh SOURCE_DIR WORK_DIR [RUN BENCH]...
set -u
source=$1 work=$2
shift 2
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../support/test_helpers.sh"
unset GAUGEBENCH_KIT
while [ $# -ge 2 ]; do
  run=$1 bench=$2
  shift 2
  out=$work/$(basename "$bench")
  mkdir -p "$out"
  (cd "$out" && "$run" "$bench" new chime --standalone) >"$out.log" 2>&1 ||
    { fail "$bench new chime --standalone"; cat "$out.log"; continue; }
  diff -r -x build "$out/chime" "$source/examples/standalone" ||
    fail "examples/standalone is not what $(basename "$bench") new chime --standalone writes"
  (cd "$out" && "$run" "$bench" new lamp --dir gauges && "$run" "$bench" new event --header 800 --dir gauges) \
    >>"$out.log" 2>&1 || { fail "$bench new lamp, new event --header 800"; cat "$out.log"; continue; }
  if [ -n "${first:-}" ]; then
    diff -r "$first/gauges" "$out/gauges" || fail "the benches' new write different gauges"
  else
    first=$out
  fi
done
finish "kit_example: examples/standalone is new's output"
