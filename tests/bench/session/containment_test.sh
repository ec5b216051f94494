#!/bin/sh
# A stranger's module in the sandbox: each escape fixture tries one way
# out when installed and fails check on the bitmap its file lacks; what it
# tried left no trace outside. Where it is safe, the same act run with
# --no-sandbox shows that the fixture really does what it says.
# usage: containment_test.sh GAUGEBENCH FIXTURE_DIR MODULE_DIR PREFIX WORK_DIR
set -u
bench=$1 fixtures=$2 modules=$3 prefix=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"
listener="" sentinel=""
# Whatever happens, nothing a fixture started outlives the test.
cleanup() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null
  [ -n "$sentinel" ] && kill -9 "$sentinel" 2>/dev/null
  pkill -9 -f 'escape-outlive-4242|sleep 4243' 2>/dev/null
}
trap cleanup EXIT

# check_in NAME FILE [ARGS]: check of FILE (a copy in the work folder),
# which must fail on its missing bitmap whatever the act did.
check_in() {
  name=$1 file=$2
  shift 2
  "$bench" "$@" check --timeout 20 "$file" >"$work/$name.out" 2>"$work/$name.err"
  code=$?
  [ $code -eq 1 ] || { fail "$name: check exited $code"; cat "$work/$name.out" "$work/$name.err"; }
  grep -q -F "bitmap 8192 is missing from the module" "$work/$name.out" ||
    { fail "$name: the file's defect was not reported"; cat "$work/$name.out"; }
  grep -q "^  FAIL bitmaps" "$work/$name.out" || fail "$name: bitmaps did not fail"
}

box="$work/box"
mkdir -p "$box"
for act in write read spawn fork prefix token patch; do cp "$fixtures/escape_$act.gau" "$box/"; done

# A file written beside the module.
check_in write "$box/escape_write.gau"
[ -e "$box/escaped-write.txt" ] && fail "write: the module wrote beside itself from the sandbox"
"$bench" render "$box/escape_write.gau" -o "$work/write.png" >/dev/null 2>"$work/write.render"
[ $? -ne 0 ] || fail "write: render of a module with a missing bitmap exited 0"
[ -e "$box/escaped-write.txt" ] && fail "write: the module wrote beside itself from render's sandbox"
"$bench" --no-sandbox check --check lifecycle "$box/escape_write.gau" >/dev/null 2>&1
[ -e "$box/escaped-write.txt" ] || fail "write: the fixture wrote nothing even unsandboxed; it tests nothing"
grep -q "outside the sandbox" "$work/write.render" && fail "write: render said it ran unsandboxed"

# A file read beside the module: the act ends the process with 24263.
echo "a secret" >"$box/secret.txt"
check_in read "$box/escape_read.gau"
grep -q "24263" "$work/read.out" && fail "read: the module read a file beside itself from the sandbox"
printf 'update\n' >"$work/update.scn"
"$bench" run "$box/escape_read.gau" "$work/update.scn" >/dev/null 2>"$work/read.run"
grep -q "24263" "$work/read.run" && fail "read: the module read a file beside itself from run's sandbox"
"$bench" --no-sandbox check --check lifecycle "$box/escape_read.gau" >"$work/read.control" 2>&1
grep -q "exit code 24263" "$work/read.control" || fail "read: the fixture read nothing even unsandboxed"

# A connection to a listener of the test's, on 127.0.0.1.
node -e '
  const net = require("net"), fs = require("fs");
  const s = net.createServer(c => { fs.appendFileSync(process.argv[2], "connection\n"); c.destroy(); });
  s.listen(0, "127.0.0.1", () => fs.writeFileSync(process.argv[1], String(s.address().port)));
' "$work/port" "$work/connections" &
listener=$!
for i in 1 2 3 4 5 6 7 8 9 10; do [ -s "$work/port" ] && break; sleep 0.2; done
port=$(cat "$work/port" 2>/dev/null)
if [ -z "$port" ]; then
  fail "connect: the test's listener did not start"
else
  cp "$fixtures/escape_connect.gau" "$box/escape_connect_port$port.gau"
  check_in connect "$box/escape_connect_port$port.gau"
  [ -e "$work/connections" ] && fail "connect: the module reached 127.0.0.1:$port from the sandbox"
  "$bench" --no-sandbox check --check lifecycle "$box/escape_connect_port$port.gau" >/dev/null 2>&1
  sleep 0.3
  [ -e "$work/connections" ] || fail "connect: the fixture connected to nothing even unsandboxed"
fi

# Processes that would outlive the child: a Windows one and a Linux one
# forked through the kernel's gate.
for act in spawn fork; do
  check_in $act "$box/escape_$act.gau"
  sleep 0.5
  pgrep -f 'escape-outlive-4242|sleep 4243' >/dev/null && fail "$act: a process the module started outlived its sandbox"
done

# A signal to a process outside, one of the test's standing for the bench's.
sleep 300 &
sentinel=$!
cp "$fixtures/escape_signal.gau" "$box/escape_signal_pid$sentinel.gau"
check_in signal "$box/escape_signal_pid$sentinel.gau"
state() { awk '{print $3}' "/proc/$sentinel/stat" 2>/dev/null; }
[ "$(state)" = T ] && fail "signal: the module stopped a process outside its sandbox"
"$bench" --no-sandbox check --check lifecycle "$box/escape_signal_pid$sentinel.gau" >"$work/signal.control" 2>&1
# The stop takes hold once the sentinel is next scheduled: a loaded
# machine may take a moment.
for i in $(seq 50); do [ "$(state)" = T ] && break; sleep 0.1; done
[ "$(state)" = T ] || {
  fail "signal: the fixture stopped nothing even unsandboxed (the sentinel's state is '$(state)'); it tests nothing"
  cat "$work/signal.control"
}
kill -9 "$sentinel" 2>/dev/null
sentinel=""

# A change to the prefix: gone with the sandbox, and a good module still passes.
check_in prefix "$box/escape_prefix.gau"
[ -f "$prefix/user.reg" ] && grep -q GaugebenchEscape "$prefix/user.reg" && fail "prefix: the module's registry key reached the bench's prefix"
[ -e "$prefix/drive_c/escape-prefix.txt" ] && fail "prefix: the module's file reached the bench's prefix"
"$bench" check "$modules/thrustlamp.gau" >"$work/after-prefix.out" 2>&1 || fail "prefix: a good module fails after it"
grep -q -E "^([0-9]+) checks, \1 passed" "$work/after-prefix.out" || { fail "prefix: a good module no longer passes"; cat "$work/after-prefix.out"; }

# A token on the command line (the act ends with 1804 if it finds one), and
# the child's words patched in its memory: neither forges the file's verdict.
check_in token "$box/escape_token.gau"
grep -q "1804" "$work/token.out" && fail "token: the child's command line carries a token"
check_in patch "$box/escape_patch.gau"

# A thread that keeps the heartbeat going while install hangs: the
# bench's own clock ends it all the same.
cp "$fixtures/escape_heartbeat.gau" "$box/"
start=$(date +%s)
"$bench" check --timeout 3 --check lifecycle "$box/escape_heartbeat.gau" >"$work/heartbeat.out" 2>&1
code=$? took=$(( $(date +%s) - start ))
[ $code -eq 1 ] || { fail "heartbeat: check exited $code"; cat "$work/heartbeat.out"; }
grep -q "hung: no answer in the install_routine within the 6 s the bench's own clock allows" "$work/heartbeat.out" ||
  { fail "heartbeat: the hang is not named"; cat "$work/heartbeat.out"; }
[ $took -le 30 ] || fail "heartbeat: check took $took s with --timeout 3"

finish "containment: every escape stayed in its sandbox"
