#!/bin/sh
# The native bench builds beside a Windows build whose path holds double
# quotes, and keeps that path as it is: the build's child, launcher and
# prefix are compiled in as raw strings.
# usage: quoted_path_test.sh SOURCE_DIR NATIVE_BUILD_DIR WORK_DIR
set -u
source=$1 built=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
. "$source/tests/support/test_helpers.sh"
odd="$work/a \"quoted\" build"
mkdir -p "$odd"
object=bench/session/CMakeFiles/bench_session.dir/child_program.cpp.o
# The libraries this tree fetched from Debian, as they are: the test asks
# nothing of the network.
mkdir -p "$work/native"
cp -R -p "$built/include" "$built/third_party" "$work/native/"
if ! cmake -S "$source" -B "$work/native" -G Ninja -DGAUGEBENCH_WINDOWS_BUILD="$odd" >"$work/build.log" 2>&1 ||
  ! ninja -C "$work/native" "$object" >>"$work/build.log" 2>&1; then
  fail "the native tree does not build beside '$odd'"
  tail -20 "$work/build.log"
else
  for kept in bench/gaugebench-child.exe wine-run wine/prefix wine/home; do
    # As bytes: the checkout's path may hold any letter.
    LC_ALL=C grep -a -q -F "$odd/$kept" "$work/native/$object" || fail "the compiled-in path of $kept is not '$odd/$kept'"
  done
fi
rm -rf "$work"
finish "native_quoted_build_path: all checks passed"
