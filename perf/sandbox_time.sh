#!/bin/sh
# Rows of what the sandbox costs and how a catalogue of modules uses the
# machine: check of each module sandboxed against the floor (the same box
# and launcher starting a program that only answers "ready" and ends),
# check beside --no-sandbox for 1, 10 and 100 modules (copies of the built
# four), the time a module at --jobs one per core, and the scaling with
# --jobs.
# usage: sandbox_time.sh GAUGEBENCH MODULE_DIR ROGUE_CHILD
set -u
bench=$1 modules=$2 rogue=$3
. "$(dirname "$0")/wall_clock.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/m"
i=0
while [ $i -lt 25 ]; do
  for m in flipswitch frostpane hatchlamp thrustlamp; do cp "$modules/$m.gau" "$tmp/m/$m-$i.gau"; done
  i=$((i + 1))
done
set -- "$tmp"/m/*.gau
# first_ten RUNS COMMAND...: best_of with the first ten modules after
# COMMAND, each path a word of its own.
first_ten() (
  n=0
  for m in "$tmp"/m/*.gau; do
    n=$((n + 1))
    [ $n -le 10 ] && set -- "$@" "$m"
  done
  best_of "$@"
)
cores=$(nproc)

# A check in a box takes 0.1 s and its spread under load is 10 to 20 %,
# near the 2x goal: each check in turns with the floor, 7 pairs.
runs=5
# The stand-in answers "ready", then breaks its first answer and ends.
cp "$modules/thrustlamp.gau" "$tmp/floor.gau"
floor_check() { env GAUGEBENCH_CHILD="$rogue" "$bench" check --check lifecycle "$tmp/floor.gau"; }
module_check() { "$bench" check "$@"; }
floor=$(best_of $runs floor_check)
awk -v f="$floor" -v r="$runs" 'BEGIN {
  printf "| the floor: a sandbox and a wine start that only answers | %.0f ms | — | — | — | figure only, best of %d |\n", f / 1e6, r }'
# Every check of each module in its box, against that floor.
for m in flipswitch frostpane hatchlamp thrustlamp; do
  set -- $(in_turns 7 module_check floor_check "$modules/$m.gau") "$@"
  [ "$m" = thrustlamp ] && one=$1
  awk -v a="$1" -v f="$2" -v r="$3" -v m="$m" 'BEGIN {
    printf "| check %s, sandboxed | %.0f ms | %.0f ms, the floor | %.2fx | 2x or less | %s, median of 7 pairs |\n", m, a / 1e6, f / 1e6, r, (r <= 2) ? "met" : "missed" }'
  shift 3
done
one_open=$(best_of $runs "$bench" --no-sandbox check "$modules/thrustlamp.gau")
awk -v a="$one" -v b="$one_open" 'BEGIN {
  printf "| check thrustlamp, sandboxed against --no-sandbox (its wineserver warm) | %.0f ms | %.0f ms | %.2fx | — | figure only |\n", a / 1e6, b / 1e6, a / b }'
# What a box's cgroup costs: the same check with rlimits alone, which a
# machine without cgroups gets (the private disk is in both); in turns,
# since the cost is less than the spread.
bare() { env GAUGEBENCH_CGROUP=off "$bench" check "$@"; }
set -- $(in_turns 9 module_check bare "$modules/thrustlamp.gau") "$@"
awk -v a="$1" -v b="$2" -v r="$3" 'BEGIN {
  printf "| check thrustlamp in its cgroup, against rlimits alone | %.0f ms | %.0f ms | %.2fx | 1.10x or less | %s, median of 9 pairs |\n", a / 1e6, b / 1e6, r, (r <= 1.10) ? "met" : "missed" }'
shift 3
# The catalogue at --jobs one per core, whose time a module has a goal,
# and the same with rlimits alone that it is held against, in turns
# (0.8 s each). The rest once each.
set -- $(in_turns 5 module_check bare "$@") "$@"
hundred=$1 hundred_bare=$2 hundred_ratio=$3
shift 3
runs=1
ten=$(first_ten $runs "$bench" check)
ten_open=$(first_ten $runs "$bench" --no-sandbox check)
hundred_open=$(best_of $runs "$bench" --no-sandbox check "$@")
serial=$(best_of $runs "$bench" check --jobs 1 "$@")
awk -v a="$ten" -v b="$ten_open" -v c="$hundred" -v d="$hundred_open" -v s="$serial" -v f="$floor" -v n="$cores" 'BEGIN {
  printf "| check of 10 modules, sandboxed, --jobs %d | %.2f s | %.2f s, --no-sandbox | %.2fx | — | figure only |\n", n, a / 1e9, b / 1e9, a / b
  printf "| check of 100 modules, sandboxed, --jobs %d | %.2f s | %.2f s, --no-sandbox | %.2fx | — | figure only |\n", n, c / 1e9, d / 1e9, c / d
  printf "| check of 100 modules, --jobs %d, time a module | %.1f ms | %.0f ms, the floor | %.2fx | 15 ms or less | %s, median of 5 |\n", n, c / 1e8, f / 1e6, c / 1e8 / (f / 1e6), (c / 1e8 <= 15) ? "met" : "missed"
  printf "| check of 100 modules, --jobs %d against --jobs 1 | %.2f s | %.2f s | %.1fx faster | %.1fx (0.7 x cores) | %s |\n", n, c / 1e9, s / 1e9, s / c, 0.7 * n, (s / c >= 0.7 * n) ? "met" : "missed" }'
awk -v c="$hundred" -v b="$hundred_bare" -v r="$hundred_ratio" -v n="$cores" 'BEGIN {
  printf "| check of 100 modules, --jobs %d, in cgroups against rlimits alone | %.2f s | %.2f s | %.2fx | 1.10x or less | %s, median of 5 pairs |\n", n, c / 1e9, b / 1e9, r, (r <= 1.10) ? "met" : "missed" }'
for j in 4 8; do
  [ "$j" -lt "$cores" ] || continue
  t=$(best_of $runs "$bench" check --jobs "$j" "$@")
  awk -v t="$t" -v s="$serial" -v j="$j" 'BEGIN {
    printf "| check of 100 modules, --jobs %d | %.2f s | %.2f s, --jobs 1 | %.1fx faster | — | figure only |\n", j, t / 1e9, s / 1e9, s / t }'
done
