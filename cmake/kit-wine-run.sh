#!/bin/sh
# Starts a Windows program of the kit's bench under wine: in the sandbox
# with the prefix the bench set there, outside it with the one the kit's
# gaugebench chose.
export WINEPREFIX="${GAUGEBENCH_WINE_PREFIX:-${WINEPREFIX:-}}"
export HOME="${GAUGEBENCH_WINE_HOME:-$HOME}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
exec wine "$@"
