#!/bin/sh
# The figures of docs/ that show a tool's output are what the tools draw
# now: tools/draw-figures.sh draws them into this test's folder and each
# must be docs/'s file byte for byte; every such figure of docs/ is drawn
# here or by the test named for it. The guide's coverage words are the
# command's too.
# usage: figures_test.sh RUN GAUGEBENCH MODULE_DIR SOURCE_DIR WORK_DIR
set -u
run=$1 bench=$2 modules=$3 source=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../support/test_helpers.sh"
redraw="sh cmake/wine-session.sh build sh tools/draw-figures.sh build/native/bench/gaugebench build/modules . docs"

"$run" sh "$source/tools/draw-figures.sh" "$bench" "$modules" "$source" "$work/drawn" >"$work/drew" 2>&1 ||
  { fail "tools/draw-figures.sh failed"; cat "$work/drew"; }
# Drawn elsewhere, from gauges this build does not make: FIGURE|how.
elsewhere='authoring/chime-pressed.png|kit_standalone, from examples/standalone
authoring/mylamp-sheet.png|kit_new_gauge, from gaugebench new mylamp
authoring/myevent-sheet.png|kit_new_gauge, from gaugebench new myevent --header 800'
for figure in $(cd "$source/docs" && ls preview/*.png authoring/*.png); do
  if [ -f "$work/drawn/$figure" ]; then
    cmp -s "$work/drawn/$figure" "$source/docs/$figure" ||
      fail "docs/$figure differs from what the tools draw now; redraw it with: $redraw"
  elif ! printf '%s\n' "$elsewhere" | grep -q "^$figure|"; then
    fail "docs/$figure is drawn by no test: add it to tools/draw-figures.sh"
  fi
done
# And nothing drawn that docs/ lacks.
for figure in $(cd "$work/drawn" && ls preview/*.png authoring/*.png); do
  [ -f "$source/docs/$figure" ] || fail "docs/$figure is missing; draw it with: $redraw"
done

# The guide's words under its coverage command are that command's output.
sed -n '/^\$ \.\/gaugebench coverage dist\/hatchlamp.gau/,/^```$/p' "$source/docs/authoring.md" | sed '1d;$d' >"$work/guide.txt"
[ -s "$work/guide.txt" ] || fail "docs/authoring.md shows no coverage of hatchlamp"
"$run" "$bench" run "$modules/hatchlamp.gau" "$source/docs/authoring/missed.scn" --coverage "$work/missed.json" >/dev/null 2>&1
"$run" "$bench" coverage "$modules/hatchlamp.gau" "$work/missed.json" >"$work/said.txt" 2>&1
diff "$work/guide.txt" "$work/said.txt" || fail "docs/authoring.md's coverage words are not what the command says now"

finish "figures: docs/ shows what the tools draw now"
