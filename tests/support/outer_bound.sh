#!/bin/sh
# Runs a command in a cgroup of its own with memory and process limits, so
# that an attack the bench fails to hold fails its test instead of taking
# the machine. Where no cgroup can be made here it exits 77 (skipped).
# With OUTER_BOUND_CPU=FILE set, the CPU time the whole command took, in
# milliseconds, goes to FILE.
# usage: outer_bound.sh MEMORY_MIB PROCESSES COMMAND [ARGS]
set -u
memory=$1 processes=$2
shift 2
name="gaugebench-test-$$"
# This process's folder in the hierarchy of controller $1 ("" for v2).
own() {
  path=$(awk -F: -v c="$1" '{ n = split($2, a, ","); for (i = 1; i <= n; i++) if (a[i] == c) print $3; if (c == "" && $2 == "") print $3 }' /proc/self/cgroup | head -n 1)
  point=$(awk -v c="$1" '{ for (i = 1; i <= NF; i++) if ($i == "-") break;
    if (c == "" && $(i+1) == "cgroup2") print $5;
    if (c != "" && $(i+1) == "cgroup" && index("," $(i+3) ",", "," c ",")) print $5 }' /proc/self/mountinfo | head -n 1)
  [ -n "$point" ] && [ -n "$path" ] && echo "$point${path%/}"
}
dirs=""
v1=$(own memory) pids=$(own pids) acct=$(own cpuacct)
if [ -n "$v1" ] && [ -w "$v1" ] && [ -n "$pids" ] && [ -w "$pids" ]; then
  mkdir "$v1/$name" "$pids/$name" || exit 77
  dirs="$v1/$name $pids/$name"
  echo $((memory << 20)) >"$v1/$name/memory.limit_in_bytes"
  echo "$processes" >"$pids/$name/pids.max"
  if [ -n "$acct" ] && [ -w "$acct" ] && mkdir "$acct/$name"; then dirs="$dirs $acct/$name"; fi
else
  v2=$(own "")
  [ -n "$v2" ] && [ -w "$v2" ] && grep -qw memory "$v2/cgroup.subtree_control" 2>/dev/null &&
    grep -qw pids "$v2/cgroup.subtree_control" || { echo "outer_bound: no cgroup can be made here; skipped"; exit 77; }
  mkdir "$v2/$name" || exit 77
  dirs="$v2/$name"
  echo $((memory << 20)) >"$v2/$name/memory.max"
  echo "$processes" >"$v2/$name/pids.max"
fi
sh -c 'for d in '"$dirs"'; do echo $$ >"$d/cgroup.procs"; done; exec "$@"' outer_bound "$@"
code=$?
if [ -n "${OUTER_BOUND_CPU:-}" ]; then
  for d in $dirs; do
    [ -f "$d/cpuacct.usage" ] && echo $(( $(cat "$d/cpuacct.usage") / 1000000 )) >"$OUTER_BOUND_CPU"
    [ -f "$d/cpu.stat" ] && awk '$1 == "usage_usec" { print int($2 / 1000) }' "$d/cpu.stat" >"$OUTER_BOUND_CPU"
  done
fi
# Nothing the command started outlives it.
for d in $dirs; do
  for p in $(cat "$d/cgroup.procs" 2>/dev/null); do kill -9 "$p" 2>/dev/null; done
done
for d in $dirs; do
  for i in 1 2 3 4 5 6 7 8 9 10; do rmdir "$d" 2>/dev/null && break; sleep 0.1; done
done
exit $code
