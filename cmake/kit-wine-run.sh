#!/bin/sh
# Starts a Windows program of the kit's bench under wine: in the sandbox
# with the prefix the bench set there, outside it with the one the kit's
# gaugebench chose.
export WINEPREFIX="${GAUGEBENCH_WINE_PREFIX:-${WINEPREFIX:-}}"
export HOME="${GAUGEBENCH_WINE_HOME:-$HOME}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
# A box's wineserver is new, and wine would boot the prefix's services for
# it (wineboot, services.exe, winedevice.exe, plugplay.exe, svchost.exe)
# at every child's start: most of a box's cost. The prefix was booted once
# when it was made, and a child needs none of them.
[ -n "${GAUGEBENCH_IN_SANDBOX:-}" ] && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;wineboot.exe=d"
exec wine "$@"
