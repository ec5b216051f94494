#!/bin/sh
# gaugebench new as an author meets it, in a copy of this project that is
# configured already: a version-610 and a version-800 gauge are picked up
# by the next build with no other edit, pass every check and replay their
# previews, which are registered as tests, and draw the guide's sheets of
# them (docs/authoring/NAME-sheet.png); both build with no warning.
# An existing folder and a bad name are refused in one line; a gauge that
# uses new, or a global that needs a constructor, fails to build with the
# reason.
# usage: new_gauge_test.sh SOURCE_DIR BUILD_DIR WINE_RUN GAUGEBENCH WORK_DIR
set -u
source=$1 build=$2 run=$3 bench=$4 work=$5
rm -rf "$work" && mkdir -p "$work/project"
project=$work/project
. "$(dirname "$0")/../support/test_helpers.sh"
bench() { "$run" "$bench" "$@"; }

# The sources without this build, wherever it lies.
skip_build=$(cd "$build" && pwd)
skip_build=${skip_build#"$(cd "$source" && pwd)"/}
tar -C "$source" --exclude="./$skip_build" --exclude="./build*" --exclude=./dist --exclude=./.git \
  --exclude=node_modules -cf - . | tar -C "$project" -xf -
# Warnings are errors here: what new writes builds clean.
cmake -S "$project" -B "$project/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$project/cmake/mingw-i686.cmake" \
  -DCMAKE_CXX_FLAGS=-Werror >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }

# expect_refusal NAME CODE PATTERN ARGS...: in the project, exit CODE and
# one stderr line that matches.
expect_refusal() {
  name=$1 code=$2 pattern=$3
  shift 3
  (cd "$project" && bench "$@") >"$work/out" 2>"$work/err"
  got=$?
  [ "$got" -eq "$code" ] || fail "$name: exit $got, not $code"
  [ "$(wc -l <"$work/err")" -eq 1 ] || { fail "$name: not one line on stderr:"; cat "$work/err"; }
  grep -q -- "$pattern" "$work/err" || { fail "$name: stderr lacks '$pattern':"; cat "$work/err"; }
}

(cd "$project" && bench new mylamp && bench new myevent --header 800) >"$work/new.out" 2>&1 ||
  { fail "gaugebench new failed"; cat "$work/new.out"; }
grep -q "$(printf '\r')" "$project/gauges/mylamp/records.cpp" && fail "files written with CR LF line ends"

cmake --build "$project/build" --target mylamp myevent >"$work/build.log" 2>&1 ||
  { fail "the new gauges do not build"; tail -30 "$work/build.log"; }
modules=$project/build/modules
bench check "$modules/mylamp.gau" "$modules/myevent.gau" >"$work/check.out" 2>&1 ||
  { fail "the new gauges do not pass check"; cat "$work/check.out"; }
for g in mylamp myevent; do
  bench run "$modules/$g.gau" "$project/gauges/$g/preview.scn" >"$work/run-$g.out" 2>&1 ||
    { fail "$g: its preview does not replay"; cat "$work/run-$g.out"; }
  ctest --test-dir "$project/build" -N -R "^preview_$g\$" | grep -q "Total Tests: 1" ||
    fail "$g: its preview is not a test"
done

# The guide's sheets of them are what the tools draw now (tools/draw-figures.sh).
"$run" sh "$source/tools/draw-figures.sh" "$bench" "$modules" "$project" "$work/figures" >"$work/figures.out" 2>&1 ||
  { fail "tools/draw-figures.sh failed on the new gauges"; cat "$work/figures.out"; }
for g in mylamp myevent; do
  cmp -s "$work/figures/authoring/$g-sheet.png" "$source/docs/authoring/$g-sheet.png" ||
    fail "docs/authoring/$g-sheet.png differs from the sheet of the new $g's preview; copy $work/figures/authoring/$g-sheet.png there"
done

# The version-800 lamp test lasts its ticks however often the host
# evaluates: thirty frames (each an evaluation) do not shorten it.
{ printf 'tick 100\nclick 50 50\n'; for i in $(seq 30); do echo frame; done
  printf 'expect state 8192 1\ntick 117\nexpect state 8192 1\ntick 118\nexpect state 8192 0\n'; } >"$work/evaluations.scn"
bench run "$modules/myevent.gau" "$work/evaluations.scn" >"$work/run-evaluations.out" 2>&1 ||
  { fail "myevent: its lamp test is timed by evaluations, not ticks"; cat "$work/run-evaluations.out"; }

expect_refusal "existing folder" 1 "gauges/mylamp already exists" new mylamp
expect_refusal "bad name" 2 "'Bad-Name' is not a gauge name" new Bad-Name
expect_refusal "device name" 2 "'com1' is not a gauge name" new com1
expect_refusal "bad header" 2 "--header is 610 or 800" new other --header 700
bench new --help | grep -q "usage: gaugebench new NAME" || fail "new --help shows no usage"
mkdir -p "$work/empty"
(cd "$work/empty" && bench new loose) >"$work/out" 2>"$work/err"
[ $? -eq 1 ] && grep -q "there is no gauges/ folder here" "$work/err" || { fail "no gauges/ folder"; cat "$work/err"; }

# What a gauge may not use: the build says so, and why.
routines=$project/gauges/mylamp/mylamp.cpp
cp "$routines" "$work/routines.cpp"
while IFS='|' read -r what code reason; do
  cp "$work/routines.cpp" "$routines"
  printf '%b\n' "$code" >>"$routines"
  if cmake --build "$project/build" --target mylamp >"$work/hint.log" 2>&1; then
    fail "$what: the gauge still builds"
  elif ! grep -q -- "$reason" "$work/hint.log"; then
    fail "$what: the build does not say '$reason'"
    grep -E 'error|undefined' "$work/hint.log" | head -5
  fi
done <<'TABLE'
new|int* grow(int n) { return new int[n]; }|has no heap: keep the state in a constinit global
delete|void drop(int* p) { delete p; }|has no heap
static constructor|struct Boot { int v; Boot() : v(3) {} }; Boot boot;|needs a constructor at start-up
not stdcall|#include "record_builders.h"\nstatic double plain(HOST_VARIABLE*) { return 0; }\nconstinit ICON_ELEMENT extra = icon_element(&gauge_header, ICON_FIELDS{.image_id = 8192, .image_flags = 6, .state_routine = plain});|invalid conversion from .* to .STATE_ROUTINE
TABLE
cp "$work/routines.cpp" "$routines"
cmake --build "$project/build" --target mylamp >"$work/hint.log" 2>&1 || fail "restored gauge does not build"

finish "kit_new_gauge: all checks passed"
