#!/bin/sh
# Time as a host feels it: a routine past the budget fails check in words
# that name it, the random walk stops early there, and run, render and
# sheet warn of it in the same words; a correct gauge passes with the
# machine loaded; a thread the module starts is lifecycle's finding, and
# every check says the same of such a module from run to run.
# usage: time_test.sh WINE_RUN GAUGEBENCH FIXTURE_DIR WORK_DIR
set -u
run=$1 bench=$2 fixtures=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"
# Windows programs end their lines with CR LF.
bench() { "$run" "$bench" "$@" 2>&1 | tr -d '\r'; }
words="the update_routine took [0-9]* ms at the median and [0-9]* ms at the 95th percentile of its [0-9]* calls; a host's budget is 2.0 ms (a warning past it) and 20 ms (a failure past it) at the 95th percentile"

# An update of 100 ms: every check that calls update fails with GB100.
bench check "$fixtures/time_slow_update.gau" >"$work/slow.out"
for check in lifecycle allocation random; do
  grep -q "^  FAIL $check\$" "$work/slow.out" || fail "time_slow_update: $check did not fail"
done
[ "$(grep -c "^       GB100 $words" "$work/slow.out")" -eq 3 ] || { fail "time_slow_update: not three GB100 findings"; cat "$work/slow.out"; }
# The walk stops early, and says where: not after its 500 steps.
stopped=$(sed -n 's/.*the random walk stopped there, after step \([0-9]*\) of 500, .*/\1/p' "$work/slow.out")
[ -n "$stopped" ] && [ "$stopped" -lt 50 ] || { fail "time_slow_update: the random walk did not stop early"; cat "$work/slow.out"; }
grep -q "no repro: a routine past the time budget is not replayed" "$work/slow.out" || fail "time_slow_update: the repro line"

# run, render and sheet say the same words as a warning; a host draws on.
printf 'update 8\nframe slow\n' >"$work/slow.scn"
for command in run render sheet; do
  case $command in
    run) bench run "$fixtures/time_slow_update.gau" "$work/slow.scn" >"$work/$command.out" ;;
    render) bench render "$fixtures/time_slow_update.gau" --updates 8 -o "$work/render.png" >"$work/$command.out" ;;
    sheet) bench sheet "$fixtures/time_slow_update.gau" "$work/slow.scn" -o "$work/sheet.png" >"$work/$command.out" ;;
  esac
  code=$?
  grep -q "^gaugebench $command: warning GB100: $words (a host draws on, late; gaugebench check fails it)\$" "$work/$command.out" ||
    { fail "$command does not warn of the slow update"; cat "$work/$command.out"; }
done

# A correct gauge passes, and no routine of it warns, while busy loops
# load every processor the box has.
busy=""
trap 'for p in $busy; do kill "$p" 2>/dev/null; done' EXIT
for i in 1 2 3 4 5 6 7 8; do
  sh -c 'while :; do :; done' &
  busy="$busy $!"
done
for fixture in fault_none fault_800_none slow_gauge; do
  bench check "$fixtures/$fixture.gau" >"$work/$fixture.out" || { fail "$fixture fails under load"; cat "$work/$fixture.out"; }
  grep -q GB100 "$work/$fixture.out" && { fail "$fixture is past the time budget under load"; cat "$work/$fixture.out"; }
done
for p in $busy; do kill "$p"; done
busy=""

# A thread started at install, which crashes when it will: lifecycle names
# it, and ten runs give the same results, their times aside.
for i in 1 2 3 4 5 6 7 8 9 10; do
  "$run" "$bench" check --json "$fixtures/time_thread.gau" 2>"$work/thread$i.err" | tr -d '\r' |
    jq -S 'walk(if type == "object" then del(.seconds) else . end)' >"$work/thread$i.json"
  cmp -s "$work/thread1.json" "$work/thread$i.json" || { fail "time_thread: run $i differs from run 1"; diff "$work/thread1.json" "$work/thread$i.json"; }
done
jq -e '[.results[] | select(.check == "lifecycle") | .causes[] | select(.id == "GB105")] | length == 1' "$work/thread1.json" >/dev/null &&
  jq -r '.results[] | select(.check == "lifecycle") | .causes[0].text' "$work/thread1.json" |
    grep -q "^the install_routine started a thread through CreateThread; " ||
  { fail "time_thread: lifecycle does not name the thread"; cat "$work/thread1.json"; }
[ "$(jq '[.results[] | select(.verdict == "fail")] | length' "$work/thread1.json")" -eq 1 ] ||
  { fail "time_thread: more than lifecycle fails"; cat "$work/thread1.json"; }

# A thread DllMain started, which no import watch sees: lifecycle names it
# by its start, and nothing else fails.
"$run" "$bench" check --json "$fixtures/hostile_thread_at_load.gau" 2>"$work/at-load.err" | tr -d '\r' >"$work/at-load.json"
jq -r '.results[] | select(.check == "lifecycle") | .causes[] | select(.id == "GB105") | .text' "$work/at-load.json" |
  grep -q "^DllMain started a thread at load, its start at offset 0x[0-9a-f]* of the module; " ||
  { fail "hostile_thread_at_load: lifecycle does not name the thread"; cat "$work/at-load.json"; }
[ "$(jq '[.results[] | select(.verdict == "fail")] | length' "$work/at-load.json")" -eq 1 ] ||
  { fail "hostile_thread_at_load: more than lifecycle fails"; cat "$work/at-load.json"; }

finish "bench_time: all checks passed"
