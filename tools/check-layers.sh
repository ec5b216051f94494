#!/bin/sh
# Holds the bench's folders to their layers: every #include "..." of a
# file under bench/, host/ or modfile/ that reaches another folder must be
# an edge that tools/layers.txt allows. Prints each one that is not, with
# its file and line, and exits 1; exits 0 when all are allowed.
# usage: tools/check-layers.sh [SOURCE_ROOT]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
allowed="$root/tools/layers.txt"
[ -r "$allowed" ] || { echo "check-layers: cannot read $allowed" >&2; exit 2; }
find bench host modfile -name '*.cpp' -o -name '*.h' | sort | while read -r file; do
  grep -n '^#include "' "$file" | sed 's/^\([0-9]*\):#include "\([^"]*\)".*/\1 \2/' | while read -r line header; do
    echo "$file $line $header"
  done
done | awk -v allowed="$allowed" '
  BEGIN {
    while ((getline l < allowed) > 0) {
      if (l ~ /^#/ || l !~ /->/) continue
      split(l, p, / *-> */); gsub(/ /, "", p[1]); gsub(/ /, "", p[2]); ok[p[1] " " p[2]] = 1
    }
  }
  # The folder a path names: bench/<part> for the bench, else its first part.
  function folder(path,   n, parts) {
    n = split(path, parts, "/")
    return parts[1] == "bench" ? "bench/" parts[2] : parts[1]
  }
  {
    file = $1; line = $2; header = $3
    from = folder(file)
    n = split(header, h, "/")
    if (n == 1) next                       # beside it, in its own folder
    if (h[1] == "host" || h[1] == "modfile") to = h[1]
    else if (h[1] == "gtest" || h[1] == "nlohmann") next
    else to = "bench/" h[1]
    if (from == to || ok[from " " to]) next
    printf "%s:%s: %s includes \"%s\": %s may not reach %s (tools/layers.txt)\n", file, line, from, header, from, to
    bad = 1
  }
  END { exit bad }'
