#!/bin/sh
# Puts cpp-httplib's single header into DEST/httplib.h, taken from Debian's
# source package of the pinned upstream version: the upstream tarball is
# checked against its known digest, then Debian's own patches (security
# fixes) are applied as the package applies them. Needs the deb-src entry
# that tools/install-deps.sh writes.
# usage: fetch-httplib.sh DEST
set -eu
upstream=0.11.4
orig=cpp-httplib_${upstream}+ds.orig.tar.xz
digest=8b1a5df569003b6a4f24c68489bbda5c64aec94697bdc9ebba5d79408b2ae7eb
dest=$1

# The download and its record lie beside DEST: a file named "version" on
# the include path would stand in for the standard header <version>.
work=$dest.source
[ -f "$dest/httplib.h" ] && [ "$(cat "$work/pinned" 2>/dev/null)" = "$upstream" ] && exit 0
mkdir -p "$dest" "$work"
cd "$work"
if [ ! -f "$orig" ]; then
  # The newest Debian revision of the pinned upstream version.
  version=$(apt-cache showsrc cpp-httplib 2>/dev/null | sed -n "s/^Version: \(${upstream}+ds-.*\)/\1/p" | sort -V | tail -n 1)
  if [ -z "$version" ]; then
    echo "fetch-httplib: Debian offers no source of cpp-httplib $upstream; run tools/install-deps.sh (it adds the deb-src entry) or apt-get update" >&2
    exit 1
  fi
  apt-get source --download-only "cpp-httplib=$version" >/dev/null 2>&1 || {
    echo "fetch-httplib: apt-get source --download-only cpp-httplib=$version failed" >&2
    exit 1
  }
fi
if [ "$(sha256sum "$orig" | cut -d' ' -f1)" != "$digest" ]; then
  echo "fetch-httplib: $orig does not match the pinned digest; remove $work and check the source package" >&2
  exit 1
fi
rm -rf tree && mkdir tree
tar -xJf "$orig" -C tree --strip-components=1
tar -xJf cpp-httplib_${upstream}+ds-*.debian.tar.xz -C tree
if [ -f tree/debian/patches/series ]; then
  grep -v '^#' tree/debian/patches/series | while read -r p; do
    [ -n "$p" ] && patch -s -p1 -d tree <"tree/debian/patches/$p"
  done
fi
mv tree/httplib.h "$dest/httplib.h"
rm -rf tree
echo "$upstream" >"$work/pinned"
