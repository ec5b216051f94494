#!/bin/sh
# Fuzzes the WAV chunk walk natively with libFuzzer and AddressSanitizer.
# usage: sound/fuzz/run.sh SECONDS [WORKDIR]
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
workdir=${2:-$(mktemp -d "${TMPDIR:-/tmp}/wave-fuzz.XXXXXX")}
mkdir -p "$workdir"

. "$here/../../tools/fuzz-compiler.sh"

if ! "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address -I "$here/.." \
    "$here/wave_parse_fuzz.cpp" "$here/../wave_parse.cpp" -o "$workdir/wave_parse_fuzz"; then
  echo "run.sh: building the fuzz target with $cxx failed (libFuzzer comes with libclang-rt-14-dev)" >&2
  exit 2
fi

rm -rf "$workdir/corpus"
mkdir -p "$workdir/corpus"
cp "$here/corpus/"* "$workdir/corpus/"

echo "run.sh: fuzzing wave_parse for ${seconds}s in $workdir"
# A unit slower than 2 s is a hang: a wrapped length walks forever.
exec "$workdir/wave_parse_fuzz" -max_total_time="$seconds" -timeout=2 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix="$workdir/" "$workdir/corpus"
