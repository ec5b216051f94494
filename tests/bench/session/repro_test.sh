#!/bin/sh
# check's repro of a failing random lifecycle: shrunk to the steps the
# failure needs, written where asked or beside the module, and failing
# under run in the words check used; passing modules leave none.
# usage: repro_test.sh GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
set -u
bench=$1 modules=$2 fixtures=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"
# The words of the fault after "GBnnn seed S step K (what): ".
fault_words() { grep -A1 '^  FAIL random$' "$1" | tail -1 | sed 's/^ *GB[0-9]* seed [0-9]* [^(]*([^)]*): //'; }
fault_id() { grep -A1 '^  FAIL random$' "$1" | tail -1 | grep -o -m1 'GB[0-9]*' | head -n 1; }
# The steps of a scenario, one a line, its comments left out.
steps_of() { grep -v '^#' "$1" | tr '\n' '|'; }

# fixture  seed  the steps it shrinks to, '|' after each (N*STEP is N of them)
while read -r fixture seed want; do
  want=$(echo "$want" | awk -F'|' '{ for (i = 1; i < NF; i++) { n = 1; s = $i
    if (match(s, /^[0-9]+\*/)) { n = substr(s, 1, RLENGTH - 1) + 0; s = substr(s, RLENGTH + 1) }
    for (k = 0; k < n; k++) printf "%s|", s } }')
  out="$work/$fixture.$seed"
  "$bench" check --check random --seed "$seed" --steps 5000 --repro "$work/repro" "$fixtures/$fixture.gau" >"$out.check" 2>&1
  code=$?
  [ $code -eq 1 ] || { fail "$fixture seed $seed: check exit $code"; cat "$out.check"; continue; }
  scn="$work/repro/$fixture.random.scn"
  grep -q "^       repro: $scn ([0-9]* steps*, shrunk from [0-9]* in [0-9]* runs)\$" "$out.check" ||
    { fail "$fixture seed $seed: the output does not name the repro"; cat "$out.check"; continue; }
  got=$(steps_of "$scn")
  [ "$got" = "$want" ] || fail "$fixture seed $seed: shrunk to '$got', not '$want'"
  words=$(fault_words "$out.check")
  [ -n "$words" ] || { fail "$fixture seed $seed: no fault words"; cat "$out.check"; }
  "$bench" run "$fixtures/$fixture.gau" "$scn" >"$out.run" 2>&1 && fail "$fixture seed $seed: run of the repro exits 0"
  grep -q -F "gaugebench run: host fault $(fault_id "$out.check"): $words" "$out.run" ||
    { fail "$fixture seed $seed: run of the repro does not fail in check's words '$words'"; cat "$out.run"; }
done <<'TABLE'
fault_armed_update 2 click 0 0|set 777 5001|update|
fault_armed_update 3 click 0 0|set 777 5001|update|
fault_armed_late 1 20*click 0 0|set 777 5001|update|
fault_click_crash 1 click 0 0|
fault_800_trap_in_handler 1 click 0 0|
fault_state_crash 1 frame|
fault_probed_update 1 set 163 -1e+15|update|
TABLE

# Unshrunk, the steps the run took replay it too: each kind of step the
# random lifecycle takes has its scenario line, making the same calls.
"$bench" check --check random --seed 1 --steps 5000 --shrink-runs 1 --repro "$work/whole" \
  "$fixtures/fault_armed_late.gau" >"$work/whole.out" 2>&1
scn="$work/whole/fault_armed_late.random.scn"
grep -q "the shrink stopped at its bound of 1 runs" "$work/whole.out" || { fail "--shrink-runs 1 shrank"; cat "$work/whole.out"; }
for verb in set named click update frame kill install; do
  grep -q "^$verb\b" "$scn" || fail "the whole run has no '$verb' step"
done
"$bench" run "$fixtures/fault_armed_late.gau" "$scn" >"$work/whole.run" 2>&1 && fail "the whole run replayed passes"
grep -q -F "gaugebench run: host fault $(fault_id "$work/whole.out"): $(fault_words "$work/whole.out")" "$work/whole.run" ||
  { fail "the whole run replayed does not fail in check's words"; cat "$work/whole.run"; }

# A failure no replay can meet says why, and writes nothing: a hang, and
# a routine left out because it hung in an earlier check.
"$bench" check --timeout 2 --check lifecycle --check random --repro "$work/hung" "$fixtures/fault_hang.gau" >"$work/hung.out" 2>&1
grep -q "no repro: the failure is no host fault met in the run" "$work/hung.out" ||
  { fail "a hang's random failure does not say why it has no repro"; cat "$work/hung.out"; }
"$bench" check --timeout 2 --check random --repro "$work/hung" "$fixtures/fault_hang.gau" >"$work/hung.out" 2>&1
grep -q "no repro: a hang is not replayed" "$work/hung.out" || { fail "a hang in random does not say why it has no repro"; cat "$work/hung.out"; }
[ -z "$(ls -A "$work/hung")" ] || fail "a hang wrote a repro"

# By default the repro goes beside the module, and the output says where.
mkdir -p "$work/beside"
cp "$fixtures/fault_armed_update.gau" "$work/beside/"
"$bench" check --check random --seed 2 --steps 2000 "$work/beside/fault_armed_update.gau" >"$work/beside.out" 2>&1
[ -f "$work/beside/fault_armed_update.random.scn" ] && grep -q "repro: $work/beside/fault_armed_update.random.scn (3 steps" "$work/beside.out" ||
  { fail "no repro beside the module"; cat "$work/beside.out"; }

# JSON carries it too; a bound on the shrink is said, and what it kept
# still fails.
"$bench" check --json --check random --seed 2 --steps 2000 --shrink-runs 4 --repro "$work/bounded" \
  "$fixtures/fault_armed_update.gau" >"$work/bounded.json" 2>&1
grep -q "\"path\": \"$work/bounded/fault_armed_update.random.scn\"" "$work/bounded.json" &&
  grep -q '"bounded": true' "$work/bounded.json" && grep -q '"runs": 4' "$work/bounded.json" ||
  { fail "JSON does not carry the bounded repro"; cat "$work/bounded.json"; }
"$bench" run "$fixtures/fault_armed_update.gau" "$work/bounded/fault_armed_update.random.scn" >"$work/bounded.run" 2>&1 &&
  fail "the bounded repro does not fail"
grep -q "the shrink stopped at its bound of 4 runs" "$work/bounded/fault_armed_update.random.scn" ||
  fail "the bounded repro does not say the bound stopped it"

# A --repro that is no folder, or cannot be one, is refused in words.
: >"$work/a-file"
for dir in "$work/a-file" "$work/a-file/inside"; do
  "$bench" check --check random --repro "$dir" "$fixtures/fault_armed_update.gau" >"$work/bad.out" 2>&1
  code=$?
  [ $code -eq 2 ] || fail "--repro $dir: exit $code, not 2"
  grep -q -E "^gaugebench check: --repro '$dir' (is not a folder|cannot be made).*name a folder" "$work/bad.out" ||
    { fail "--repro $dir: not refused in words"; cat "$work/bad.out"; }
done

# The shipped modules pass and write no repro, asked for a folder or not.
"$bench" check --check random --repro "$work/clean" "$modules"/*.gau >"$work/clean.out" 2>&1 ||
  { fail "a shipped module fails random"; cat "$work/clean.out"; }
[ -z "$(ls -A "$work/clean")" ] || fail "a passing module wrote a repro: $(ls "$work/clean")"
grep -q -E "(^| )(no )?repro: " "$work/clean.out" && fail "the output of passing modules speaks of a repro"
ls "$modules"/*.scn >/dev/null 2>&1 && fail "a repro was written beside a shipped module"

finish "bench_repro: all checks passed"
