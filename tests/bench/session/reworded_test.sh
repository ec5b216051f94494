#!/bin/sh
# The bench decides nothing on words: every message of the host and the
# child is reworded (a child whose every message starts "[reworded] "),
# and each command still gives the same verdicts, finding IDs, exit codes
# and numbers of lines as with the child as built.
# usage: reworded_test.sh GAUGEBENCH CHILD REWORDED_CHILD FIXTURE_DIR MODULE_DIR WORK_DIR
set -u
bench=$1 child=$2 reworded=$3 fixtures=$4 modules=$5 work=$6
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"

printf 'update\nexpect state 8192 5\nupdate\n' >"$work/wrong.scn"
printf 'set 163 -2500\nclick 10 120\nupdate 3\nframe lit\n' >"$work/lit.scn"
# The behaviour, without the words: the exit code, then each check's
# verdict and its findings' IDs in --json, or the count of stderr lines.
digest() {
  out=$1 err=$2 code=$3
  echo "exit $code"
  grep -o -E '"(verdict|id|check|seed|source)": *("[^"]*"|[0-9]+)' "$out"
  echo "stderr lines $(wc -l <"$err")"
  grep -o -E '^[^:]*: [0-9]+ steps?' "$out"
  grep -o -E '\([0-9]+ steps?, shrunk from [0-9]+ in [0-9]+ runs?\)' "$out"
}
n=0
while read -r name args; do
  n=$((n + 1))
  for which in plain reworded; do
    program=$child
    [ $which = reworded ] && program=$reworded
    eval "set -- $args"
    GAUGEBENCH_CHILD=$program "$bench" "$@" >"$work/$n.$which.out" 2>"$work/$n.$which.err"
    digest "$work/$n.$which.out" "$work/$n.$which.err" $? >"$work/$n.$which.digest"
  done
  cmp -s "$work/$n.plain.digest" "$work/$n.reworded.digest" ||
    { fail "$name: the reworded child changed what the bench did"; diff "$work/$n.plain.digest" "$work/$n.reworded.digest"; }
  cat "$work/$n.reworded.out" "$work/$n.reworded.err" >>"$work/all-reworded.txt"
done <<TABLE
check-good check --json "$modules/thrustlamp.gau"
check-800 check --json "$fixtures/fault_800_trap_in_handler.gau"
check-bitmap check --json "$fixtures/fault_missing_bitmap.gau"
check-trap check --json "$fixtures/fault_trap_in_handler.gau"
check-crash check --json "$fixtures/fault_state_crash.gau"
check-chain check --json "$fixtures/fault_child_list_end.gau"
check-kill check --json "$fixtures/fault_kill_no_forward.gau"
check-hang check --json --timeout 2 "$fixtures/fault_hang.gau"
check-hang-load check --json --timeout 2 "$fixtures/hostile_hang_at_load.gau"
check-hang-unload check --json --timeout 2 "$fixtures/hostile_hang_at_unload.gau"
check-exit-load check --json "$fixtures/hostile_exit1_at_load.gau"
check-exit-update check --json "$fixtures/hostile_exit0_in_update.gau"
check-thread check --json "$fixtures/hostile_crash_in_thread.gau"
check-random check --json --check random --seed 4 --steps 400 "$fixtures/fault_armed_update.gau"
check-repro check --check random --seed 4 --steps 400 --repro "$work/repro" "$fixtures/fault_armed_update.gau"
run-wrong run "$modules/thrustlamp.gau" "$work/wrong.scn"
run-lit run "$modules/thrustlamp.gau" "$work/lit.scn"
run-crash run "$fixtures/fault_state_crash.gau" "$work/lit.scn"
run-hang run --timeout 2 "$fixtures/hostile_hang_in_update.gau" "$work/lit.scn"
render-trap render "$fixtures/fault_trap_in_handler.gau" --click 10,10 -o "$work/trap.png"
TABLE
# The rewording took: the child's words reached the bench, reworded.
grep -q '\[reworded\] ' "$work/all-reworded.txt" || fail "no message of the reworded child was seen: the test tests nothing"
finish "bench_reworded: the bench did the same with every message reworded ($n cases)"
