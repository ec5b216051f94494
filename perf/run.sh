#!/bin/sh
# Prints the speed and size figures, each beside its baseline, as markdown.
# usage: perf/run.sh BUILD_DIR [--write-doc]
# Runs inside cmake/wine-session.sh (one wine server for the whole run).
# --write-doc also writes the report to docs/performance.md, keeping the
# section that make soak (perf/soak.sh) wrote there. Under 5 minutes.
set -u
[ $# -ge 1 ] || { echo "usage: perf/run.sh BUILD_DIR [--write-doc]" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 1
shift
write_doc=no
[ "${1:-}" = --write-doc ] && write_doc=yes
root=$(cd "$(dirname "$0")/.." && pwd)
run="$build/wine-run"
perf="$build/perf/gaugeperf.exe"
bench="$build/native/bench/gaugebench"
windows_bench="$build/bench/gaugebench.exe"
child="$build/bench/gaugebench-child.exe"
modules="$build/modules"
sound="$build/host/gaugesound/full"
# A build configured before perf/ existed has no target for it yet.
if [ ! -f "$perf" ]; then
  cmake -S "$root" -B "$build" >/dev/null && cmake --build "$build" --target gaugeperf >/dev/null || exit 1
fi
for f in "$perf" "$bench" "$windows_bench" "$child" "$modules/thrustlamp.gau" "$sound/GaugeSound.dll"; do
  [ -f "$f" ] || { echo "perf/run.sh: $f is missing; build first" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
# The views it starts keep their page's token here, not in the user's folders.
export XDG_RUNTIME_DIR="$tmp"
report="$tmp/report.md"
status=0

head_row() {
  echo "| figure | measured | baseline | ratio | goal | verdict |"
  echo "|---|---|---|---|---|---|"
}

# One group of figures from its own process; the program prints the rows.
group() {
  "$run" "$perf" "$1" "$modules" "$sound" >"$tmp/rows" 2>"$tmp/err" || status=1
  tr -d '\r' <"$tmp/rows"
  tr -d '\r' <"$tmp/err" >&2
}

# A group of nanosecond figures from three processes: each figure's
# measured and baseline times are the best of the three, as a process's
# own figures are the best of its rounds. Where a process's stack and the
# module's data fall in memory can cost a routine a cycle or two for the
# whole life of that process.
best_group() {
  for n in 1 2 3; do group "$1" >"$tmp/run$n"; done
  awk -F'|' '
    function ns(field) { return field ~ /^ *[0-9.]+ ns *$/ ? field + 0 : -1 }
    function cell(v, like) { return sprintf(like ~ /\./ ? "%.2f ns" : "%.0f ns", v) }
    FNR == 1 { file++; section = 0 }
    /^## / { section++ }
    {
      m = ns($3); b = ns($4); k = section "|" $2
      timed = /^\| / && m >= 0 && b > 0
      if (timed) {
        if (!(k in bm) || m < bm[k]) bm[k] = m
        if (!(k in bb) || b < bb[k]) bb[k] = b
      }
    }
    file == 3 && !timed { print }
    file == 3 && timed {
      r = bm[k] / bb[k]; goal = $6; verdict = $7
      if (match(goal, /[0-9.]+x/)) {
        g = substr(goal, RSTART, RLENGTH - 1) + 0
        met = goal ~ /<=/ ? r <= g : r < g
        sub(/^ *(met|\*\*missed\*\*)/, met ? " met" : " **missed**", verdict)
      }
      printf "|%s| %s | %s | %.2fx |%s|%s|\n", $2, cell(bm[k], $3), cell(bb[k], $4), r, goal, verdict
    }' "$tmp/run1" "$tmp/run2" "$tmp/run3"
}

now() { date +%s%N; }

# Best wall clock of three runs of `gaugebench run`, in nanoseconds.
wall() {
  best=
  for i in 1 2 3; do
    t0=$(now)
    "$bench" run "$modules/thrustlamp.gau" "$1" >/dev/null 2>"$tmp/err" || status=1
    t=$(( $(now) - t0 ))
    [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
  done
  echo "$best"
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
gxx=$(i686-w64-mingw32-g++-posix --version 2>/dev/null | head -n 1)

{
  echo "# Performance"
  echo
  echo "Speed and size of the four gauge modules, each figure measured beside its"
  echo "baseline in the same run. Written by \`perf/run.sh --write-doc\`; \`make bench\`"
  echo "prints the same report."
  echo
  echo "## Machine"
  echo
  echo "- $(nproc) processors, ${cpu:-unknown CPU}"
  echo "- $(wine --version 2>/dev/null || echo 'wine: unknown'), 32-bit prefix of the build"
  echo "- ${gxx:-mingw-w64 i686 g++}"
  echo "- measured $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo
  echo "## Reproduce"
  echo
  echo '```sh'
  echo "make bench                                  # prints this report, in under 5 minutes"
  echo "make soak                                   # the live page left open: idle CPU, memory over 10 minutes"
  echo "sh cmake/wine-session.sh build sh perf/run.sh build --write-doc   # rewrites this file but the soak's section"
  echo "sh cmake/wine-session.sh build sh perf/soak.sh build 600 --write-doc   # rewrites the soak's section"
  echo '```'
  echo
  echo "## Gauge routines against their contract's floor (goal 1.25x or less)"
  echo
  head_row
  best_group calls
  echo
  echo "## sound_play against its contract's floor (goal 1.25x or less)"
  echo
  head_row
  best_group sound
  echo
  echo "## Module size less resources (goal 8 KiB or less)"
  echo
  head_row
  group size
  echo
  echo "## Frames per second, 10,000 updates, against a plain frame copy"
  echo
  head_row
  group frames
  # The whole command, start-up included, on a generated scenario.
  awk 'BEGIN { for (i = 0; i < 10000; i++) {
      printf "set 163 %d\n", (int(i / 50) % 2) ? -2500 : 0
      if (i % 100 == 0) print "click 10 10"
      print "update"
      printf "frame f%d\n", i } }' >"$tmp/long.scn"
  echo "update" >"$tmp/short.scn"
  long=$(wall "$tmp/long.scn")
  short=$(wall "$tmp/short.scn")
  awk -v l="$long" -v s="$short" 'BEGIN {
    rate = (l > s) ? 10000 / ((l - s) / 1e9) : 0
    printf "| gaugebench run thrustlamp, 10,000 updates and frames, wall clock | %.2f s | %.2f s for a one-step scenario | %.0fx | — | figure only, best of 3; %.0f updates and frames/s past start-up |\n",
      l / 1e9, s / 1e9, l / s, rate }'
  echo
  echo "## gaugebench check, every check of a module, wall clock (best of 3; a process per check, once)"
  echo
  head_row
  sh "$root/perf/check_time.sh" "$run" "$bench" "$child" "$modules" || status=1
  echo
  echo "## What coverage adds: --coverage against the same command without (goal 1.10x for run, 1.05x for check)"
  echo
  head_row
  sh "$root/perf/coverage_time.sh" "$bench" "$modules" "$root/gauges" || status=1
  echo
  echo "## The parent: native on Linux beside the Windows parent under wine"
  echo
  head_row
  sh "$root/perf/parent_time.sh" "$run" "$windows_bench" "$bench" "$modules" || status=1
  echo
  echo "## The sandbox, and a catalogue of modules at once (gaugebench check --jobs)"
  echo
  head_row
  sh "$root/perf/sandbox_time.sh" "$bench" "$modules" "$build/tests/bench/rogue_child.exe" || status=1
  echo
  echo "## A failing random lifecycle's repro, shrunk (gaugebench check --repro)"
  echo
  head_row
  sh "$root/perf/repro_shrink.sh" "$bench" "$build/fixtures" || status=1
  echo
  echo "## The live page in Debian's chromium (gaugebench view)"
  echo
  head_row
  node "$root/perf/view_bench.mjs" /usr/bin/env "$bench" "$modules" 2>"$tmp/err" || status=1
  cat "$tmp/err" >&2
  node "$root/perf/reload_bench.mjs" "$bench" "$modules" 2>"$tmp/err" || status=1
  cat "$tmp/err" >&2
  echo
  echo "The page left open for ten minutes, its idle CPU and its memory, is \`make soak\`"
  echo "(perf/view_soak.mjs), apart from this report."
  echo
  cat "$root/perf/notes.md"
} >"$report"

cat "$report"
if [ "$write_doc" = yes ]; then
  # The soak's section (make soak, perf/soak.sh) stays as it was written.
  awk -v old="$root/docs/performance.md" '
    BEGIN { while ((getline line < old) > 0) {
      if (line ~ /^## The live page left open/) keep = 1
      else if (keep && line ~ /^## /) keep = 0
      if (keep) soak = soak line "\n" } }
    /^## Method/ { printf "%s", soak }
    { print }' "$report" >"$tmp/doc" && cp "$tmp/doc" "$root/docs/performance.md"
  echo "perf/run.sh: wrote docs/performance.md" >&2
fi
exit $status
