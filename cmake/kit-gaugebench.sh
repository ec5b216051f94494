#!/bin/sh
# The kit's gaugebench: runs the bench installed beside it, with a wine
# prefix of the user's own that it makes on first use.
# GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME choose another prefix;
# by default it lives in ${XDG_CACHE_HOME:-~/.cache}/gaugekit, made 0700.
# What it writes there it writes through no link.
set -u
# Through a link too: the kit is the folder above the script itself.
kit=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
programs=$kit/lib/gaugekit
own_cache=
if [ -z "${GAUGEBENCH_WINE_PREFIX:-}" ] || [ -z "${GAUGEBENCH_WINE_HOME:-}" ]; then
  if [ -n "${XDG_CACHE_HOME:-}" ]; then
    cache=$XDG_CACHE_HOME/gaugekit
  elif [ -n "${HOME:-}" ]; then
    cache=$HOME/.cache/gaugekit
  else
    echo "gaugebench: neither HOME nor XDG_CACHE_HOME is set, so it has nowhere to keep its wine prefix; set one, or GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME" >&2
    exit 1
  fi
  own_cache=$cache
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
# no_link PATH...: stops, in words, at the first that is a symbolic link.
no_link() {
  for path in "$@"; do
    [ -L "$path" ] || continue
    echo "gaugebench: $path is a symbolic link, and the kit writes its wine prefix through no link; remove it, or set GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME to folders of your own" >&2
    exit 1
  done
}
# put FILE TEXT: TEXT into a fresh file beside FILE (mktemp: O_EXCL),
# renamed over it, which replaces a link rather than following it.
put() {
  no_link "$1"
  fresh=
  fresh=$(mktemp "$1.XXXXXX") && printf '%s\n' "$2" >"$fresh" && mv -f -T "$fresh" "$1" || {
    [ -n "$fresh" ] && rm -f "$fresh"
    echo "gaugebench: cannot write $1; set GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME to folders you may write" >&2
    exit 1
  }
}
if [ -n "$needs_wine" ] && [ ! -f "$prefix/.gaugekit-ready" ]; then
  command -v wineboot >/dev/null 2>&1 || {
    echo "gaugebench: wine is not installed, and the bench runs every module under it; install wine and wine32:i386" >&2
    exit 1
  }
  no_link ${own_cache:+"$own_cache"} "$prefix" "$home" "$prefix.lock" "$home/.asoundrc" "$prefix/.gaugekit-ready"
  (umask 077 && mkdir -p "$prefix" "$home") || {
    echo "gaugebench: cannot make its wine prefix $prefix; set GAUGEBENCH_WINE_PREFIX and GAUGEBENCH_WINE_HOME to folders you may write" >&2
    exit 1
  }
  [ -z "$own_cache" ] || chmod 700 "$own_cache"
  # One maker at a time: tests run at once may all meet a missing prefix.
  exec 9>>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.gaugekit-ready" ]; then
    echo "gaugebench: making its wine prefix in $prefix (once)" >&2
    # ALSA's null device: DirectSound works and stays silent.
    put "$home/.asoundrc" 'pcm.!default { type null }'
    (
      sh "$programs/wine-prefix" "$prefix" "$home"
      status=$?
      WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1
      exit $status
    ) || {
      echo "gaugebench: wine could not make its prefix in $prefix; check that wine32:i386 is installed, remove that folder and try again" >&2
      exit 1
    }
    put "$prefix/.gaugekit-ready" ready
  fi
  exec 9>&-
fi
exec "$programs/gaugebench" "$@"
