#!/bin/sh
# A box starts only what its child needs: while a module hangs in its
# update, the processes under the bench are the box, wine's server and the
# child, and none of the services wine boots for a new server.
# usage: box_services_test.sh GAUGEBENCH FIXTURE_DIR WORK_DIR
set -u
bench=$1 fixtures=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
export TMPDIR="$work"
. "$(dirname "$0")/../../support/test_helpers.sh"
# Every process under $1, one command line a line: from one snapshot of
# the process table, so that a loaded machine's many processes cost one
# pass, not a walk of each one's parents.
under() {
  ps -e -o pid= -o ppid= -o args= | awk -v top="$1" '
    { parent[$1] = $2; line = $0; sub(/^ *[0-9]+ +[0-9]+ /, "", line); args[$1] = line }
    END { for (p in parent) for (q = parent[p]; q > 1; q = parent[q]) if (q == top) { print args[p]; break } }'
}
"$bench" check --check lifecycle --timeout 10 "$fixtures/hostile_hang_in_update.gau" >"$work/check.out" 2>&1 &
bench_pid=$!
# Until the child runs the module (it hangs there), or about 60 s.
i=0
while [ $i -lt 120 ] && kill -0 $bench_pid 2>/dev/null; do
  under $bench_pid >"$work/processes.txt"
  grep -q 'gaugebench-child.exe' "$work/processes.txt" && break
  sleep 0.5
  i=$((i + 1))
done
sleep 1
under $bench_pid >"$work/processes.txt"
kill -TERM $bench_pid 2>/dev/null
wait $bench_pid 2>/dev/null
grep -q 'gaugebench-child.exe' "$work/processes.txt" || { fail "the child never ran"; cat "$work/processes.txt" "$work/check.out"; }
for service in wineboot.exe services.exe winedevice.exe plugplay.exe svchost.exe explorer.exe rpcss.exe; do
  grep -q -i "$service" "$work/processes.txt" && fail "a box started $service"
done
[ $failed -eq 0 ] || cat "$work/processes.txt"
[ $failed -eq 0 ] && echo "box services: the box ran its child and no service of wine's"
exit $failed
