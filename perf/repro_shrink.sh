#!/bin/sh
# Rows of what the shrink of a failing random lifecycle's repro does on a
# corpus of failing fixtures and seeds: steps recorded and kept, replays
# made and the wall clock they took (the bench's own count, in its JSON).
# usage: repro_shrink.sh GAUGEBENCH FIXTURE_DIR
set -u
bench=$1 fixtures=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
status=0
field() { sed -n "s/^ *\"$1\": \\([0-9.a-z]*\\),*\$/\\1/p" "$tmp/out.json" | head -n 1; }
for fixture in fault_armed_late fault_armed_update fault_click_crash fault_trap_in_handler fault_800_trap_in_handler fault_state_crash fault_probed_update; do
  for seed in 1 2 3 4 5 6; do
    "$bench" check --json --check random --seed "$seed" --steps 5000 --repro "$tmp/repro" "$fixtures/$fixture.gau" \
      >"$tmp/out.json" 2>/dev/null
    from=$(field shrunk_from)
    [ -n "$from" ] || { echo "repro_shrink.sh: $fixture seed $seed left no repro" >&2; status=1; continue; }
    awk -v f="$fixture" -v s="$seed" -v from="$from" -v kept="$(field steps)" -v runs="$(field runs)" \
      -v secs="$(field seconds)" -v bound="$(field bounded)" 'BEGIN {
      printf "| repro of %s, seed %s | %d step%s | %d step%s recorded | %.3fx | — | %d runs, %.2f s%s |\n",
        f, s, kept, kept == 1 ? "" : "s", from, from == 1 ? "" : "s", from ? kept / from : 0, runs, secs, bound == "true" ? ", stopped by its bound" : "" }'
  done
done
exit $status
