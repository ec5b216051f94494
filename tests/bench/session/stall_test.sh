#!/bin/sh
# A module that would crash or stall the bench's parent from inside its
# box: the shared area cut short or grown, a flood of forged frames, the
# child's main thread stopped while a request arrives; a FIFO given as the
# module; and the bench ended by a signal while boxes run. Each run is
# bounded from outside (time, and the parent's address space), so that a
# regression fails here instead of hanging or taking the machine.
# usage: stall_test.sh GAUGEBENCH FIXTURE_DIR MODULE_DIR WORK_DIR
set -u
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
bench=$(absolute "$1") fixtures=$(absolute "$2") modules=$(absolute "$3") work=$(absolute "$4")
rm -rf "$work" && mkdir -p "$work/mods" && cd "$work" || exit 1
export TMPDIR="$work"
# view keeps its page's token there, not in the user's folders.
mkdir -m 700 "$work/runtime" && export XDG_RUNTIME_DIR="$work/runtime"
. "$(dirname "$0")/../../support/test_helpers.sh"
# The module's process takes some 3.5 GB of address space under wine, so
# the bound is above that; a parent that keeps a flood needs more.
bounded() { timeout -s KILL 300 prlimit --as=4000000000 "$@"; }
# Copies in the work folder: every process of theirs names it.
for m in stall_cut stall_grow stall_flood stall_suspend fault_hang; do cp "$fixtures/$m.gau" "$work/mods/"; done
cp "$modules/thrustlamp.gau" "$work/mods/"
mods="$work/mods"
# Nothing a test started outlives it: each has the work folder in its command line.
leftovers() { pgrep -f -- "$mods/" | grep -v "^$$\$"; }
cleanup() { for p in $(leftovers); do kill -9 "$p" 2>/dev/null; done; }
trap cleanup EXIT

# The shared area resized by the module: a verdict in words, for it and
# for the good module checked beside it, and a summary; never the
# parent's SIGBUS (exit 135).
for act in cut grow; do
  bounded "$bench" check --jobs 2 --check lifecycle "$mods/stall_$act.gau" "$mods/thrustlamp.gau" \
    >"$work/$act.out" 2>"$work/$act.err"
  code=$?
  [ $code -eq 1 ] || { fail "$act: check exited $code"; cat "$work/$act.out" "$work/$act.err"; }
  grep -q -F "the module broke the bench's shared area" "$work/$act.out" ||
    { fail "$act: no finding in words"; cat "$work/$act.out"; }
  [ "$(grep -c '^  PASS lifecycle$' "$work/$act.out")" -eq 1 ] || { fail "$act: the good module got no verdict"; cat "$work/$act.out"; }
  grep -q '^2 checks, 1 passed, 1 failed' "$work/$act.out" || { fail "$act: no summary"; cat "$work/$act.out"; }
done

# Fourteen forged frames of 256 MiB: the reply's total bound ends the
# child, named, and the parent keeps within its address space.
bounded "$bench" check --check lifecycle "$mods/stall_flood.gau" >"$work/flood.out" 2>"$work/flood.err"
code=$?
[ $code -eq 1 ] || { fail "flood: check exited $code"; cat "$work/flood.out" "$work/flood.err"; }
grep -q -F "sent more than the bench takes in one reply (1024 MiB of records and frames together)" "$work/flood.out" ||
  { fail "flood: the limit is not named"; cat "$work/flood.out"; }

# The child's main thread stopped as a large scenario arrives: the write
# of the request times out in words, under --timeout.
awk 'BEGIN { for (i = 0; i < 300000; i++) print "set 163 " i % 7 }' >"$work/big.scn"
bounded "$bench" run --timeout 5 "$mods/stall_suspend.gau" "$work/big.scn" >"$work/suspend.out" 2>"$work/suspend.err"
code=$?
[ $code -eq 1 ] || { fail "suspend: run exited $code"; cat "$work/suspend.err"; }
grep -q "hung for 5 s during the scenario: it stopped reading the request" "$work/suspend.err" ||
  { fail "suspend: not said in words"; cat "$work/suspend.err"; }

# A FIFO as the module (or the picture, for art): refused in one line at
# once, with the exit code a missing file gets.
mkfifo "$work/fifo.gau"
printf 'frame one\n' >"$work/one.scn"
# command | its arguments after the file
while IFS='|' read -r command rest; do
  command=$(echo $command)
  for file in fifo missing; do
    timeout -s KILL 20 "$bench" $command "$work/$file.gau" $rest >"$work/$file.out" 2>"$work/$file.err" </dev/null
    echo $? >"$work/$file.code"
  done
  code=$(cat "$work/fifo.code")
  [ "$code" -ne 137 ] || { fail "fifo: $command blocked"; continue; }
  [ "$code" -eq "$(cat "$work/missing.code")" ] || fail "fifo: $command exited $code, a missing file $(cat "$work/missing.code")"
  grep -q -F "is not a regular file (a FIFO)" "$work/fifo.out" "$work/fifo.err" ||
    { fail "fifo: $command did not say so"; cat "$work/fifo.out" "$work/fifo.err"; }
  [ "$command" = check ] || [ "$(wc -l <"$work/fifo.err")" -eq 1 ] || { fail "fifo: $command said more than a line"; cat "$work/fifo.err"; }
done <<'TABLE'
check |
render | -o x.png
run | one.scn
sheet | one.scn -o x.png
view |
art | -o x.bmp
TABLE

# A signal while boxes run: the children ended, every box's scratch
# removed, the exit 128 + the signal. The shell starts a background job
# with SIGINT ignored, so perl gives it back its default first.
# command | module | signal | exit code
while IFS='|' read -r command module sig want; do
  command=$(echo $command) module=$(echo $module) sig=$(echo $sig) want=$(echo $want)
  perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV or die' "$bench" $command --timeout 60 "$mods/$module.gau" \
    >"$work/signal.out" 2>"$work/signal.err" </dev/null &
  pid=$!
  # A watchdog that holds none of the test's streams, ended with its sleep:
  # a sleep left holding stdout kept ctest waiting its two minutes out.
  (sleep 120 </dev/null >/dev/null 2>&1; kill -9 $pid 2>/dev/null) </dev/null >/dev/null 2>&1 &
  dog=$!
  for i in $(seq 300); do ls "$work" | grep -q '^gaugebench-box-' && break; sleep 0.2; done
  ls "$work" | grep -q '^gaugebench-box-' || fail "$command $sig: no box was made"
  sleep 2
  kill -s "$sig" $pid
  wait $pid
  code=$?
  pkill -P $dog 2>/dev/null
  kill $dog 2>/dev/null
  [ $code -eq "$want" ] || { fail "$command $sig: exited $code"; cat "$work/signal.err"; }
  ls "$work" | grep '^gaugebench-' | grep -q . && { fail "$command $sig: scratch left behind"; ls "$work"; }
  for i in $(seq 50); do [ -z "$(leftovers)" ] && break; sleep 0.2; done
  [ -z "$(leftovers)" ] || { fail "$command $sig: processes left"; ps -o pid,args -p "$(leftovers | tr '\n' ',' | sed 's/,$//')"; }
  cleanup
done <<'TABLE'
view  | thrustlamp | INT  | 130
view  | thrustlamp | TERM | 143
view  | thrustlamp | HUP  | 129
check | fault_hang | INT  | 130
check | fault_hang | TERM | 143
TABLE

[ $failed -eq 0 ] && echo "stall: the parent gave a verdict, in words and in time, to every attack"
exit $failed
