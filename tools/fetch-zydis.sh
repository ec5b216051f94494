#!/bin/sh
# Puts the Zydis disassembler's sources into DEST/zydis and the Zycore
# headers it builds against into DEST/zycore, from Debian's packages of the
# pinned versions, each checked against its known digest. Zydis comes from
# its source package (Debian's patches touch only its README). Zycore's
# source files are missing from the archive (its .dsc is there, its
# tarballs answer 404), so its headers, the one part of it that Zydis's
# decoder needs, come from Debian's libzycore-dev of the same version;
# they are the upstream headers as released. Needs the deb-src entry that
# tools/install-deps.sh writes.
# usage: fetch-zydis.sh DEST
set -eu
zydis=4.0.0
zydis_orig=zydis_${zydis}.orig.tar.gz
zydis_digest=e990107f80c62afc1deb51de230023a1098db801b8ea6bf483e296d45459e234
zycore=1.4.1-1
zycore_deb=libzycore-dev_${zycore}_amd64.deb
zycore_digest=20daa9552e632c9a08443690c6933c34f2f63a8d2eb60125688823a20f7322c3
dest=$1

pinned="$zydis $zycore"
work=$dest.source
[ -f "$dest/zydis/include/Zydis/Zydis.h" ] && [ -f "$dest/zycore/Zycore/Zycore.h" ] &&
  [ "$(cat "$work/pinned" 2>/dev/null)" = "$pinned" ] && exit 0
mkdir -p "$dest" "$work"
cd "$work"
fail() {
  echo "fetch-zydis: $1" >&2
  exit 1
}
if [ ! -f "$zydis_orig" ]; then
  version=$(apt-cache showsrc zydis 2>/dev/null | sed -n "s/^Version: \(${zydis}-.*\)/\1/p" | sort -V | tail -n 1)
  [ -n "$version" ] || fail "Debian offers no source of zydis $zydis; run tools/install-deps.sh (it adds the deb-src entry) or apt-get update"
  apt-get source --download-only "zydis=$version" >/dev/null 2>&1 || fail "apt-get source --download-only zydis=$version failed"
fi
if [ ! -f "$zycore_deb" ]; then
  apt-get download "libzycore-dev=$zycore" >/dev/null 2>&1 || fail "apt-get download libzycore-dev=$zycore failed; run apt-get update"
fi
[ "$(sha256sum "$zydis_orig" | cut -d' ' -f1)" = "$zydis_digest" ] ||
  fail "$zydis_orig does not match the pinned digest; remove $work and check the source package"
[ "$(sha256sum "$zycore_deb" | cut -d' ' -f1)" = "$zycore_digest" ] ||
  fail "$zycore_deb does not match the pinned digest; remove $work and check the package"
rm -rf "$dest/zydis" "$dest/zycore" tree && mkdir -p tree "$dest/zydis"
tar -xzf "$zydis_orig" -C "$dest/zydis" --strip-components=1
dpkg-deb -x "$zycore_deb" tree
mv tree/usr/include "$dest/zycore"
rm -rf tree
echo "$pinned" >"$work/pinned"
