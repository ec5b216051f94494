#!/bin/sh
# Installs what the build and the tests need on Debian 12, as root or
# through sudo. Does nothing when everything is there already.
set -eu

packages="g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 cmake ninja-build
googletest libstb-dev fonts-dejavu-core libfreetype-dev pkg-config clang-14 libclang-rt-14-dev"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root="sudo"
else
  echo "install-deps: these Debian packages are missing:$missing" >&2
  echo "install-deps: run 'make' as root or with password-less sudo, or install them yourself" >&2
  exit 1
fi

echo "install-deps: installing$missing"
case " $missing " in
  *":i386"*) $as_root dpkg --add-architecture i386 ;;
esac
$as_root apt-get update -q
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q $missing
