#!/bin/sh
# Runs a command with one wine server up for the whole run, so each wine
# process starts in milliseconds, in the build's prefix (wine-prefix.sh).
# usage: wine-session.sh BUILD_DIR COMMAND...
set -u
build=$1
shift
export WINEPREFIX="$(cd "$build" && pwd)/wine/prefix"
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
sh "$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX" "$(cd "$build" && pwd)/wine/home"
"$@"
status=$?
wineserver -k </dev/null >/dev/null 2>&1
exit $status
