#!/bin/sh
# The bench as a user meets it: every refusal is one clear line on stderr
# and a non-zero exit; a good module renders.
# usage: cli_test.sh WINE_RUN GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
set -u
run=$1 bench=$2 modules=$3 fixtures=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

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

# expect state evaluates the icon when it is asked, not when something last
# ran: before any update, 163 = 0 leaves the lower lamp dark, 163 = -1 lights it.
printf 'set 200 80\nexpect state 8192 0\n' >"$work/stale.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/stale.scn" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "expect state before any update: not a failure"
grep -q "stale.scn:2: image 8192 has state -1, expected 0" "$work/err" || { fail "stale expect state"; cat "$work/err"; }
printf 'set 163 -1\nexpect state 8192 0\nexpect state 8195 -1\n' >"$work/fresh.scn"
"$run" "$bench" run "$modules/thrustlamp.gau" "$work/fresh.scn" >"$work/out" 2>"$work/err" ||
  { fail "expect state after set, no update"; cat "$work/err"; }

for command in "" render sheet; do
  "$run" "$bench" $command --help >"$work/out" 2>&1 || fail "$command --help: non-zero exit"
  grep -q usage "$work/out" || fail "$command --help: no usage"
done

[ $failed -eq 0 ] && echo "bench_cli: all checks passed"
exit $failed
