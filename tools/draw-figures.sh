#!/bin/sh
# Draws every figure of docs/ that shows a tool's output, with the tools as
# they are now, into OUT_DIR at the same paths (preview/NAME.png,
# authoring/NAME.png); the test figures_drawn compares them with docs/.
# A figure is drawn when MODULE_DIR holds its module: the suite's build
# draws the gauges' previews, the see-through picture and the coverage
# sheet; chime-pressed.png needs examples/standalone built (kit_standalone),
# mylamp-sheet.png and myevent-sheet.png the gauges gaugebench new writes
# (kit_new_gauge).
# Redraw docs/ itself after make:
#   sh cmake/wine-session.sh build sh tools/draw-figures.sh build/native/bench/gaugebench build/modules . docs
# usage: draw-figures.sh GAUGEBENCH MODULE_DIR SOURCE_DIR OUT_DIR
set -u
[ $# -eq 4 ] || { echo "usage: draw-figures.sh GAUGEBENCH MODULE_DIR SOURCE_DIR OUT_DIR" >&2; exit 2; }
bench=$1 modules=$2 source=$3 out=$4
mkdir -p "$out/preview" "$out/authoring" || exit 1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
status=0
# drawn FILE COMMAND...: says which figure it drew, or why not.
drawn() {
  file=$1
  shift
  if "$@" >"$tmp/out" 2>&1; then echo "drew $file"; else echo "draw-figures.sh: $file: $(tail -n 1 "$tmp/out")" >&2; status=1; fi
}
# Each gauge's preview sheet, as make leaves it in dist/preview/; the
# guide's new gauges (gaugebench new mylamp, new myevent --header 800) in
# authoring/.
for scenario in "$source"/gauges/*/preview.scn; do
  name=$(basename "$(dirname "$scenario")")
  case $name in
    mylamp | myevent) figure=authoring/$name-sheet.png ;;
    *) figure=preview/$name.png ;;
  esac
  [ -f "$modules/$name.gau" ] &&
    drawn "$figure" "$bench" sheet "$modules/$name.gau" "$scenario" -o "$out/$figure"
done
# The guide: a lamp lit over the background's dark faces (see-through black).
[ -f "$modules/thrustlamp.gau" ] &&
  drawn authoring/thrustlamp-lower-lit.png "$bench" render "$modules/thrustlamp.gau" --set 163=-1 \
    -o "$out/authoring/thrustlamp-lower-lit.png"
# The guide's coverage section: what a short scenario of the hatch lamps missed.
if [ -f "$modules/hatchlamp.gau" ]; then
  drawn authoring/coverage-sheet.png sh -c '"$1" run "$2" "$3" --coverage "$4" &&
    { "$1" coverage "$2" "$4" --sheet "$5"; [ -f "$5" ]; }' - "$bench" "$modules/hatchlamp.gau" \
    "$source/docs/authoring/missed.scn" "$tmp/missed.json" "$out/authoring/coverage-sheet.png"
fi
# The standalone example, pressed.
[ -f "$modules/chime.gau" ] &&
  drawn authoring/chime-pressed.png "$bench" render "$modules/chime.gau" --click 50,50 --updates 1 \
    -o "$out/authoring/chime-pressed.png"
exit $status
