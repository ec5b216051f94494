#!/bin/sh
# The kit as installed: cmake --install puts it, with its bench, into a
# folder of this build tree. Through find_package(GaugeKit) it builds
# examples/standalone, which passes every check and replays its preview,
# and whose picture in the guide is what render draws of it now.
# The kit's own gaugebench writes a new --standalone project that its
# presets configure, build and test at once (the bench making its wine
# prefix on first use), also with a chime through the kit's sound
# library; a project configured without the toolchain is told
# what to do in one line; its coverage test passes at 100 % after the
# preview; and a broken expectation or bitmap, or a preview cut short,
# fails its ctest. Both modules are built as this project's are (i586 code,
# version-4.0 headers).
# usage: standalone_test.sh SOURCE_DIR BUILD_DIR WINE_RUN GAUGEBENCH WORK_DIR
set -u
source=$1 build=$2 run=$3 bench=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
kit=$work/kit
. "$(dirname "$0")/../support/test_helpers.sh"

cmake --install "$build" --component kit --prefix "$kit" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
# The bench goes into the kit; nothing of the host stand-in or the tests does.
find "$kit" -type f | grep -E 'host|gtest' && fail "the kit holds the host stand-in or the tests"
for program in bin/gaugebench lib/gaugekit/gaugebench lib/gaugekit/gaugebench-child.exe lib/gaugekit/GaugeSound.dll; do
  [ -f "$kit/$program" ] || fail "the kit lacks $program"
done

# Each installed header stands on its own.
for header in "$kit"/include/gaugekit/*.h; do
  printf '#include "%s"\n' "$(basename "$header")" |
    "${CXX:-i686-w64-mingw32-g++-posix}" -std=c++20 -DGAUGE_MODULE -fsyntax-only -Wall -Wextra -Werror \
      -I"$kit/include/gaugekit" -x c++ - >"$work/header.log" 2>&1 ||
    { fail "$(basename "$header") does not compile on its own"; cat "$work/header.log"; }
done

for project in "$source/examples/standalone"; do
  name=$(sed -n 's/^project(\([a-z0-9_]*\) .*/\1/p' "$project/CMakeLists.txt")
  out=$work/$name-build
  cmake -S "$project" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$kit/lib/cmake/GaugeKit/mingw-i686.cmake" \
    -DCMAKE_PREFIX_PATH="$kit" >"$work/$name.log" 2>&1 &&
    cmake --build "$out" >>"$work/$name.log" 2>&1 || { fail "$name does not build against the kit"; tail -30 "$work/$name.log"; continue; }
  sh "$source/tests/cpu_level_test.sh" "$out/$name.gau" || fail "$name is not built as this project's gauges are"
  "$run" "$bench" check "$out/$name.gau" >"$work/$name-check.out" 2>&1 || { fail "$name fails check"; cat "$work/$name-check.out"; }
  "$run" "$bench" run "$out/$name.gau" "$project/preview.scn" >"$work/$name-run.out" 2>&1 ||
    { fail "$name: its preview does not replay"; cat "$work/$name-run.out"; }
  # The guide's picture of it is what the tools draw now (tools/draw-figures.sh).
  "$run" sh "$source/tools/draw-figures.sh" "$bench" "$out" "$source" "$work/figures" >"$work/figures.out" 2>&1 ||
    { fail "$name: tools/draw-figures.sh failed"; cat "$work/figures.out"; }
  [ "$name" != chime ] || [ -f "$work/figures/authoring/chime-pressed.png" ] || fail "chime: no picture of it pressed was drawn"
  for figure in $(cd "$work/figures" && ls authoring/*.png 2>/dev/null); do
    cmp -s "$work/figures/$figure" "$source/docs/$figure" ||
      fail "docs/$figure differs from what the tools draw now; redraw it with tools/draw-figures.sh on the built $name.gau"
  done
done

# The kit's bench as an author meets it: nothing of this build's wine in
# its environment, and a wine prefix it must make itself.
unset GAUGEBENCH_WINE GAUGEBENCH_WINE_PREFIX GAUGEBENCH_WINE_HOME GAUGEBENCH_CHILD GAUGEBENCH_KIT WINEPREFIX
export XDG_CACHE_HOME="$work/cache"
kitbench=$kit/bin/gaugebench
# Through a link, as a user puts it on the PATH.
ln -s "$kitbench" "$work/linked-gaugebench"
"$work/linked-gaugebench" --version >"$work/linked.version" 2>&1 || { fail "the kit's bench through a link"; cat "$work/linked.version"; }
(cd "$work" && "$kitbench" new solo --standalone) >"$work/new.out" 2>"$work/new.err" ||
  { fail "new --standalone"; cat "$work/new.out" "$work/new.err"; }
solo=$work/solo
# new starts no wine, so it makes no prefix.
[ -s "$work/new.err" ] && { fail "new --standalone says more than its output:"; cat "$work/new.err"; }
[ -e "$XDG_CACHE_HOME/gaugekit/prefix" ] && fail "new --standalone made a wine prefix"
for file in CMakeLists.txt CMakePresets.json CMakeUserPresets.json README.md .gitignore preview.scn; do
  [ -f "$solo/$file" ] || fail "new --standalone wrote no $file"
done
# The project can be committed and shared: only the file git is told to
# ignore names this machine's kit.
grep -q "\"GAUGEKIT\": \"$kit\"" "$solo/CMakeUserPresets.json" || fail "the user presets do not name the installed kit"
grep -rlF "$work" "$solo" | grep -v '/CMakeUserPresets.json$' | grep . && fail "a file to commit names a path of this machine"
(cd "$solo" && git init -q && git add -A && git ls-files) >"$work/committed.txt" 2>&1
grep -q '^CMakePresets.json$' "$work/committed.txt" && ! grep -q 'CMakeUserPresets' "$work/committed.txt" ||
  { fail "git does not ignore CMakeUserPresets.json, or not only it"; cat "$work/committed.txt"; }
rm -rf "$solo/.git"
grep -q "cd solo" "$work/new.out" && grep -q "$kit" "$work/new.out" || { fail "new does not say how to build it"; cat "$work/new.out"; }
# No word stands for something the author must fill in.
# (GAUGEKIT is a name the project files rightly read.)
grep -nE 'GAUGEKIT' "$work/new.out" && fail "new --standalone asks for GAUGEKIT though it knows its kit"
grep -rnE '\bKIT\b|@NAME@|\bDIR\b|\bBUILD\b' "$work/new.out" "$solo" --exclude-dir=res &&
  fail "new --standalone leaves a placeholder"

# Without the toolchain: one line that says what to do, before any
# complaint about a resource compiler.
cmake -S "$solo" -B "$work/plain" >"$work/plain.log" 2>&1 && fail "solo configures without the kit's toolchain"
grep -q "CMAKE_RC_COMPILER" "$work/plain.log" && { fail "no toolchain: CMake's resource compiler error comes first"; cat "$work/plain.log"; }
[ "$(grep -c "toolchain: set GAUGEKIT .* then configure with cmake --preset default" "$work/plain.log")" -eq 1 ] ||
  { fail "no toolchain: no one line that names the preset"; cat "$work/plain.log"; }

# ready_test DIR: this machine's presets configure, build and test it.
ready_test() {
  (cd "$1" && cmake --preset local && cmake --build --preset local && ctest --preset local) >"$1.log" 2>&1
}
ready_test "$solo" || { fail "solo: its presets do not configure, build and test it"; tail -30 "$solo.log"; }
[ -f "$XDG_CACHE_HOME/gaugekit/prefix/system.reg" ] || fail "the kit's bench made no wine prefix in XDG_CACHE_HOME"
[ "$(stat -c %a "$XDG_CACHE_HOME/gaugekit")" = 700 ] || fail "the kit's cache folder is not the user's alone (0700)"
# A link where the kit's first use would write is refused in words; the
# test's file behind it stays as it was, and no prefix is made.
echo "the test's own file" >"$work/victim"
for link in gaugekit gaugekit/prefix.lock gaugekit/home/.asoundrc; do
  linked=$work/linked-$(echo "$link" | tr '/.' '--')
  mkdir -p "$(dirname "$linked/$link")"
  ln -s "$work/victim" "$linked/$link"
  XDG_CACHE_HOME=$linked "$kitbench" check "$solo/build/solo.gau" >"$work/linked.out" 2>"$work/linked.err" &&
    fail "a link at $link: exit 0"
  [ "$(wc -l <"$work/linked.err")" -eq 1 ] && grep -q "^gaugebench: $linked/$link is a symbolic link" "$work/linked.err" ||
    { fail "a link at $link is not refused in one line"; cat "$work/linked.err"; }
  [ "$(cat "$work/victim")" = "the test's own file" ] || fail "a link at $link: the file behind it was written"
  [ -e "$linked/gaugekit/prefix/system.reg" ] && fail "a link at $link: a prefix was made"
done
grep -qE "solo_check .*Passed" "$solo.log" && grep -qE "solo_preview .*Passed" "$solo.log" ||
  { fail "solo: its check and preview are not ctest tests that pass"; cat "$solo.log"; }
# Its coverage (gaugebench_add_coverage) passes at 100 %, after the preview
# whose coverage file it reads.
preview_at=$(grep -nE "solo_preview .*Passed" "$solo.log" | head -n 1 | cut -d: -f1)
coverage_at=$(grep -nE "solo_coverage .*Passed" "$solo.log" | head -n 1 | cut -d: -f1)
[ -n "$coverage_at" ] && [ "$coverage_at" -gt "${preview_at:-0}" ] ||
  { fail "solo: its coverage is no ctest test that passes after the preview"; cat "$solo.log"; }
[ -f "$solo/build/coverage/solo_preview.json" ] || fail "solo: its preview wrote no coverage file"
sh "$source/tests/cpu_level_test.sh" "$solo/build/solo.gau" || fail "solo is not built as this project's gauges are"

# The kit's sound library in a project of its own: a copy of solo whose
# click plays a WAV resource links GaugeKit::sound, imports DirectSound
# and still passes its check and preview.
chiming=$work/chiming
mkdir -p "$chiming" && (cd "$solo" && tar --exclude=./build -cf - .) | tar -C "$chiming" -xf -
cp "$source/gauges/flipswitch/res/click.wav" "$chiming/res/"
echo 'CHIME RCDATA "res/click.wav"' >>"$chiming/solo.rc"
sed -i 's/solo.cpp)$/solo.cpp LIBS GaugeKit::sound)/' "$chiming/CMakeLists.txt"
sed -i -e '/^#include "solo.h"$/a #include "gsound.h"\nconstinit SOUND_RECORD chime = {.resource_name = "CHIME", .buffer_set = nullptr};\nconstinit SOUND_RECORD* sounds[] = {\&chime, nullptr};' \
  -e 's/^\(  lamp_test_count = LAMP_TEST_UPDATES;\)$/\1 sound_play(\&chime, SOUND_PLAY_ONCE);/' \
  -e 's/^void gauge_own_install(MODULE_HANDLE) {}$/void gauge_own_install(MODULE_HANDLE m) { sound_init(sounds, m); }/' \
  -e 's/^void gauge_own_kill() {}$/void gauge_own_kill() { sound_release(sounds); }/' "$chiming/solo.cpp"
[ "$(grep -c 'sound_' "$chiming/solo.cpp")" -eq 3 ] || fail "chiming: the edit to solo.cpp did not take"
ready_test "$chiming" || { fail "chiming: a project with the kit's sound library does not build and test"; tail -30 "$chiming.log"; }
i686-w64-mingw32-objdump -p "$chiming/build/solo.gau" | grep -qi 'DLL Name: dsound.dll' ||
  fail "chiming: the module does not play through the kit's sound library"

# A fault in a copy of it fails the test that should catch it, and that
# one alone where a test is named to pass, with the words given:
# name|the ctest test that fails|sed script|file|a test that passes|words
while IFS='|' read -r name test edit file holds says; do
  broken=$work/broken-$name
  mkdir -p "$broken" && (cd "$solo" && tar --exclude=./build -cf - .) | tar -C "$broken" -xf -
  sed -i "$edit" "$broken/$file"
  cmp -s "$solo/$file" "$broken/$file" && { fail "$name: the edit changed nothing"; continue; }
  ready_test "$broken" && { fail "$name: ctest passes"; continue; }
  grep -qE "$test .*Failed" "$broken.log" || { fail "$name: $test does not fail"; tail -30 "$broken.log"; }
  [ -z "$holds" ] || grep -qE "$holds .*Passed" "$broken.log" || { fail "$name: $holds fails too"; tail -30 "$broken.log"; }
  [ -z "$says" ] || grep -q -- "$says" "$broken.log" || { fail "$name: the log does not say '$says'"; tail -30 "$broken.log"; }
done <<'FAULTS'
expectation|solo_preview|0,/expect state 8192 -1/s//expect state 8192 0/|preview.scn||
bitmap|solo_check|s/^8192 BITMAP/8200 BITMAP/|solo.rc||
coverage|solo_coverage|/^click /,$d|preview.scn|solo_preview|area 1 (left) never clicked
FAULTS

# From a bench that came with no kit, the presets take it from $GAUGEKIT,
# and the README and the output say so.
(cd "$work" && "$run" "$bench" new loose --standalone) >"$work/loose.out" 2>&1 || { fail "new loose"; cat "$work/loose.out"; }
grep -q 'set GAUGEKIT' "$work/loose.out" && grep -q 'set GAUGEKIT' "$work/loose/README.md" ||
  fail "without a kit, new does not say to set GAUGEKIT"
grep -q '"toolchainFile": "$env{GAUGEKIT}' "$work/loose/CMakePresets.json" || fail "without a kit, the presets do not read GAUGEKIT"
[ -e "$work/loose/CMakeUserPresets.json" ] && fail "without a kit, new wrote user presets"
(cd "$work/loose" && env -u GAUGEKIT cmake --preset default) >"$work/loose.log" 2>&1 && fail "loose configures with no kit"
# The same project with GAUGEKIT set: the shared presets build it.
(cd "$work/loose" && GAUGEKIT=$kit cmake --preset default && cmake --build --preset default) >"$work/loose-kit.log" 2>&1 ||
  { fail "loose with GAUGEKIT set does not build"; tail -20 "$work/loose-kit.log"; }
grep -q "set GAUGEKIT" "$work/loose.log" || { fail "loose with no kit: not told to set GAUGEKIT"; cat "$work/loose.log"; }
"$run" "$bench" new other --standalone --kit "$work" >"$work/nokit.out" 2>&1 && fail "--kit takes a folder with no kit"
grep -q "holds no installed gauge kit" "$work/nokit.out" || { fail "--kit with no kit: not said"; cat "$work/nokit.out"; }
rm -rf "$XDG_CACHE_HOME"

[ $failed -eq 0 ] && echo "kit_standalone: all checks passed"
exit $failed
