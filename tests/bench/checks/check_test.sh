#!/bin/sh
# gaugebench check: every built module passes; every fault fixture fails
# the check named for its fault, and the run goes on past a crash.
# usage: check_test.sh WINE_RUN GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
set -u
run=$1 bench=$2 modules=$3 fixtures=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"
# Windows programs end their lines with CR LF.
bench() { "$run" "$bench" "$@" 2>&1 | tr -d '\r'; }
# One check in the hosting program itself, as a seed is replayed by hand.
child() { "$GAUGEBENCH_CHILD_RUN" "$GAUGEBENCH_CHILD" "$@" 2>&1 | tr -d '\r'; }

"$run" "$bench" check "$modules"/*.gau >"$work/modules.raw" 2>&1
code=$?
tr -d '\r' <"$work/modules.raw" >"$work/modules.out"
cat "$work/modules.out"
[ $code -eq 0 ] || fail "the built modules do not all pass (exit $code)"
grep -q "FAIL" "$work/modules.out" && fail "a built module fails a check"

# A module run refuses to load fails check's lifecycle too, in run's words.
bench check --check lifecycle "$fixtures/fault_module_version.gau" >"$work/refused.out"
grep -q "FAIL lifecycle" "$work/refused.out" && grep -q "is refused as a host refuses it at load: module_version" "$work/refused.out" ||
  { fail "check's lifecycle takes a module that run refuses"; cat "$work/refused.out"; }
printf 'update\n' >"$work/update.scn"
bench run "$fixtures/fault_module_version.gau" "$work/update.scn" | grep -q "is refused as a host refuses it at load: module_version" ||
  fail "run does not refuse a module whose versions disagree"

checks=$(bench check --help | awk '/^Checks:/ {on = 1; next} on && !NF {exit} on {print $1}')
count=$(echo "$checks" | wc -w)
[ "$count" -ge 10 ] || fail "only $count checks listed"

# fixture  check that must fail  the ID its finding carries  text the failure must show
while read -r fixture check id text; do
  "$run" "$bench" check "$fixtures/$fixture.gau" >"$work/$fixture.raw" 2>&1
  code=$?
  tr -d '\r' <"$work/$fixture.raw" >"$work/$fixture.out"
  [ $code -ne 0 ] || fail "$fixture: exit 0"
  grep -q "FAIL $check\$" "$work/$fixture.out" || { fail "$fixture: check $check did not fail"; cat "$work/$fixture.out"; }
  grep -q -- "$text" "$work/$fixture.out" || { fail "$fixture: no '$text'"; cat "$work/$fixture.out"; }
  grep -q -- "^       $id .*$text" "$work/$fixture.out" || { fail "$fixture: '$text' is not a finding $id"; cat "$work/$fixture.out"; }
  # The run goes on: every check is reported, then the summary.
  reported=$(grep -c -E '^  (PASS|FAIL|WARN) ' "$work/$fixture.out")
  [ "$reported" -eq "$count" ] || fail "$fixture: $reported of $count checks reported"
  grep -q -E "^$count checks, [0-9]+ passed, [0-9]+ failed(, [0-9]+ warned)?\$" "$work/$fixture.out" || fail "$fixture: no summary"
done <<'TABLE'
fault_module_version linkage GB019 disagrees with header version
fault_broken_chain elements GB042 loops back
fault_wild_pointer pointers GB030 header name 0x7ff00000 lies outside the module image
fault_missing_bitmap bitmaps GB053 bitmap 9000 is missing
fault_trap_in_handler lifecycle GB069 slot 35
fault_update_allocates allocation GB080 through LocalAlloc
fault_state_crash lifecycle GB084 crashed: access violation (0xc0000005) writing 0x00000000 at offset 0x
fault_child_list_end elements GB042 root element: its child list has no null end: entry 1 holds 0x6c756166 (the text "faul"), which is no element
fault_child_list_end lifecycle GB042 root element: its child list has no null end: entry 1 holds 0x6c756166
fault_icon_outside placement GB058 icon 8192 at 120,40, 100 x 99, reaches outside the gauge's frame, 0,0 100 x 205 (the background's bitmap)
fault_800_icon_outside placement GB058 icon 8192 at -10,0, 100 x 99, reaches outside the gauge's frame, 0,0 100 x 205 (the canvas
fault_name_unended header GB025 name \"OIL LAMPAAAABBBBCCCCDDDD\" has no NUL of its own: after 8 bytes it runs into another object
fault_name_control header GB026 name \"fault\\x09fixture\" holds a control byte
fault_800_element_op lifecycle GB071 a version-800 gauge called elements_update; it must use only the variable operations
fault_800_variable_name lifecycle GB074 variable_init_by_name was given the name \"foreign\\x01mode\", which holds a control byte
fault_kill_no_forward lifecycle GB070 kill called nothing; a host expects mouse_areas_unregister, elements_kill
fault_own_variable_refresh lifecycle GB075 variable_refresh was given the own state_variable of icon 8192, which the host keeps current itself
fault_area_outside mouse-areas GB051 mouse area 1: its box 60,180 50 x 50 reaches outside the gauge's drawn area, 0,0 100 x 205 (the background's bitmap)
fault_800_area_outside mouse-areas GB051 reaches outside the gauge's drawn area, 0,0 100 x 205 (the canvas that holds the background and every element)
fault_800_handler_allocates allocation GB080 a click handler allocated 1 time(s) through LocalAlloc
fault_800_trap_in_handler lifecycle GB069 slot 35
fault_icon_var_data elements GB039 state_variable.var_data is 0x[0-9a-f]*, must be null in the module's data: the host writes it
fault_800_marker_event_mask mouse-areas GB047 mouse area 0: event_mask is 0x1000; only AREA_CLICK entries have one, it must be zero
fault_800_trap_in_handler random GB069 before step 1 (as the panel opened, before the first update: variables set, each area clicked, a frame drawn): the module called slot 35
fault_sound_missing lifecycle GB079 the module looks up the sound CHIMES, but it carries no RCDATA resource of that name; the nearest it has is CHIME
fault_sound_not_wav lifecycle GB082 resource CHIME is not a WAV file: it starts with ID3, an MP3 tag
fault_sound_24_bits lifecycle GB082 resource CHIME is a WAV file that has 24 bits a sample; DirectSound plays 8 or 16
fault_sound_flood lifecycle GB101 the module started sound CHIME at each of 18 updates in a row with no input between them: 18 times a second
fault_sound_flood random GB101 the module started sound CHIME at each of 18 updates in a row with no input between them: 18 times a second
fault_sound_kept lifecycle GB102 kill_routine returned with 1 sound device and 1 sound buffer of the module's still held
fault_sound_handle_800 lifecycle GB083 the module looked up the sound CHIME under the module handle 0x[0-9a-f]*, not its own (0x[0-9a-f]*): a module finds its resources under the handle its install routine is given, which a version-800 gauge takes from the framework's this_module()
fault_lit_before_update lifecycle GB084 as the panel opened, before the first update (variables set, each area clicked, a frame drawn): .*crashed: access violation
fault_lit_before_update random GB084 before step 1 (as the panel opened, before the first update: variables set, each area clicked, a frame drawn): .*crashed: access violation
fault_host_word lifecycle GB104 the handler of mouse area 1 changed ImportTable\[0\].import_table (the operation table's address), a word the host writes, from 0x[0-9a-f]* to 0x00000000
fault_host_word random GB104 before step 1 (as the panel opened, before the first update: variables set, each area clicked, a frame drawn): the handler of mouse area 1 changed ImportTable
fault_sound_list_unended lifecycle GB106 the sound library walked the sound list at 0x[0-9a-f]* past its end: after 1 record(s), entry 1 holds 0x[0-9a-f]* (the text \"foreign_switch\"), which is no sound record
fault_sound_list_unended random GB106 before step 1 (install): the sound library walked the sound list
fault_table_write lifecycle GB104 the handler of mouse area 1 wrote slot 36 of the operation table (offset 0x00000090), which the host owns
fault_state_nan lifecycle GB103 the state routine of icon 8192 gave nan: a state is a whole number, -1 for hidden or an image from 0 up; this one is drawn hidden
fault_state_minus_two random GB103 the state routine of icon 8192 gave -2: a state is a whole number
fault_state_half lifecycle GB103 the state routine of icon 8192 gave 0.5: a state is a whole number, -1 for hidden or an image from 0 up; this one is drawn as its whole part
fault_area_hidden mouse-areas GB052 mouse area 2 can never be clicked: mouse area 1, before it in the list, covers its box
TABLE

# What the file shows a host drawing or taking otherwise than its author
# meant: a warning, the check's verdict WARN and the run's exit 0.
# fixture  check that warns  the ID  text the warning must show
while read -r fixture check id text; do
  "$run" "$bench" check "$fixtures/$fixture.gau" >"$work/$fixture.raw" 2>&1 || fail "$fixture: a warning failed the run"
  tr -d '\r' <"$work/$fixture.raw" >"$work/$fixture.out"
  grep -q "WARN $check\$" "$work/$fixture.out" || { fail "$fixture: check $check did not warn"; cat "$work/$fixture.out"; }
  grep -q -F -- "warning $id: $text" "$work/$fixture.out" || { fail "$fixture: no warning $id '$text'"; cat "$work/$fixture.out"; }
done <<'TABLE'
fault_name_utf8 header GB029 name "fault – fixture" is not plain ASCII: a host of the era shows its bytes in the system's code page, as "fault â€“ fixture"
fault_area_hidden_right mouse-areas GB052 mouse area 2 never gets these events (left): mouse area 1, before it in the list, covers its box
fault_icon_sizes bitmaps GB057 icon 8192: its images differ in size (8192 is 100 x 100, 8193 is 100 x 205)
fault_800_flags_610 elements GB043 root element has image_flags 0x1, a version-610 element's: every element of a version-800 gauge carries IMAGE_FLAGS_800 (0x83)
TABLE

# A crash outside the module's code is named, and a hang runs out its
# time; either way that check fails and the run goes on.
"$run" "$bench" check --check lifecycle --check bitmaps "$fixtures/fault_wild_call.gau" >"$work/wild.raw" 2>&1
tr -d '\r' <"$work/wild.raw" >"$work/wild.out"
grep -q "FAIL lifecycle" "$work/wild.out" && grep -q "GB084 .*executing 0x00000000: a jump through a wild pointer" "$work/wild.out" &&
  grep -q "PASS bitmaps" "$work/wild.out" || { fail "fault_wild_call"; cat "$work/wild.out"; }
"$run" "$bench" check --timeout 2 --check lifecycle --check exports "$fixtures/fault_hang.gau" >"$work/hang.raw" 2>&1
tr -d '\r' <"$work/hang.raw" >"$work/hang.out"
grep -q "FAIL lifecycle" "$work/hang.out" && grep -q "GB085 hung for 2 s in the state routine of icon 8192" "$work/hang.out" &&
  grep -q "PASS exports" "$work/hang.out" || { fail "fault_hang"; cat "$work/hang.out"; }

# Faultless gauges of either version, one whose variables are its own and
# one with a sound as it should be, of either version, pass everything; a version-800 lifecycle clicks every area.
for fixture in fault_none fault_800_none own_variables own_variables_800 sound_chime sound_chime_800; do
  "$run" "$bench" check "$fixtures/$fixture.gau" >"$work/$fixture.out" 2>&1 || { fail "$fixture fails"; cat "$work/$fixture.out"; }
done

# random varies the variables the gauge itself uses, near where its icons
# flip, and no other gauge's; one its click alone reads joins once the
# panel's opening has clicked every area, before the first update.
child __check "$fixtures/own_variables.gau" random --seed 3 --steps 1000 >"$work/own"
grep -q '^@ seed 3 before step 1: variables 200 (flips at 42.5), 777, 778, foreign_switch$' "$work/own" ||
  { fail "own_variables: variables not found"; grep -v step "$work/own"; }
for step in 'set 200 ' 'set 200 42.5$' 'set 200 42.500000000000007$' 'set 777 ' 'set 778 ' 'named foreign_switch ' \
  'set [0-9]* nan$' 'set [0-9]* inf$' 'set [0-9]* -inf$' 'set [0-9]* 0$' 'set [0-9]* -*[0-9.]*e+1[0-9]$'; do
  grep -q "^@ seed 3 step [0-9]*: $step" "$work/own" || fail "own_variables: no '$step' step"
done
grep -q -E '^@ seed 3 step [0-9]+: (tick|set (1|163|328|332|341|614) |named windshield)' "$work/own" &&
  fail "own_variables: random set a variable the gauge does not use"

# --only-failed shows the failing check alone.
bench check --only-failed "$fixtures/fault_update_allocates.gau" >"$work/only.out"
[ "$(grep -c -E '^  (PASS|FAIL) ' "$work/only.out")" -eq 1 ] || { fail "--only-failed shows more than the failure"; cat "$work/only.out"; }

# A seeded random run replays: the same seed, the same steps.
child __check "$modules/thrustlamp.gau" random --seed 7 --steps 300 >"$work/r1"
child __check "$modules/thrustlamp.gau" random --seed 7 --steps 300 >"$work/r2"
cmp -s "$work/r1" "$work/r2" || fail "seed 7 did not replay the same steps"
[ "$(grep -c '^@ seed 7 step' "$work/r1")" -eq 300 ] || fail "seed 7 did not run 300 steps"

finish "bench_check: all checks passed"
