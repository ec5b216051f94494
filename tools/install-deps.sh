#!/bin/sh
# Installs what the build and the tests need on Debian 12, as root or
# through sudo. Does nothing when everything is there already.
set -eu

packages="g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 cmake ninja-build
googletest libstb-dev fonts-dejavu-core libfreetype-dev pkg-config clang-14 libclang-rt-14-dev lld-14
nlohmann-json3-dev chromium xz-utils patch bubblewrap procps libxml2-utils"
# Node may come from elsewhere than Debian, with npm inside it.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages="$packages nodejs npm"
here=$(cd "$(dirname "$0")" && pwd)
# The source package of cpp-httplib (tools/fetch-httplib.sh) comes from
# Debian's deb-src entry, in a sources file of our own.
sources=/etc/apt/sources.list.d/gauges-src.sources

# The browser test's driver and the page's linter, from the lock file; it
# downloads no browser.
npm_ci() {
  [ -d "$here/../tests/view/node_modules/puppeteer-core" ] && [ -d "$here/../tests/view/node_modules/eslint-plugin-import" ] &&
    return 0
  echo "install-deps: npm ci in tests/view"
  cd "$here/../tests/view" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
}

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && [ -f "$sources" ] && npm_ci && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root="sudo"
else
  echo "install-deps: these Debian packages are missing:$missing" >&2
  echo "install-deps: run 'make' as root or with password-less sudo, or install them yourself" >&2
  exit 1
fi

if [ ! -f "$sources" ]; then
  echo "install-deps: adding Debian's deb-src entry in $sources"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $as_root tee "$sources" >/dev/null
fi
case " $missing " in
  *":i386"*) $as_root dpkg --add-architecture i386 ;;
esac
$as_root apt-get update -q
if [ -n "$missing" ]; then
  echo "install-deps: installing$missing"
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q $missing
fi
npm_ci
