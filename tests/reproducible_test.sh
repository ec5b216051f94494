#!/bin/sh
# Two clean builds give byte-identical modules: builds the gauges again in
# a fresh tree and compares them with this build's.
# usage: reproducible_test.sh SOURCE_DIR MODULE_DIR WORK_DIR
set -u
source=$1 modules=$2 work=$3
rm -rf "$work"
cmake -S "$source" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake" \
  -DBUILD_TESTING=OFF >"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
. "$(dirname "$0")/support/test_helpers.sh"
for m in "$modules"/*.gau; do
  name=$(basename "$m" .gau)
  cmake --build "$work" --target "$name" >>"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
  if cmp "$m" "$work/modules/$name.gau"; then
    echo "$name.gau: identical"
  else
    fail "$name.gau differs between two clean builds"
  fi
done
rm -rf "$work" "$work.log"
exit $failed
