#!/bin/sh
# The kit's gaugebench: runs the bench installed beside it, with a wine
# prefix of the user's own that it makes on first use.
# GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME choose another prefix;
# by default it lives in ${XDG_CACHE_HOME:-~/.cache}/gaugekit.
set -u
kit=$(cd "$(dirname "$0")/.." && pwd)
programs=$kit/lib/gaugekit
if [ -z "${GAUGEBENCH_WINE_PREFIX:-}" ] || [ -z "${GAUGEBENCH_WINE_HOME:-}" ]; then
  if [ -n "${XDG_CACHE_HOME:-}" ]; then
    cache=$XDG_CACHE_HOME/gaugekit
  elif [ -n "${HOME:-}" ]; then
    cache=$HOME/.cache/gaugekit
  else
    echo "gaugebench: neither HOME nor XDG_CACHE_HOME is set, so it has nowhere to keep its wine prefix; set one, or GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME" >&2
    exit 1
  fi
  export GAUGEBENCH_WINE_PREFIX="${GAUGEBENCH_WINE_PREFIX:-$cache/prefix}"
  export GAUGEBENCH_WINE_HOME="${GAUGEBENCH_WINE_HOME:-$cache/home}"
fi
export GAUGEBENCH_WINE="${GAUGEBENCH_WINE:-$programs/wine-run}"
export GAUGEBENCH_KIT="$kit"

# Help, the version and new start no wine, so they need no prefix.
needs_wine=yes
case "${1:-}" in "" | -h | --help | help | --version | new) needs_wine= ;; esac
for arg in "$@"; do
  case "$arg" in -h | --help) needs_wine= ;; esac
done

prefix=$GAUGEBENCH_WINE_PREFIX home=$GAUGEBENCH_WINE_HOME
if [ -n "$needs_wine" ] && [ ! -f "$prefix/.gaugekit-ready" ]; then
  command -v wineboot >/dev/null 2>&1 || {
    echo "gaugebench: wine is not installed, and the bench runs every module under it; install wine and wine32:i386" >&2
    exit 1
  }
  mkdir -p "$prefix" "$home" || {
    echo "gaugebench: cannot make its wine prefix $prefix; set GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME to folders you may write" >&2
    exit 1
  }
  # One maker at a time: tests run at once may all meet a missing prefix.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.gaugekit-ready" ]; then
    echo "gaugebench: making its wine prefix in $prefix (once)" >&2
    # ALSA's null device: DirectSound works and stays silent.
    echo 'pcm.!default { type null }' >"$home/.asoundrc"
    (
      sh "$programs/wine-prefix" "$prefix" "$home"
      status=$?
      WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1
      exit $status
    ) || {
      echo "gaugebench: wine could not make its prefix in $prefix; check that wine32:i386 is installed, remove that folder and try again" >&2
      exit 1
    }
    touch "$prefix/.gaugekit-ready"
  fi
  exec 9>&-
fi
exec "$programs/gaugebench" "$@"
