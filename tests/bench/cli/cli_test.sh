#!/bin/sh
# The bench as a user meets it: every refusal is one clear line on stderr
# and a non-zero exit; a good module renders.
# usage: cli_test.sh WINE_RUN GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR README
set -u
run=$1 bench=$2 modules=$3 fixtures=$4 work=$5 readme=$6
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"

# expect_refusal NAME PATTERN ARGS...: non-zero exit, one stderr line matching PATTERN.
expect_refusal() {
  name=$1 pattern=$2
  shift 2
  "$run" "$bench" "$@" >"$work/out" 2>"$work/err"
  code=$?
  lines=$(wc -l <"$work/err")
  if [ "$code" -eq 0 ]; then fail "$name: exit 0"; fi
  if [ "$lines" -ne 1 ]; then fail "$name: $lines lines on stderr:"; cat "$work/err"; fi
  if ! grep -q -- "$pattern" "$work/err"; then fail "$name: stderr lacks '$pattern':"; cat "$work/err"; fi
  if grep -qi -e 'exception' -e 'backtrace' -e 'page fault' "$work/err"; then fail "$name: crashed"; fi
  if [ -n "${want:-}" ] && [ "$code" -ne "$want" ]; then fail "$name: exit $code, where the table of exit codes says $want"; fi
}
# expect_exit CODE NAME PATTERN ARGS...: the same, with the exit code the
# table of exit codes gives it.
expect_exit() {
  want=$1
  shift
  expect_refusal "$@"
  want=
}

printf 'not a module\n' >"$work/text.gau"
# The same module with its machine field made AMD64.
cp "$modules/thrustlamp.gau" "$work/wide.gau"
pe=$(od -An -tu4 -j60 -N4 "$work/wide.gau" | tr -d ' ')
printf '\144\206' | dd of="$work/wide.gau" bs=1 seek=$((pe + 4)) conv=notrunc 2>/dev/null
head -c 300 "$modules/thrustlamp.gau" >"$work/truncated.gau"

expect_refusal "missing path" "cannot open" render "$work/missing.gau" -o "$work/x.png"
expect_refusal "text file" "is not a gauge module" render "$work/text.gau" -o "$work/x.png"
expect_refusal "truncated module" "is not a gauge module" render "$work/truncated.gau" -o "$work/x.png"
expect_refusal "64-bit DLL" "a 64-bit module" render "$work/wide.gau" -o "$work/x.png"
expect_refusal "wild element list" "names no root element inside the module image" render "$fixtures/fault_wild_elements.gau" -o "$work/x.png"
printf 'update\n' >"$work/ok.scn"
expect_refusal "wild pointer, run" "is not a gauge module" run "$fixtures/fault_wild_elements.gau" "$work/ok.scn"
# What a host refuses at load, render, run and sheet refuse too, though
# no frame would use it. What follows the module is the positional
# arguments, so that each path stays one word.
for command in render run sheet; do
  case $command in
    render) set -- -o "$work/x.png" ;;
    run) set -- "$work/ok.scn" ;;
    sheet) set -- "$work/ok.scn" -o "$work/x.png" ;;
  esac
  expect_refusal "$command: module_version" "is refused as a host refuses it at load: module_version 0x800 disagrees" \
    $command "$fixtures/fault_module_version.gau" "$@"
  expect_refusal "$command: wild name" "is refused as a host refuses it at load: header name 0x7ff00000 lies outside" \
    $command "$fixtures/fault_wild_pointer.gau" "$@"
  expect_refusal "$command: area kind" "is refused as a host refuses it at load: mouse area 2: kind 128 out of place" \
    $command "$fixtures/fault_area_kind.gau" "$@"
done
expect_refusal "DLL without exports" "exports no Linkage" render "$fixtures/plain_dll.gau" -o "$work/x.png"
expect_refusal "no arguments" "no command given"
expect_refusal "unknown command" "unknown command" frobnicate
expect_refusal "no output" "needs a MODULE and -o" render "$modules/thrustlamp.gau"
expect_refusal "bad value" "not a number" render "$modules/thrustlamp.gau" --set 163=abc -o "$work/x.png"
expect_refusal "bad click" "takes X and Y" render "$modules/thrustlamp.gau" --click 1 -o "$work/x.png"
printf 'update 2\nwobble 3\n' >"$work/bad.scn"
expect_refusal "bad scenario line" "bad.scn:2: unknown step 'wobble'" sheet "$modules/thrustlamp.gau" "$work/bad.scn" -o "$work/x.png"

"$run" "$bench" render "$modules/thrustlamp.gau" --set 163=-2500 --click 10,120 --updates 2 -o "$work/ok.png" 2>"$work/err"
[ $? -eq 0 ] || { fail "render: non-zero exit"; cat "$work/err"; }
[ "$(head -c 8 "$work/ok.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "render wrote no PNG"

# expect frame compares with a PNG beside the scenario: the frame run
# --frames wrote holds, another frame differs, a missing file is named.
mkdir -p "$work/frames"
printf 'set 163 -2500\nupdate\nframe lit\n' >"$work/lit.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/lit.scn" --frames "$work/frames" 2>"$work/err" ||
  { fail "run --frames: non-zero exit"; cat "$work/err"; }
cp "$work/frames/001.png" "$work/lit.png" 2>/dev/null || fail "run --frames wrote no 001.png"
printf 'set 163 -2500\nupdate\nexpect frame lit.png\n' >"$work/same.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/same.scn" 2>"$work/err" ||
  { fail "expect frame of the same frame: non-zero exit"; cat "$work/err"; }
printf 'set 163 0\nupdate\nexpect frame lit.png\nexpect frame gone.png\n' >"$work/other.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/other.scn" 2>"$work/err" && fail "expect frame of another frame: exit 0"
tr -d '\r' <"$work/err" >"$work/err.lf"
grep -q "other.scn:3: the frame differs from lit.png" "$work/err.lf" || { fail "expect frame: no difference named"; cat "$work/err.lf"; }
grep -q "other.scn:4: .*gone.png" "$work/err.lf" || { fail "expect frame: the missing file is not named"; cat "$work/err.lf"; }
grep -q "other.scn:3: the frame differs from lit.png in [0-9]* pixels (the first at [0-9]*,[0-9]* is [0-9a-f]*, expected [0-9a-f]*); lit.diff.png shows where" \
  "$work/err.lf" || { fail "expect frame: the difference is not placed"; cat "$work/err.lf"; }
[ "$(head -c 8 "$work/lit.diff.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "expect frame: no lit.diff.png"
# --update-frames writes the missing reference and refreshes the one that
# differs, says which, and the next run holds.
cp "$work/lit.png" "$work/lit.kept.png"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/other.scn" --update-frames >"$work/out" 2>"$work/err" ||
  { fail "--update-frames: non-zero exit"; cat "$work/err"; }
tr -d '\r' <"$work/out" >"$work/out.lf"
grep -q "^updated .*lit.png\$" "$work/out.lf" && grep -q "^wrote .*gone.png\$" "$work/out.lf" ||
  { fail "--update-frames does not say which it changed"; cat "$work/out.lf"; }
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/other.scn" >/dev/null 2>"$work/err" ||
  { fail "the references --update-frames wrote do not hold"; cat "$work/err"; }
cmp -s "$work/lit.png" "$work/lit.kept.png" && fail "--update-frames left the differing reference as it was"
cp "$work/lit.kept.png" "$work/lit.png"
# A reference whose header claims 5000 x 5000 pixels is refused before any is read.
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000\023\210\000\000\023\210\010\002\000\000\000\000\000\000\000' >"$work/huge.png"
printf 'expect frame huge.png\n' >"$work/huge.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/huge.scn" 2>"$work/err" && fail "expect frame of a huge PNG: exit 0"
grep -q "huge.png' is 5000 x 5000 pixels; a frame is at most 4096 x 4096" "$work/err" ||
  { fail "expect frame of a huge PNG: the limit is not said"; cat "$work/err"; }
# A frame made into a gauge's artwork; a PNG larger than a frame refused.
"$run" "$bench" art "$work/lit.png" -o "$work/lit.bmp" >"$work/out" 2>"$work/err" || { fail "art of a frame"; cat "$work/err"; }
grep -q "lit.bmp: [0-9]* x [0-9]*, [0-9]* colours" "$work/out" || { fail "art: no summary"; cat "$work/out"; }
[ "$(head -c 2 "$work/lit.bmp")" = BM ] || fail "art: lit.bmp is no BMP"
expect_refusal "art: huge PNG" "huge.png' is 5000 x 5000 pixels; a frame is at most 4096 x 4096" art "$work/huge.png" -o "$work/x.bmp"

# Where no sandbox can be made, nothing is hosted: the bench says why and
# how to fix it, exits with its own code (3), and blames no module.
if [ "$run" = /usr/bin/env ]; then
  printf '#!/bin/sh\necho "bwrap: No permissions to create a new namespace" >&2\nexit 1\n' >"$work/no-userns-bwrap"
  printf '#!/bin/sh\necho "bubblewrap 0.8.0"\n' >"$work/old-bwrap"
  chmod +x "$work/no-userns-bwrap" "$work/old-bwrap"
  for case in "no-userns-bwrap|cannot be made on this machine (bwrap: No permissions" "old-bwrap|needs bubblewrap 0.10 or later" \
      "missing-bwrap|needs bubblewrap, which is not installed"; do
    fake=${case%%|*} words=${case#*|}
    GAUGEBENCH_BWRAP="$work/$fake" "$bench" render "$modules/thrustlamp.gau" -o "$work/boxless.png" >/dev/null 2>"$work/err"
    code=$?
    [ $code -eq 3 ] || fail "$fake: render exited $code, not the bench's own 3"
    grep -q -F -- "$words" "$work/err" || { fail "$fake: render does not say '$words'"; cat "$work/err"; }
    grep -q -- "--no-sandbox" "$work/err" || fail "$fake: render does not name the way out"
    [ -e "$work/boxless.png" ] && fail "$fake: render wrote a picture with no sandbox"
    GAUGEBENCH_BWRAP="$work/$fake" "$bench" check "$modules/thrustlamp.gau" >"$work/out" 2>"$work/err"
    code=$?
    [ $code -eq 3 ] || fail "$fake: check exited $code, not the bench's own 3"
    grep -q "^  FAIL" "$work/out" && { fail "$fake: check failed the module for the bench's own fault"; cat "$work/out"; }
    grep -q "^  PASS bitmaps" "$work/out" || fail "$fake: the checks of the file did not run"
    grep -q -F -- "$words" "$work/out" || { fail "$fake: check does not say '$words'"; cat "$work/out"; }
    grep -q "not to blame" "$work/err" || fail "$fake: check does not say the module is not to blame"
  done
  # --no-sandbox runs it all the same, and says so once.
  GAUGEBENCH_BWRAP="$work/no-userns-bwrap" "$bench" render --no-sandbox "$modules/thrustlamp.gau" -o "$work/boxless.png" \
    >/dev/null 2>"$work/err" || { fail "--no-sandbox: render failed"; cat "$work/err"; }
  [ "$(grep -c 'outside the sandbox' "$work/err")" -eq 1 ] || { fail "--no-sandbox: not said once on stderr"; cat "$work/err"; }
fi

# A version-800 gauge gets the evaluate service before its icons are
# evaluated for an expect step, as a host sends it: no update needed first.
printf 'set 341 -20\nset 614 4000\nexpect state 4864 1\nexpect hidden 4864 no\n' >"$work/evaluate.scn"
"$run" "$bench" run "$modules/frostpane.gau" "$work/evaluate.scn" >/dev/null 2>"$work/err" ||
  { fail "version 800: expect state without an update before it"; cat "$work/err"; }

# What a gauge must not do, run reports as check does, in the same words
# and with the same ID.
printf 'update\n' >"$work/one-update.scn"
for case in "fault_800_element_op|a version-800 gauge called elements_update; it must use only the variable operations" \
    "fault_own_variable_refresh|variable_refresh was given the own state_variable of icon 8192" \
    "fault_kill_no_forward|kill called nothing; a host expects mouse_areas_unregister, elements_kill" \
    "fault_800_variable_name|variable_init_by_name was given the name \"foreign\\x01mode\", which holds a control byte" \
    "fault_sound_missing|the module looks up the sound CHIMES, but it carries no RCDATA resource of that name; the nearest it has is CHIME" \
    "fault_sound_not_wav|resource CHIME is not a WAV file: it starts with ID3, an MP3 tag"; do
  fixture=${case%%|*} words=${case#*|}
  "$run" "$bench" run "$fixtures/$fixture.gau" "$work/one-update.scn" >/dev/null 2>"$work/err" && fail "$fixture: run exited 0"
  tr -d '\r' <"$work/err" | grep -q -F -- ": $words" || { fail "$fixture: run does not say '$words'"; cat "$work/err"; }
  "$run" "$bench" check "$fixtures/$fixture.gau" >"$work/check.out" 2>&1
  id=$(tr -d '\r' <"$work/check.out" | grep -F -- "$words" | grep -o -m1 'GB[0-9][0-9][0-9]' | head -n 1)
  tr -d '\r' <"$work/err" | grep -q -F -- "host fault ${id:-GB-none}: $words" ||
    { fail "$fixture: run does not give check's ID ${id:-(check gave none)}"; cat "$work/err"; }
done

# What the file shows a host will draw wrongly, run says in check's words
# as a warning, and the gauge runs on.
for case in "fault_icon_outside|warning GB058: icon 8192 at 120,40, 100 x 99, reaches outside the gauge's frame, 0,0 100 x 205" \
    "fault_name_control|warning GB026: name \"fault\\x09fixture\" holds a control byte" \
    "fault_name_unended|warning GB025: name \"OIL LAMPAAAABBBBCCCCDDDD\" has no NUL of its own" \
    "fault_name_utf8|warning GB029: name \"fault – fixture\" is not plain ASCII" \
    "fault_icon_sizes|warning GB057: icon 8192: its images differ in size (8192 is 100 x 100, 8193 is 100 x 205)" \
    "fault_800_flags_610|warning GB043: root element has image_flags 0x1, a version-610 element's"; do
  fixture=${case%%|*} words=${case#*|}
  "$run" "$bench" run "$fixtures/$fixture.gau" "$work/one-update.scn" >/dev/null 2>"$work/err" ||
    { fail "$fixture: run does not run on past a warning"; cat "$work/err"; }
  tr -d '\r' <"$work/err" | grep -q -F -- "gaugebench run: $words" || { fail "$fixture: run does not say '$words'"; cat "$work/err"; }
done

# Modules checked at once say the same as one after another, in the order given.
set -- "$modules/thrustlamp.gau" "$fixtures/fault_missing_bitmap.gau" "$modules/hatchlamp.gau" \
  "$fixtures/hostile_exit1_in_update.gau" "$fixtures/fault_none.gau" "$work/text.gau"
"$run" "$bench" check --jobs 1 --timeout 10 "$@" >"$work/serial.out" 2>&1
serial=$?
"$run" "$bench" check --jobs 4 --timeout 10 "$@" >"$work/parallel.out" 2>&1
[ $? -eq $serial ] || fail "check --jobs 4 exits otherwise than --jobs 1"
cmp -s "$work/serial.out" "$work/parallel.out" || { fail "check --jobs 4 says otherwise than --jobs 1"; diff "$work/serial.out" "$work/parallel.out"; }
expect_refusal "jobs out of range" "1 to 256" check --jobs 0 "$modules/thrustlamp.gau"

# The widest canvas the bench draws renders, runs and sheets; one pixel
# more is the bench's limit, said in words.
png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }
"$run" "$bench" render "$fixtures/canvas_4096_800.gau" -o "$work/wide.png" 2>"$work/err" ||
  { fail "a 4096-pixel canvas: render failed"; cat "$work/err"; }
[ "$(png_width "$work/wide.png")" = 4096 ] || fail "a 4096-pixel canvas: the picture is $(png_width "$work/wide.png") wide"
printf 'frame wide\n' >"$work/wide.scn"
"$run" "$bench" sheet "$fixtures/canvas_4096_800.gau" "$work/wide.scn" -o "$work/wide-sheet.png" 2>"$work/err" ||
  { fail "a 4096-pixel canvas: sheet failed"; cat "$work/err"; }
"$run" "$bench" run "$fixtures/canvas_4096_800.gau" "$work/wide.scn" --frames "$work/wide-frames" 2>"$work/err" ||
  { fail "a 4096-pixel canvas: run --frames failed"; cat "$work/err"; }
"$run" "$bench" render "$fixtures/canvas_4097_800.gau" -o "$work/wider.png" 2>"$work/err" && fail "a 4097-pixel canvas: render exited 0"
grep -q "the gauge's canvas is 4097 x 205 pixels; the bench draws frames of at most 4096 x 4096" "$work/err" ||
  { fail "a 4097-pixel canvas: the limit is not said"; cat "$work/err"; }

# A fault in the final draw fails render, on stderr.
"$run" "$bench" render "$fixtures/fault_missing_bitmap.gau" -o "$work/missing.png" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "render with a missing bitmap: not exit 1"
grep -q "^gaugebench render: host fault GB053: bitmap 9000 is missing from the module" "$work/err" ||
  { fail "render with a missing bitmap: no fault on stderr"; cat "$work/err"; }

# expect state evaluates the icon when it is asked, not when something last
# ran: before any update, 163 = 0 leaves the lower lamp dark, 163 = -1 lights it.
printf 'set 200 80\nexpect state 8192 0\n' >"$work/stale.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/stale.scn" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "expect state before any update: not a failure"
grep -q "stale.scn:2: image 8192 has state -1, expected 0" "$work/err" || { fail "stale expect state"; cat "$work/err"; }
printf 'set 163 -1\nexpect state 8192 0\nexpect state 8195 -1\n' >"$work/fresh.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/fresh.scn" >"$work/out" 2>"$work/err" ||
  { fail "expect state after set, no update"; cat "$work/err"; }

for command in "" render sheet art; do
  "$run" "$bench" $command --help >"$work/out" 2>&1 || fail "$command --help: non-zero exit"
  grep -q usage "$work/out" || fail "$command --help: no usage"
done

# Each command's options come from one table: the range and default its
# --help shows are the ones its parser holds to, in the same words.
for case in "check|--timeout|86401|(1-86400, default 60)|seconds from 1 to 86400" \
    "run|--timeout|0|(1-86400, default 60)|seconds from 1 to 86400" \
    "render|--timeout|0|(1-86400, default 60)|seconds from 1 to 86400" \
    "sheet|--timeout|0|1-86400, default 60|seconds from 1 to 86400" \
    "view|--timeout|3601|(1-3600, default 5)|seconds from 1 to 3600" \
    "view|--port|0|(1-65535, default: any free port)|from 1 to 65535" \
    "check|--jobs|257|(1-256, default: one a core)|in range (1 to 256)" \
    "check|--shrink-runs|0|(1-100000000, default 1000)|from 1 to 100000000"; do
  IFS='|' read -r command flag bad shown said <<EOF
$case
EOF
  "$run" "$bench" $command --help | tr -d '\r' | grep -q -F -- "$shown" || fail "$command --help does not show $flag as '$shown'"
  expect_refusal "$command $flag $bad" "$said" $command "$modules/thrustlamp.gau" "$flag" "$bad"
done
"$run" "$bench" --help | tr -d '\r' | grep -q -F -- "--box-cpus N         cores' worth of CPU time (1-1024, default 2)" ||
  fail "--help does not show the box's range of CPUs"
expect_refusal "--box-cpus 0" "--box-cpus takes a whole number from 1 to 1024" --box-cpus 0 check "$modules/thrustlamp.gau"
expect_refusal "missing value" "--frames needs a value; see gaugebench run --help" run "$modules/thrustlamp.gau" "$work/ok.scn" --frames
expect_refusal "--flag=value" "unknown option '--timeout=5'" check --timeout=5 "$modules/thrustlamp.gau"

# Paths: a directory, a device and a huge file are refused in one line; a
# good module at a path with spaces and non-ASCII letters works.
mkdir -p "$work/folder.gau"
expect_refusal "directory" "is not a regular file (a directory)" render "$work/folder.gau" -o "$work/x.png"
expect_refusal "device" "is not a regular file (a device" render /dev/zero -o "$work/x.png"
truncate -s 65M "$work/huge.gau"
expect_refusal "huge file" "is 65 MiB; the bench reads modules of up to 64 MiB" render "$work/huge.gau" -o "$work/x.png"
"$run" "$bench" check "$work/huge.gau" >"$work/out" 2>"$work/err"
[ $? -eq 3 ] || fail "huge file: check did not exit 3, the bench unable to read it"
[ "$(grep -c 'MiB' "$work/out")" -eq 1 ] && [ "$(grep -c 'MiB' "$work/err")" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] ||
  { fail "huge file: not said once on each stream"; cat "$work/out" "$work/err"; }
odd="$work/dïr wïth späces"
mkdir -p "$odd" && cp "$modules/thrustlamp.gau" "$odd/lämp gauge.gau"
"$run" "$bench" check "$odd/lämp gauge.gau" >"$work/out" 2>&1 || { fail "check at a non-ASCII path"; cat "$work/out"; }
"$run" "$bench" render "$odd/lämp gauge.gau" -o "$odd/fröst.png" 2>"$work/err" && [ -s "$odd/fröst.png" ] ||
  { fail "render at a non-ASCII path"; cat "$work/err"; }

# Validator conventions.
"$run" "$bench" --version >"$work/out" 2>&1 && grep -q -E '^gaugebench [0-9]+\.[0-9]+\.[0-9]+' "$work/out" ||
  { fail "--version"; cat "$work/out"; }
"$run" "$bench" check --list >"$work/list" 2>&1 && [ "$(tr -d '\r' <"$work/list" | head -n 1)" = exports ] ||
  { fail "check --list"; cat "$work/list"; }
"$run" "$bench" check --list --check 'r*' --skip routines >"$work/list" 2>&1
[ "$(tr -d '\r' <"$work/list" | tr '\n' ' ')" = "random " ] || { fail "check --check/--skip patterns"; cat "$work/list"; }
expect_refusal "no check matches" "gaugebench check: no check matches 'zzz\*'" check --check 'zzz*' "$modules/thrustlamp.gau"
"$run" "$bench" check --json --check exports --check bitmaps "$modules/thrustlamp.gau" "$fixtures/fault_missing_bitmap.gau" >"$work/json" 2>&1
[ $? -eq 1 ] || fail "check --json: exit 1 expected for the missing bitmap"
node -e '
  const d = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const r = d.results.find((x) => x.check === "bitmaps" && x.verdict === "fail");
  if (!d.gaugebench || d.results.length !== 4 || !r || !r.causes[0].text.includes("bitmap 9000 is missing") ||
      r.causes[0].id !== "GB053" ||
      typeof r.seed !== "number" || !/fault_missing_bitmap/.test(r.module) || d.summary.failed !== 1) process.exit(1);
' "$work/json" || { fail "check --json"; cat "$work/json"; }
# Every kind of finding has one ID and one name, well-formed, and a line.
"$run" "$bench" check --list-findings >"$work/findings.raw" 2>&1 || fail "check --list-findings: non-zero exit"
tr -d '\r' <"$work/findings.raw" >"$work/findings"
[ "$(wc -l <"$work/findings")" -ge 40 ] || { fail "check --list-findings lists few findings"; cat "$work/findings"; }
grep -v -E '^GB[0-9][0-9][0-9]  [a-z0-9]+(-[a-z0-9]+)*  +[^ ]' "$work/findings" | grep . && fail "check --list-findings: a malformed line"
[ -z "$(awk '{print $1}' "$work/findings" | sort | uniq -d)" ] || fail "check --list-findings: an ID twice"
[ -z "$(awk '{print $2}' "$work/findings" | sort | uniq -d)" ] || fail "check --list-findings: a name twice"
[ "$(awk '{match($0, /^[^ ]+  [^ ]+ +/); print RLENGTH}' "$work/findings" | sort -u | wc -l)" -eq 1 ] || fail "check --list-findings: summaries not aligned"
# --allow waives a kind: the failure warns, says so, and the run passes.
"$run" "$bench" check --check bitmaps --allow GB053 --allow GB096 "$fixtures/fault_missing_bitmap.gau" >"$work/allow.raw" 2>&1
code=$?
tr -d '\r' <"$work/allow.raw" >"$work/allow.out"
[ $code -eq 0 ] || fail "--allow GB053: exit $code"
grep -q '^  WARN bitmaps$' "$work/allow.out" && grep -q '^       waived GB053: bitmap 9000 is missing from the module$' "$work/allow.out" &&
  grep -q '^1 check, 0 passed, 0 failed, 1 warned (waived: GB053 x1)$' "$work/allow.out" ||
  { fail "--allow GB053 does not waive the missing bitmap"; cat "$work/allow.out"; }
"$run" "$bench" check --json --check bitmaps --allow GB053 "$fixtures/fault_missing_bitmap.gau" >"$work/allow.json" 2>&1 ||
  fail "--allow GB053 --json: non-zero exit"
node -e '
  const d = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const r = d.results[0], w = r.warnings[0];
  if (r.verdict !== "warn" || r.causes.length || w.id !== "GB053" || w.waived !== true ||
      !w.text.includes("bitmap 9000") || d.summary.waived.GB053 !== 1 || d.summary.failed !== 0) process.exit(1);
' "$work/allow.json" || { fail "--allow GB053 --json"; cat "$work/allow.json"; }
"$run" "$bench" check --check bitmaps --allow GB019 "$fixtures/fault_missing_bitmap.gau" >"$work/out" 2>&1 &&
  fail "--allow of another kind passes the missing bitmap"
expect_refusal "unknown finding" "gaugebench check: --allow 'GB999' is no finding's ID" check --allow GB999 "$modules/thrustlamp.gau"
expect_refusal "finding by name" "--allow 'bitmap-missing' is no finding's ID" check --allow bitmap-missing "$modules/thrustlamp.gau"
expect_refusal "explain unknown" "--explain 'GB000' is no finding's ID" check --explain GB000
"$run" "$bench" check --explain GB053 | tr -d '\r' | head -n 1 | grep -q '^GB053  bitmap-missing  (bitmaps)$' ||
  fail "check --explain GB053"
# A JUnit report that cannot be written is refused before any check runs.
expect_refusal "junit in no folder" "the JUnit report: cannot write '$work/no/such/r.xml'" \
  check --junit "$work/no/such/r.xml" "$modules/thrustlamp.gau"
[ -s "$work/out" ] && { fail "junit in no folder: checks ran"; cat "$work/out"; }
# Through the Linux wrapper lines end in LF.
GAUGEBENCH_NEWLINE=lf "$run" "$bench" check --check exports "$modules/thrustlamp.gau" >"$work/lf" 2>&1
grep -q "$(printf '\r')" "$work/lf" && fail "GAUGEBENCH_NEWLINE=lf: CR in the output"
grep -q 'passed, 0 failed$' "$work/lf" || { fail "GAUGEBENCH_NEWLINE=lf: no summary line"; cat "$work/lf"; }
# run --frames makes its folder; the trace ends with the final kill.
printf 'frame one\nupdate\n' >"$work/frames.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/frames.scn" --frames "$work/new/frames" --trace "$work/trace" \
  >"$work/out" 2>"$work/err" || { fail "run --frames into a new folder"; cat "$work/err"; }
[ -f "$work/new/frames/001.png" ] || fail "run --frames made no folder"
tail -n 1 "$work/trace" | grep -q '"line":"kill".*elements_kill' || { fail "the trace lacks the final kill"; tail -3 "$work/trace"; }
# Each mouse event reaches a handler whose area answers it, with its bit
# and the point (y << 16 | x), which the fixture's handler sends on as key
# events; one the area does not answer reaches none.
printf 'click 10 20 right\nexpect key 1000 2147483648 1\nexpect key 1001 1310730 1\nclick 10 20\nexpect key 1000 536870912 1\nclick 10 20 middle\nexpect key 1000 536870912 1\n' \
  >"$work/mouse.scn"
"$run" "$bench" run "$fixtures/mouse_events.gau" "$work/mouse.scn" >/dev/null 2>"$work/err" ||
  { fail "mouse events: a right press does not reach the handler with its bit"; cat "$work/err"; }
# The switch's clicks are sounds in the trace, and expect sound hears
# them in the steps since the last one, and hears silence too.
printf 'click 20 30\nexpect sound click played\nexpect key 65910 0 1\nset 1 9\nupdate\nexpect sound CLICK played\n' \
  >"$work/sound.scn"
"$run" "$bench" run "$modules/flipswitch.gau" "$work/sound.scn" --trace "$work/sound.trace" >/dev/null 2>"$work/err" ||
  { fail "expect sound: the switch's clicks not heard"; cat "$work/err"; }
[ "$(grep -c '"sound":{"resource":"CLICK","action":"play"}' "$work/sound.trace")" -eq 2 ] ||
  { fail "the trace lacks the two clicks"; grep sound "$work/sound.trace"; }
printf 'click 20 30\nexpect sound CLICK played\nupdate\nexpect sound CLICK played\n' >"$work/silent.scn"
"$run" "$bench" run "$modules/flipswitch.gau" "$work/silent.scn" >/dev/null 2>"$work/err" && fail "expect sound: silence heard as a click"
tr -d '\r' <"$work/err" | grep -q -F "silent.scn:4: sound CLICK was not played in the steps since the last expect sound; the gauge made no sound" ||
  { fail "expect sound: no words for silence"; cat "$work/err"; }
# expect sound ... played N counts the plays since the last expect sound
# or silence, and expect silence holds where none came; each says what it heard.
printf 'click 20 30\nexpect sound CLICK played 1\nexpect sound CLICK played 1\nupdate\nexpect silence\nexpect sound CLICK played 0\nclick 20 30\nset 1 9\nupdate\nexpect sound CLICK played 2\n' \
  >"$work/counted.scn"
"$run" "$bench" run "$modules/flipswitch.gau" "$work/counted.scn" >/dev/null 2>"$work/err" ||
  { fail "expect sound played N: the switch's clicks not counted"; cat "$work/err"; }
while IFS='|' read -r steps says; do
  printf "$steps" >"$work/miscount.scn"
  "$run" "$bench" run "$modules/flipswitch.gau" "$work/miscount.scn" >/dev/null 2>"$work/err" && fail "'$steps' held"
  tr -d '\r' <"$work/err" | grep -q -F "miscount.scn:2: $says" || { fail "'$steps': no '$says'"; cat "$work/err"; }
done <<'TABLE'
click 20 30\nexpect sound CLICK played 2\n|sound CLICK was played 1 time in the steps since the last expect sound or silence, expected 2; the gauge played CLICK 1 time
click 20 30\nexpect silence\n|a sound was played in the steps since the last expect sound or silence; the gauge played CLICK 1 time
TABLE
# run says what check says of a state no image stands for, a flood and
# sounds held past kill: the expect step's words give the reason too.
while IFS='|' read -r fixture steps says; do
  printf "$steps" >"$work/heard.scn"
  "$run" "$bench" run "$fixtures/$fixture.gau" "$work/heard.scn" >/dev/null 2>"$work/err" && fail "$fixture: run passed"
  tr -d '\r' <"$work/err" | grep -q -F "$says" || { fail "$fixture: run does not say '$says'"; cat "$work/err"; }
done <<'TABLE'
fault_state_nan|update\nexpect state 8192 0\n|heard.scn:2: image 8192 has state -1 (the state routine of icon 8192 gave nan: a state is a whole number
fault_state_nan|update\n|host fault GB103: the state routine of icon 8192 gave nan
fault_sound_flood|update 20\nexpect silence\n|heard.scn:2: a sound was played in the steps since the last expect sound or silence; the gauge played CHIME 20 times
fault_sound_flood|update 20\n|host fault GB101: the module started sound CHIME at each of 18 updates in a row with no input between them
fault_sound_kept|update\n|host fault GB102: kill_routine returned with 1 sound device and 1 sound buffer of the module's still held
TABLE
# Every error line carries the command's prefix.
"$run" "$bench" run "$fixtures/fault_missing_bitmap.gau" "$work/frames.scn" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "run with a host fault: exit 0"
tr -d '\r' <"$work/err" | grep -v -q '^gaugebench run: ' && { fail "an error line without the prefix"; cat "$work/err"; }
# The docs' tables are what the bench's own help and catalogue say, as
# tools/readme-tables.sh copies them: the scenario grammar the parser reads,
# the check table, the exit codes, and the findings, an anchor an ID.
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$run" "$bench" >"$work/bench.sh"
chmod +x "$work/bench.sh"
top=$(dirname "$readme")
# doc_section FILE MARKER FENCED: what the docs hold between the markers.
# A hyphen in MARKER stands for a space.
doc_section() {
  m=$(printf %s "$2" | tr '-' ' ')
  if [ "$3" = fenced ]; then
    sed -n "/^<!-- $m -->\$/,/^<!-- end of $m -->\$/p" "$1" | sed '1,2d;$d' | sed '$d'
  else
    sed -n "/^<!-- $m -->\$/,/^<!-- end of $m -->\$/p" "$1" | sed '1d;$d'
  fi
}
while read -r section doc marker fenced; do
  sh "$top/tools/readme-tables.sh" --section "$section" "$work/bench.sh" >"$work/$section.made" ||
    fail "readme-tables.sh --section $section failed"
  [ -s "$work/$section.made" ] || fail "the bench's help gives no $section"
  doc_section "$top/$doc" "$marker" "$fenced" >"$work/$section.doc"
  cmp -s "$work/$section.made" "$work/$section.doc" ||
    { fail "$doc's $marker differ from the bench's (run tools/readme-tables.sh)"; diff "$work/$section.made" "$work/$section.doc"; }
done <<'SECTIONS'
grammar README.md scenario-grammar fenced
checks README.md checks fenced
checks docs/authoring.md checks fenced
exit-codes README.md exit-codes fenced
findings docs/authoring.md findings plain
SECTIONS
doc="$top/docs/authoring.md"
for id in $(awk '{print $1}' "$work/findings"); do
  grep -q "<a id=\"$id\"></a>$id " "$doc" || fail "$doc has no anchor for $id"
done

# JUnit XML as CI reads it, valid against the schema whatever bytes a
# module's words hold; the counts and a failure's cause read back.
if [ "$run" = /usr/bin/env ]; then
  odd="$work/junit/$(printf 'odd <&"\001\377 name').gau"
  mkdir -p "$work/junit" && cp "$fixtures/plain_dll.gau" "$odd"
  "$run" "$bench" check --check exports --check bitmaps --check lifecycle --junit "$work/junit/report.xml" \
    "$modules/thrustlamp.gau" "$fixtures/fault_missing_bitmap.gau" "$work/text.gau" "$odd" >"$work/junit/out" 2>&1
  [ $? -eq 1 ] || fail "check --junit: exit 1 expected"
  grep -q '^12 checks, ' "$work/junit/out" || { fail "check --junit: not also said as text"; cat "$work/junit/out"; }
  xmllint --noout --schema "$(dirname "$0")/junit.xsd" "$work/junit/report.xml" 2>"$work/junit/err" ||
    { fail "check --junit: not valid JUnit XML"; cat "$work/junit/err"; }
  x() { xmllint --xpath "$1" "$work/junit/report.xml" 2>/dev/null; }
  [ "$(x 'string(/testsuites/@tests)')" = 12 ] && [ "$(x 'count(//testsuite)')" = 4 ] ||
    fail "check --junit: not 12 testcases in 4 testsuites"
  m='//testsuite[@name="'"$fixtures"'/fault_missing_bitmap.gau"]'
  [ "$(x "string($m/@tests)") $(x "string($m/@failures)") $(x "string($m/@skipped)") $(x "string($m/@errors)")" = "3 2 0 0" ] ||
    fail "check --junit: the missing bitmap's counts"
  [ "$(x "string($m/testcase[@name=\"bitmaps\"]/failure/@type)")" = GB053 ] &&
    x "string($m/testcase[@name=\"bitmaps\"]/failure)" | grep -q '^GB053 bitmap 9000 is missing from the module$' ||
    fail "check --junit: the missing bitmap's failure"
  [ "$(x "string($m/testcase[@name=\"exports\"]/@classname)")" = gaugebench.fault_missing_bitmap ] ||
    fail "check --junit: the classname"
  t='//testsuite[@name="'"$work"'/text.gau"]'
  [ "$(x "string($t/@skipped)")" = 2 ] &&
    x "string($t/testcase[@name=\"lifecycle\"]/skipped/@message)" | grep -q '^not run: ' || fail "check --junit: a check not run is not skipped"
  # The odd name, its markup and bytes escaped, reads back as the bench
  # shows them; the module that exports nothing fails in exports alone.
  [ "$(x 'string(//testsuite[4]/@name)')" = "$work/junit/odd <&\"\\x01\\xff name.gau" ] &&
    x 'string(//testsuite[4]/testcase[@name="exports"]/failure)' | grep -q -F "GB010 exports no Linkage" &&
    [ "$(x 'string(//testsuite[4]/@skipped)')" = 2 ] ||
    { fail "check --junit: the odd name's suite"; x 'string(//testsuite[4]/@name)'; x 'string(//testsuite[4])'; }
fi

# Each command's bad inputs against the table of exit codes (--help): 3 for
# a file the bench cannot read or write, 2 for a wrong command line, 1
# for what the input failed.
mkdir -p "$work/a folder"
printf 'update\n' >"$work/one.scn"
printf 'fly to the moon\n' >"$work/bad.scn"
good=$modules/thrustlamp.gau
expect_exit 3 "check: no module" "cannot open .*; check the path" check "$work/missing.gau" "$good"
expect_exit 3 "check: a folder for a module" "is not a regular file (a directory)" check "$work/a folder"
expect_exit 3 "run: no scenario" "cannot open scenario" run "$good" "$work/missing.scn"
expect_exit 3 "sheet: no scenario" "cannot open scenario" sheet "$good" "$work/missing.scn" -o "$work/x.png"
expect_exit 3 "view: no scenario" "cannot open scenario" view "$good" --scenario "$work/missing.scn"
expect_exit 3 "art: no picture" "cannot open" art "$work/no-such-picture.png" -o "$work/x.bmp"
expect_exit 3 "art: a folder for the picture" "not a regular file" art "$work/a folder" -o "$work/x.bmp"
expect_exit 2 "run: a folder for the scenario" "is a folder, not a scenario" run "$good" "$work/a folder"
expect_exit 2 "sheet: a folder for the scenario" "is a folder, not a scenario" sheet "$good" "$work/a folder" -o "$work/x.png"
expect_exit 2 "run: a module for the scenario" "is a gauge module, not a scenario; give the module first" run "$good" "$good"
expect_exit 2 "run: an unknown option" "unknown option" run "$good" "$work/one.scn" --frobnicate
expect_exit 2 "help of no command" "unknown command 'nosuch'" help nosuch
expect_exit 1 "run: a step the grammar lacks" "bad.scn:1: " run "$good" "$work/bad.scn"
expect_exit 1 "render: no gauge module" "is not a gauge module" render "$work/text.gau" -o "$work/x.png"
[ -e "$work/x.png" ] && fail "a refusal wrote its output"
"$run" "$bench" help run | tr -d '\r' >"$work/help-run.out"
"$run" "$bench" run --help | tr -d '\r' | cmp -s - "$work/help-run.out" || fail "help run is not run --help"
for command in "" check render run sheet new view art; do
  "$run" "$bench" $command --help | tr -d '\r' | grep -q '^Exit codes, the same for every command:$' ||
    fail "gaugebench $command --help has no table of exit codes"
done

# A file that is no module, or none at all, is read first in the bench's
# own process: no command starts wine (nor a box) for it.
if [ "$run" = /usr/bin/env ]; then
  printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$work/wine-started" >"$work/no-wine"
  chmod +x "$work/no-wine"
  for file in "$work/text.gau" "$work/missing.gau"; do
    for command in check render run sheet view; do
      case $command in
        check) set -- check "$file" ;;
        render) set -- render "$file" -o "$work/x.png" ;;
        run) set -- run "$file" "$work/one.scn" ;;
        sheet) set -- sheet "$file" "$work/one.scn" -o "$work/x.png" ;;
        view) set -- view "$file" --port 1 ;;
      esac
      # Unboxed, a wine that starts leaves its mark; boxed, its child's
      # start fails in words.
      GAUGEBENCH_WINE=$work/no-wine "$bench" --no-sandbox "$@" >/dev/null 2>&1
      [ -e "$work/wine-started" ] && { fail "$command of $(basename "$file") started wine"; rm -f "$work/wine-started"; }
      GAUGEBENCH_WINE=$work/no-wine "$bench" "$@" >/dev/null 2>"$work/err"
      grep -q "child process" "$work/err" && { fail "$command of $(basename "$file") started a box"; cat "$work/err"; }
    done
  done
  # And the fake wine is the one a module starts.
  GAUGEBENCH_WINE=$work/no-wine "$bench" --no-sandbox render "$modules/thrustlamp.gau" -o "$work/x.png" >/dev/null 2>&1
  [ -e "$work/wine-started" ] || fail "the fake wine was not started for a module: the no-wine test tests nothing"
fi

# A wine prefix that another user owns (as a tree another user built):
# the cause said, not a damaged bench.
if [ "$run" = /usr/bin/env ] && [ "$(id -u)" = 0 ]; then
  mkdir -p "$work/others-prefix" && chown 65534 "$work/others-prefix"
  saved_prefix=${GAUGEBENCH_WINE_PREFIX-}
  export GAUGEBENCH_WINE_PREFIX="$work/others-prefix"
  expect_exit 3 "another user's prefix" \
    "this build's wine prefix .* belongs to another user; build your own (make) or use the kit" \
    render "$modules/thrustlamp.gau" -o "$work/x.png"
  if [ -n "$saved_prefix" ]; then GAUGEBENCH_WINE_PREFIX=$saved_prefix; else unset GAUGEBENCH_WINE_PREFIX; fi
fi

# Every flag of every --help, and every variable of the environment the
# bench reads, is in the README or the guide. The variables the build sets
# for itself or the bench for its box are no user's to set.
if [ "$run" = /usr/bin/env ]; then
  named() { grep -q -F -- "$1" "$top/README.md" "$top/docs/authoring.md"; }
  for command in "" check render run sheet new view art coverage; do
    for flag in $("$bench" $command --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
      named "$flag" || fail "gaugebench $command --help has $flag, which no doc names"
    done
  done
  for name in $(grep -rhoE 'GAUGEBENCH_[A-Z_]+' "$top/bench" "$top/host" "$top/cmake/kit-gaugebench.sh" "$top/cmake/wine-run.sh.in" | sort -u); do
    case $name in GAUGEBENCH_BUILT_* | GAUGEBENCH_VERSION | GAUGEBENCH_WINDOWS_BUILD | GAUGEBENCH_IN_SANDBOX) continue ;; esac
    named "$name" || fail "the bench reads $name, which no doc names"
  done
fi

# The Windows parent finds the child GAUGEBENCH_CHILD names at a path with
# letters outside the code page, as it finds a module at one.
if [ "$run" != /usr/bin/env ]; then
  odd="$work/chïld ё"
  mkdir -p "$odd"
  cp "$(dirname "$bench")/gaugebench-child.exe" "$(dirname "$bench")/GaugeSound.dll" "$odd/"
  GAUGEBENCH_CHILD=$(winepath -w "$odd/gaugebench-child.exe" 2>/dev/null) \
    "$run" "$bench" render "$modules/thrustlamp.gau" -o "$work/odd-child.png" >/dev/null 2>"$work/err" ||
    { fail "a child named by GAUGEBENCH_CHILD at '$odd'"; cat "$work/err"; }
fi

# The launcher at the top of the checkout, through a link as a user puts
# it on the PATH, when the build it starts is the one under test.
top=$(dirname "$readme")
if [ "$bench" -ef "$top/build/native/bench/gaugebench" ]; then
  ln -s "$top/gaugebench" "$work/linked-gaugebench"
  "$work/linked-gaugebench" --version >"$work/linked.out" 2>&1 || { fail "./gaugebench through a link"; cat "$work/linked.out"; }
fi

finish "bench_cli: all checks passed"
