#!/bin/sh
# Runs a command with one wine server up for the whole run, so each wine
# process starts in milliseconds. The prefix is booted first with every
# stream closed: wine's own services inherit open streams and would keep
# the caller (make, ctest) waiting for them.
# usage: wine-session.sh BUILD_DIR COMMAND...
set -u
build=$1
shift
export WINEPREFIX="$(cd "$build" && pwd)/wine/prefix"
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
HOME="$(cd "$build" && pwd)/wine/home" wineboot -i </dev/null >/dev/null 2>&1
# Wine tries PulseAudio before ALSA; pin ALSA, so that the HOME's
# .asoundrc decides what DirectSound finds.
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f </dev/null >/dev/null 2>&1
# No automatic debugger: a crashed program ends, and nothing is left
# holding the caller's output.
wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f </dev/null >/dev/null 2>&1
"$@"
status=$?
wineserver -k </dev/null >/dev/null 2>&1
exit $status
