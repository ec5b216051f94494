#!/bin/sh
# Hostile modules: each is failed by check and makes render exit non-zero,
# with its cause in words, a few lines, no crash dump, in bounded time.
# usage: hostile_test.sh WINE_RUN GAUGEBENCH FIXTURE_DIR WORK_DIR [SHARD COUNT]
# With SHARD and COUNT it takes every COUNT-th row from row SHARD, so that
# the table runs as several tests at once.
set -u
run=$1 bench=$2 fixtures=$3 work=$4 shard=${5:-0} count=${6:-1}
rm -rf "$work" && mkdir -p "$work"
row=0
ran() { [ -f "$work/$1.check" ]; }
. "$(dirname "$0")/../../support/test_helpers.sh"
dumped() { grep -q -i -e 'unhandled exception' -e 'backtrace' -e 'register dump' -e 'wine: ' -e 'winedbg' "$1"; }

# fixture | check that fails | words of its cause | render options | words on render's stderr
while IFS='|' read -r fixture check words options render_words; do
  row=$((row + 1))
  [ $(( (row - 1) % count )) -eq "$shard" ] || continue
  fixture=$(echo $fixture) check=$(echo $check) options=$(echo $options)
  words=$(echo "$words" | sed 's/^ *//; s/ *$//') render_words=$(echo "$render_words" | sed 's/^ *//; s/ *$//')
  module="$fixtures/$fixture.gau"
  start=$(date +%s)
  "$run" "$bench" check --timeout 2 "$module" >"$work/$fixture.check.raw" 2>&1
  code=$?
  took=$(( $(date +%s) - start ))
  tr -d '\r' <"$work/$fixture.check.raw" >"$work/$fixture.check"
  [ $code -eq 1 ] || fail "$fixture: check exited $code"
  grep -q "^  FAIL $check\$" "$work/$fixture.check" || { fail "$fixture: check $check did not fail"; cat "$work/$fixture.check"; }
  grep -q -F -- "$words" "$work/$fixture.check" || { fail "$fixture: check lacks '$words'"; cat "$work/$fixture.check"; }
  grep -q -E '^[0-9]+ checks, [0-9]+ passed, [0-9]+ failed' "$work/$fixture.check" || fail "$fixture: check gave no summary"
  # Every FAIL has its cause under it.
  awk '/^  FAIL /{f=1; next} f && !/^       /{print "no cause"; exit} {f=0}' "$work/$fixture.check" | grep -q . &&
    fail "$fixture: a FAIL without a cause"
  dumped "$work/$fixture.check" && fail "$fixture: check shows a crash dump"
  # A check that waits out its timeout again and again, or for ever, not
  # speed: each child start is a second or more under wine, several times
  # that while the whole suite runs at once.
  [ $took -le 90 ] || fail "$fixture: check took $took s"

  rm -f "$work/out.png"
  "$run" "$bench" render "$module" --timeout 2 $options -o "$work/out.png" >"$work/$fixture.render.out" 2>"$work/$fixture.render.raw"
  code=$?
  tr -d '\r' <"$work/$fixture.render.raw" >"$work/$fixture.render"
  [ $code -ne 0 ] || fail "$fixture: render exited 0"
  grep -q "^gaugebench render: .*$render_words" "$work/$fixture.render" ||
    { fail "$fixture: render's stderr lacks '$render_words'"; cat "$work/$fixture.render"; }
  [ "$(wc -l <"$work/$fixture.render")" -le 4 ] || { fail "$fixture: render says too much"; cat "$work/$fixture.render"; }
  dumped "$work/$fixture.render" && fail "$fixture: render shows a crash dump"
  [ -s "$work/$fixture.render.out" ] && { fail "$fixture: render wrote to stdout"; cat "$work/$fixture.render.out"; }
done <<'TABLE'
hostile_exit0_at_load | linkage | the module ended the process (exit code 0) in DllMain, at load | | ended the process (exit code 0) in DllMain, at load
hostile_exit1_at_load | linkage | the module ended the process (exit code 1) in DllMain, at load | | ended the process (exit code 1) in DllMain, at load
hostile_exit4660_at_load | linkage | the module ended the process (exit code 4660) in DllMain, at load | | ended the process (exit code 4660) in DllMain, at load
hostile_exit0_in_update | lifecycle | the module ended the process (exit code 0) in the update_routine | --updates 1 | ended the process (exit code 0) in the update_routine
hostile_exit1_in_update | lifecycle | the module ended the process (exit code 1) in the update_routine | --updates 1 | ended the process (exit code 1) in the update_routine
hostile_exit4660_in_update | lifecycle | the module ended the process (exit code 4660) in the update_routine | --updates 1 | ended the process (exit code 4660) in the update_routine
hostile_exit0_from_thread | lifecycle | the module ended the process (exit code 0) | | ended the process (exit code 0)
hostile_exit1_from_thread | lifecycle | the module ended the process (exit code 1) | | ended the process (exit code 1)
hostile_exit0_at_unload | lifecycle | the module ended the process (exit code 0) in DllMain, at unload | | ended the process (exit code 0) in DllMain, at unload
hostile_exit1_at_unload | lifecycle | the module ended the process (exit code 1) in DllMain, at unload | | ended the process (exit code 1) in DllMain, at unload
hostile_breakpoint | lifecycle | crashed: breakpoint (int3) (0x80000003) at offset | --updates 1 | breakpoint (int3) (0x80000003) at offset
hostile_stack_overflow | lifecycle | crashed: stack overflow (0xc00000fd) at offset | --updates 1 | stack overflow (0xc00000fd) at offset
hostile_illegal_instruction | lifecycle | crashed: illegal instruction (0xc000001d) at offset | --updates 1 | illegal instruction (0xc000001d) at offset
hostile_privileged_instruction | lifecycle | crashed: privileged instruction (0xc0000096) at offset | --updates 1 | privileged instruction (0xc0000096) at offset
hostile_single_step | lifecycle | crashed: single step (the trap flag) (0x80000004) at offset | --updates 1 | single step (the trap flag) (0x80000004)
hostile_divide | lifecycle | crashed: integer divide by zero (0xc0000094) at offset | --updates 1 | integer divide by zero (0xc0000094)
hostile_crash_in_thread | lifecycle | on a thread the module started | | writing 0x00000000 at offset 0x00001000 of the module, in the install_routine, on a thread the module started
hostile_unguarded_crash_in_thread | lifecycle | on a thread the module started | | writing 0x00000000 at offset 0x00001000 of the module, in the install_routine, on a thread the module started
hostile_cxx_exception | lifecycle | crashed: C++ exception (Microsoft C++ runtime) (0xe06d7363), raised in the update_routine | --updates 1 | C++ exception (Microsoft C++ runtime) (0xe06d7363), raised in the update_routine
hostile_close_handles | lifecycle | the module closed or broke the bench's channel | --updates 1 | the module closed or broke the bench's channel
hostile_wild_routine | linkage | the gauge header word 0x18 (update_routine) is 0x7ff00000 once loaded | --updates 1 | update_routine 0x7ff00000 does not point into the module's code
hostile_read_only_data | linkage | in a read-only section: the records the host writes must be in writable data | | in a read-only section
hostile_cdecl_state | lifecycle | state routine of icon 8192 did not remove its argument (4 bytes): declare it __stdcall | | state routine of icon 8192 did not remove its argument (4 bytes): declare it __stdcall
hostile_cdecl_handler | lifecycle | handler of mouse area 1 did not remove its arguments (8 bytes): declare it __stdcall | --click 10,10 | handler of mouse area 1 did not remove its arguments (8 bytes): declare it __stdcall
hostile_huge_image_count | bitmaps | icon 8192 has image_count 4294967295 | | icon 8192 has image_count 4294967295
hostile_two_images_no_routine | linkage | root element > child 0 word 0x70 (image_count) is 0x00000002 once loaded, 0x00000001 in the file | --set 163=1 | bitmap 8193 is missing from the module
hostile_hang_at_load | linkage | hung for 2 s in DllMain, at load | | hung for 2 s in DllMain, at load
hostile_hang_at_unload | linkage | hung for 2 s in DllMain, at unload | | hung for 2 s in DllMain, at unload
hostile_hang_in_update | lifecycle | hung for 2 s in the update_routine | --updates 1 | hung for 2 s in the update_routine
TABLE

# A hang at load costs one timeout for the module: the checks it keeps
# from running say so.
if ran hostile_hang_at_load; then
  grep -q "not run: the module hung (see linkage)" "$work/hostile_hang_at_load.check" ||
    { fail "hang at load: later checks not marked not run"; cat "$work/hostile_hang_at_load.check"; }
fi
# A routine that hung is not waited for again: the later checks that
# call it fail, naming it.
if ran hostile_hang_in_update; then
  for check in allocation random; do
    sed -n "/^  FAIL $check\$/,/^  [A-Z]/p" "$work/hostile_hang_in_update.check" |
      grep -q "not run: the module hung in the update_routine during the lifecycle check" ||
      { fail "hang in update: $check does not name the earlier hang"; cat "$work/hostile_hang_in_update.check"; }
  done
fi
for at in at_load at_unload in_update; do
  ran hostile_hang_$at || continue
  [ "$(grep -c 'hung for' "$work/hostile_hang_$at.check")" -eq 1 ] || fail "hang $at: more than one timeout"
done
# Nothing of a module that took the channel away is left running.
if ran hostile_close_handles; then
  # By its path in this build, so that a suite run elsewhere does not count.
  pgrep -f "$fixtures/hostile_close_handles" >/dev/null && fail "hostile_close_handles: a process is left running"
fi
# The module that does nothing hostile passes, built the same way.
if [ "$shard" -eq 0 ]; then
  "$run" "$bench" check "$fixtures/hostile_none.gau" >"$work/none.out" 2>&1 || { fail "hostile_none fails"; cat "$work/none.out"; }
fi

finish "bench_hostile: all checks passed"
