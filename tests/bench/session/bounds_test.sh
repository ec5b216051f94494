#!/bin/sh
# A stranger's module that uses up its box: each fixture is ended by the
# kernel at the box's limit, and check fails it with the limit's finding
# and words. Every run is bounded from outside too (outer_bound.sh), so a
# box the bench fails to hold fails this test instead of taking the
# machine.
# usage: bounds_test.sh GAUGEBENCH FIXTURE_DIR MODULE_DIR WORK_DIR
set -u
bench=$1 fixtures=$2 modules=$3 work=$4
here=$(dirname "$0")
rm -rf "$work" && mkdir -p "$work"
export TMPDIR="$work"
. "$(dirname "$0")/../../support/test_helpers.sh"
bounded() { sh "$here/../../support/outer_bound.sh" 3072 4096 timeout 300 "$@"; }
bounded true || { echo "no cgroup to bound the attacks from outside: skipped"; exit 77; }

# fixture | box options | finding | words of its cause
while IFS='|' read -r fixture options id words; do
  fixture=$(echo $fixture) options=$(echo $options) id=$(echo $id)
  words=$(echo "$words" | sed 's/^ *//; s/ *$//')
  bounded "$bench" $options check --check lifecycle "$fixtures/$fixture.gau" >"$work/$fixture.out" 2>"$work/$fixture.err"
  code=$?
  [ $code -eq 1 ] || { fail "$fixture: check exited $code"; cat "$work/$fixture.out" "$work/$fixture.err"; }
  grep -q "^  FAIL lifecycle$" "$work/$fixture.out" || fail "$fixture: lifecycle did not fail"
  grep -q -F "$id $words" "$work/$fixture.out" || { fail "$fixture: no '$id $words'"; cat "$work/$fixture.out"; }
done <<'TABLE'
bound_memory     | --box-memory 256    | GB098 | the module's sandbox reached its limit of 256 MiB of memory
bound_fork_bomb  | --box-processes 64  | GB099 | the module's sandbox reached its limit of 64 processes and threads
bound_disk_bytes | --box-disk 16       | GB089 | the module's sandbox reached its limit of
bound_disk_files | --box-disk 16       | GB089 | the module's sandbox reached its limit of 1024 files on disk
TABLE

# A gigabyte asked of a disk that has room for it stops at the disk, not
# at the file size the one shared file is held to.
bounded "$bench" --box-disk 100 check --check lifecycle "$fixtures/bound_disk_bytes.gau" >"$work/bytes.out" 2>&1
grep -q -F "GB089 the module's sandbox reached its limit of 64 MiB in one file" "$work/bytes.out" ||
  { fail "disk_bytes: not held at the file size"; cat "$work/bytes.out"; }

# Twelve spinning processes for 4 s get one core's worth of time, not twelve.
OUTER_BOUND_CPU="$work/spin.cpu" bounded "$bench" --box-cpus 1 check --check lifecycle "$fixtures/bound_spin.gau" \
  >"$work/spin.out" 2>&1
grep -q "^  PASS lifecycle$" "$work/spin.out" || { fail "spin: lifecycle did not pass"; cat "$work/spin.out"; }
cpu=$(cat "$work/spin.cpu" 2>/dev/null || echo 0)
[ "$cpu" -gt 0 ] && [ "$cpu" -lt 20000 ] || fail "spin: the box took $cpu ms of CPU (twelve cores' worth is 48000)"

# A box's cgroups go with it: none is left under the test's own.
bounded sh -c '"$1" check --check lifecycle "$2" >/dev/null 2>&1
  awk -F: '"'"'$3 !~ /gaugebench-test-/ { next } $2 == "" { print "/sys/fs/cgroup" $3; next } { print "/sys/fs/cgroup/" $2 $3 }'"'"' /proc/self/cgroup |
    while read -r d; do [ -d "$d" ] && find "$d" -mindepth 1 -type d -name "gaugebench-*"; done' \
  _ "$bench" "$modules/thrustlamp.gau" >"$work/left.txt"
[ -s "$work/left.txt" ] && { fail "cgroups left behind"; cat "$work/left.txt"; }

# Without cgroups, rlimits hold each process; it says so once, in words
# and in --json, and --require-limits refuses to run.
GAUGEBENCH_CGROUP=off "$bench" check --check lifecycle "$modules/thrustlamp.gau" >"$work/plain.out" 2>"$work/plain.err"
[ $? -eq 0 ] || { fail "rlimits: a good module failed"; cat "$work/plain.out" "$work/plain.err"; }
[ "$(grep -c 'rlimits hold each' "$work/plain.err")" -eq 1 ] || { fail "rlimits: not said once"; cat "$work/plain.err"; }
GAUGEBENCH_CGROUP=off "$bench" check --json --check exports "$modules/thrustlamp.gau" 2>/dev/null |
  node -e 'const d = JSON.parse(require("fs").readFileSync(0)); process.exit(d.limits.memory_bytes.held_by === "rlimit" && !d.limits.complete ? 0 : 1)' ||
  fail "rlimits: --json does not say what holds the box"
GAUGEBENCH_CGROUP=off "$bench" --require-limits check "$modules/thrustlamp.gau" >"$work/required.out" 2>"$work/required.err"
code=$?
[ $code -eq 3 ] || fail "--require-limits: exited $code"
[ "$(wc -l <"$work/required.err")" -eq 1 ] && grep -q "^gaugebench: --require-limits: " "$work/required.err" ||
  { fail "--require-limits: not one line"; cat "$work/required.err"; }
[ -s "$work/required.out" ] && fail "--require-limits: ran checks"
"$bench" check --json --check exports "$modules/thrustlamp.gau" 2>/dev/null |
  node -e 'const d = JSON.parse(require("fs").readFileSync(0)); process.exit(d.limits.complete && d.limits.memory_bytes.held_by === "cgroup" ? 0 : 1)' ||
  fail "cgroups: --json does not say the cgroup holds the box"
"$bench" --box-memory 12 check "$modules/thrustlamp.gau" >/dev/null 2>"$work/bad.err"
[ $? -eq 2 ] && grep -q "^gaugebench: --box-memory takes a whole number from 64" "$work/bad.err" ||
  { fail "--box-memory 12: not refused in words"; cat "$work/bad.err"; }

# No scratch of any box is left.
ls "$work" | grep -q '^gaugebench-box-' && fail "a box's scratch folder was left behind"
[ $failed -eq 0 ] && echo "bounds: every box held at its limits"
exit $failed
