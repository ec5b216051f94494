#!/bin/sh
# Coverage as an author meets it: our gauges' own scenarios run with
# --coverage, their gaps named, files merged and bad ones refused; and
# check --coverage, kept apart from them.
# usage: coverage_test.sh RUN GAUGEBENCH MODULE_DIR GAUGES_DIR WORK_DIR
set -u
run=$1 bench=$2 modules=$3 gauges=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"

for g in flipswitch frostpane hatchlamp thrustlamp; do
  "$run" "$bench" run "$modules/$g.gau" "$gauges/$g/preview.scn" --coverage "$work/$g.json" >/dev/null 2>"$work/err" ||
    { fail "$g: run --coverage failed"; cat "$work/err"; }
  "$run" "$bench" coverage "$modules/$g.gau" "$work/$g.json" >"$work/$g.out" 2>&1 || fail "$g: coverage failed"
done

# name FILE PATTERN: the words name this gap (or summary).
has() { grep -q -- "$2" "$work/$1" || { fail "$1 lacks '$2'"; cat "$work/$1"; }; }
has flipswitch.out 'flipswitch.gau: states 100 % (4 of 4), areas 100 % (1 of 1), sounds 100 % (1 of 1)'
has flipswitch.out 'key events sent: 65910 (parameter 0)'
# Each gauge's own preview reaches all of it.
for g in flipswitch frostpane hatchlamp thrustlamp; do has $g.out "^$g.gau: .*; in all 100 % "; done

# A scenario that shows the frost but never takes it away again: its gaps
# by name.
printf 'set 341 0\nset 614 0\nset 341 -20\nset 614 4000\nupdate\n' >"$work/frost.scn"
"$run" "$bench" run "$modules/frostpane.gau" "$work/frost.scn" --coverage "$work/frost.json" >/dev/null 2>&1 ||
  fail "frost.scn: run --coverage failed"
"$run" "$bench" coverage "$modules/frostpane.gau" "$work/frost.json" >"$work/frost.out" 2>&1
has frost.out '^SERVICE_RESET (10) never sent$'
has frost.out '^variable 341 never crossed -12 going up$'
has frost.out '^named variable "windshield_anti_ice" never set$'

# --fail-under: 1 below, 0 at or above.
for case in "frost 100 1" "frost 50 0" "thrustlamp 100 0"; do
  set -- $case
  module=$1
  [ "$1" = frost ] && module=frostpane
  "$run" "$bench" coverage "$modules/$module.gau" "$work/$1.json" --fail-under "$2" >/dev/null 2>"$work/err"
  [ $? -eq "$3" ] || fail "coverage $1 --fail-under $2 did not exit $3"
done

# Two scenarios in one run, and two files merged, close the lamp's gap.
printf 'set 332 0\nupdate\nset 332 20000\nupdate\n' >"$work/up.scn"
printf 'set 332 20000\nupdate\nset 332 0\nupdate\n' >"$work/down.scn"
"$run" "$bench" run "$modules/hatchlamp.gau" "$work/up.scn" --coverage "$work/up.json" >/dev/null 2>&1
"$run" "$bench" coverage "$modules/hatchlamp.gau" "$work/up.json" >"$work/up.out" 2>&1
has up.out '^variable 332 never crossed .* going down$'
"$run" "$bench" run "$modules/hatchlamp.gau" "$work/up.scn" "$work/down.scn" --coverage "$work/both.json" \
  >/dev/null 2>&1 || fail "run of two scenarios failed"
"$run" "$bench" coverage "$modules/hatchlamp.gau" "$work/both.json" >"$work/both.out" || fail "coverage of both failed"
grep -q '^variable 332 never crossed .* going down' "$work/both.out" && fail "two scenarios in one run do not add up"
"$run" "$bench" run "$modules/hatchlamp.gau" "$work/down.scn" --coverage "$work/down.json" >/dev/null 2>&1
"$run" "$bench" coverage "$modules/hatchlamp.gau" "$work/up.json" "$work/down.json" --json >"$work/merged.json" ||
  fail "coverage --json failed"
"$run" "$bench" coverage "$modules/hatchlamp.gau" "$work/up.json" "$work/down.json" >"$work/merged.out"
grep -q '^variable 332 never crossed .* going down' "$work/merged.out" && fail "two files merged do not add up"
node -e 'const j = JSON.parse(require("fs").readFileSync(process.argv[1])); if (!j.kinds || !j.kinds.crossings) process.exit(1)' \
  "$work/merged.json" || fail "the merged JSON has no crossings"
"$run" "$bench" coverage "$modules/hatchlamp.gau" "$work/hatchlamp.json" --sheet "$work/sheet.png" >/dev/null ||
  fail "coverage --sheet failed"
[ "$(head -c 4 "$work/sheet.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "the sheet is no PNG"

# check --coverage: what its lifecycle and random walk reached, marked as
# the check's and said apart from the scenarios'. Every gauge's walk
# reaches its states; the lifecycle alone sets no variable.
for g in flipswitch frostpane hatchlamp thrustlamp; do
  "$run" "$bench" check "$modules/$g.gau" --coverage "$work/$g-check.json" >/dev/null 2>"$work/err" ||
    { fail "$g: check --coverage failed"; cat "$work/err"; }
  grep -q '"from": "check"' "$work/$g-check.json" || fail "$g: check's coverage is not marked as the check's"
  "$run" "$bench" coverage "$modules/$g.gau" "$work/$g-check.json" >"$work/$g-check.out" 2>&1 || fail "$g: coverage of check's file"
  has $g-check.out "^$g.gau: states 100 % "
  "$run" "$bench" coverage "$modules/$g.gau" "$work/$g.json" "$work/$g-check.json" >"$work/$g-both.out" 2>&1
  has $g-both.out "^$g.gau: .*; in all 100 % "
  has $g-both.out "^check's own walk: states 100 % "
done
"$run" "$bench" check "$modules/frostpane.gau" --check lifecycle --coverage "$work/life.json" >/dev/null 2>&1 ||
  fail "check --check lifecycle --coverage failed"
"$run" "$bench" coverage "$modules/frostpane.gau" "$work/life.json" >"$work/life.out" 2>&1
has life.out '^variable 341 never set$'
has life.out ': .*services 100 % (4 of 4)'
# No check that drives the gauge, or more than one module: refused in one
# line, and nothing written.
for case in "3:no check that drives the gauge:--check exports" "2:takes one MODULE:$modules/hatchlamp.gau"; do
  code=${case%%:*} rest=${case#*:}
  words=${rest%%:*} more=${rest#*:}
  "$run" "$bench" check "$modules/frostpane.gau" $more --coverage "$work/none.json" >/dev/null 2>"$work/err"
  got=$?
  [ $got -eq "$code" ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$words" "$work/err" ||
    { fail "check --coverage $more: not refused in one line ($got)"; cat "$work/err"; }
  [ -e "$work/none.json" ] && fail "check --coverage $more wrote its file"
done

# Refusals: one line on stderr, naming the file and what is wrong.
head -c 100 "$work/hatchlamp.json" >"$work/cut.json"
sed 's/"gaugebench coverage": 1/"gaugebench coverage": 9/' "$work/hatchlamp.json" >"$work/later.json"
for case in "flipswitch.json:another module" "cut.json:cut.json' is no JSON" "later.json:of version 9"; do
  file=${case%%:*} words=${case#*:}
  "$run" "$bench" coverage "$modules/hatchlamp.gau" "$work/$file" >"$work/out" 2>"$work/err"
  code=$?
  [ $code -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$words" "$work/err" ||
    { fail "$file: not refused in one line ($code)"; cat "$work/err"; }
done
"$run" "$bench" run "$modules/hatchlamp.gau" "$work/down.scn" "$work/down.scn" --trace "$work/t" >/dev/null 2>"$work/err"
[ $? -eq 2 ] || fail "--trace with two scenarios was not refused"
[ -e "$work/t" ] && fail "a refused run wrote its trace"

finish "coverage: gaps named, merged, held and refused"
