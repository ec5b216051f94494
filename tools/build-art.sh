#!/usr/bin/env bash
# Regenerates the committed gauge bitmaps and the switch click sound.
# Needs g++, pkg-config, libfreetype-dev and fonts-dejavu-core.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fonts=/usr/share/fonts/truetype/dejavu

die() { echo "build-art: $*" >&2; exit 1; }

command -v g++ >/dev/null || die "g++ not found"
pkg-config --exists freetype2 2>/dev/null ||
    die "FreeType not found (pkg-config freetype2): install libfreetype-dev and fonts-dejavu-core"
for f in DejaVuSans-Bold.ttf DejaVuSansCondensed-Bold.ttf; do
    [[ -f $fonts/$f ]] || die "missing $fonts/$f: install libfreetype-dev and fonts-dejavu-core"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

g++ -std=c++17 -O2 -Wall -Wextra -o "$tmp/artgen" "$root"/tools/artgen/*.cpp \
    $(pkg-config --cflags --libs freetype2)
g++ -std=c++17 -O2 -Wall -Wextra -o "$tmp/clickgen" "$root"/tools/clickgen/clickgen.cpp

for g in thrustlamp hatchlamp flipswitch frostpane; do
    mkdir -p "$root/gauges/$g/res"
done
"$tmp/artgen" "$root/gauges" "$fonts"
"$tmp/clickgen" "$root/gauges/flipswitch/res/click.wav"
echo "build-art: done"
