#!/bin/sh
# The kit as installed: cmake --install puts it into a folder of this build
# tree, and through find_package(GaugeKit) it builds examples/standalone
# and a fresh gaugebench new --standalone project. Both modules are built
# as this project's are (i586 code, version-4.0 headers), pass every check
# and replay their previews.
# usage: standalone_test.sh SOURCE_DIR BUILD_DIR WINE_RUN GAUGEBENCH WORK_DIR
set -u
source=$1 build=$2 run=$3 bench=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
kit=$work/kit
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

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

(cd "$work" && "$run" "$bench" new solo --standalone) >"$work/new.out" 2>&1 || { fail "new --standalone"; cat "$work/new.out"; }

for project in "$source/examples/standalone" "$work/solo"; do
  name=$(sed -n 's/^project(\([a-z0-9_]*\) .*/\1/p' "$project/CMakeLists.txt")
  out=$work/$name-build
  cmake -S "$project" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$kit/lib/cmake/GaugeKit/mingw-i686.cmake" \
    -DCMAKE_PREFIX_PATH="$kit" >"$work/$name.log" 2>&1 &&
    cmake --build "$out" >>"$work/$name.log" 2>&1 || { fail "$name does not build against the kit"; tail -30 "$work/$name.log"; continue; }
  sh "$source/tests/cpu_level_test.sh" "$out/$name.gau" || fail "$name is not built as this project's gauges are"
  "$run" "$bench" check "$out/$name.gau" >"$work/$name-check.out" 2>&1 || { fail "$name fails check"; cat "$work/$name-check.out"; }
  "$run" "$bench" run "$out/$name.gau" "$project/preview.scn" >"$work/$name-run.out" 2>&1 ||
    { fail "$name: its preview does not replay"; cat "$work/$name-run.out"; }
done

[ $failed -eq 0 ] && echo "kit_standalone: all checks passed"
exit $failed
