#!/bin/sh
# Prints the soak of the live page (perf/view_soak.mjs) as a section of the performance report.
# usage: perf/soak.sh BUILD_DIR SECONDS [--write-doc]
# Runs inside cmake/wine-session.sh. It takes SECONDS and a minute and a
# half more, so make bench leaves it out; --write-doc puts the section
# into docs/performance.md in place of the one there, before "## Method",
# where perf/run.sh --write-doc keeps it.
set -u
[ $# -ge 2 ] || { echo "usage: perf/soak.sh BUILD_DIR SECONDS [--write-doc]" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
# The views it starts keep their page's token here, not in the user's folders.
export XDG_RUNTIME_DIR="$tmp"
status=0
{
  echo "## The live page left open (make soak, measured $(date -u '+%Y-%m-%d %H:%M UTC'))"
  echo
  echo "| figure | measured | baseline | ratio | goal | verdict |"
  echo "|---|---|---|---|---|---|"
  node "$root/perf/view_soak.mjs" "$build/native/bench/gaugebench" "$build/modules" "$seconds" || status=1
  echo
} >"$tmp/section"
cat "$tmp/section"
if [ "${3:-}" = --write-doc ]; then
  doc="$root/docs/performance.md"
  # Drop the old section; put the new one before the method.
  awk -v section="$tmp/section" '
    /^## The live page left open/ { skip = 1; next }
    skip && /^## / { skip = 0 }
    skip { next }
    /^## Method/ { while ((getline line < section) > 0) print line }
    { print }' "$doc" >"$tmp/doc" && cp "$tmp/doc" "$doc" || status=1
  echo "perf/soak.sh: wrote its section into docs/performance.md" >&2
fi
exit $status
