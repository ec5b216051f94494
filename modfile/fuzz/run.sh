#!/bin/sh
# Fuzzes the reading of module files natively with libFuzzer and
# AddressSanitizer, from a built module as the seed.
# usage: modfile/fuzz/run.sh SECONDS [WORKDIR]
# Builds into WORKDIR (default: a new temp dir), fuzzes a copy of the seed
# corpus for SECONDS, and exits non-zero on a crash, a leak or a hang; the
# input that did it is left in WORKDIR.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SECONDS [WORKDIR]" >&2
  exit 2
fi
seconds=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
workdir=${2:-$(mktemp -d "${TMPDIR:-/tmp}/module-fuzz.XXXXXX")}
mkdir -p "$workdir"

. "$root/tools/fuzz-compiler.sh"

if ! "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address -I "$root/modfile/include" -I "$root/framework" \
    "$here/module_file_fuzz.cpp" "$root/modfile/src/pe_file.cpp" "$root/modfile/src/mapped_image.cpp" \
    "$root/modfile/src/module_memory.cpp" "$root/modfile/src/record_walks.cpp" -o "$workdir/module_file_fuzz"; then
  echo "run.sh: building the fuzz target with $cxx failed (libFuzzer comes with libclang-rt-14-dev)" >&2
  exit 2
fi

rm -rf "$workdir/corpus"
mkdir -p "$workdir/corpus"
cp "$here/corpus/"* "$workdir/corpus/"

echo "run.sh: fuzzing the module file reader for ${seconds}s in $workdir"
# A unit slower than 2 s is a hang: a walk that does not end.
exec "$workdir/module_file_fuzz" -max_total_time="$seconds" -timeout=2 -max_len=32768 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$workdir/" "$workdir/corpus"
