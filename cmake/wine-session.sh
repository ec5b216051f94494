#!/bin/sh
# Runs a command with one wine server up for the whole run, so each wine
# process starts in milliseconds, in the build's prefix (wine-prefix.sh).
# usage: wine-session.sh BUILD_DIR COMMAND...
set -u
build=$1
shift
# Without it the prefix would be made at /wine/prefix.
[ -d "$build" ] || { echo "wine-session.sh: there is no build folder '$build'; run make first" >&2; exit 1; }
export WINEPREFIX="$(cd "$build" && pwd)/wine/prefix"
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# What the session's programs put in a temporary folder stays in the build
# tree, so a run leaves nothing in the system's: wine alone leaves a
# folder there for each prefix its server ran in. The caller's stays named
# for what needs a short path there (a browser's socket, tests/view).
export GAUGE_CALLER_TMPDIR="${GAUGE_CALLER_TMPDIR:-${TMPDIR:-/tmp}}"
export TMPDIR="$(cd "$build" && pwd)/wine/tmp"
mkdir -p "$TMPDIR"
wineserver -p3 </dev/null >/dev/null 2>&1
sh "$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX" "$(cd "$build" && pwd)/wine/home"
# The server is held up by a wine process of the session's own, waiting
# for a line on a pipe, rather than made to stay and then killed: killing
# it would end every program in the prefix, also those started outside
# the session (a view with --no-sandbox). Once the pipe closes the server
# lingers and goes with its last program.
fifo="$WINEPREFIX/../session-$$.fifo"
rm -f "$fifo"
mkfifo "$fifo" || exit 1
wine find "x" <"$fifo" >/dev/null 2>&1 &
holder=$!
exec 8>"$fifo"
rm -f "$fifo"
"$@" 8>&-
status=$?
exec 8>&-
wait $holder
exit $status
