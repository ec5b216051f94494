#!/bin/sh
# Copies the tables the bench's own help prints into the docs, between
# their markers: the scenario grammar (`gaugebench run --help`, the table
# the parser uses) into README.md, and the checks (`gaugebench check
# --help`, the check table) into README.md and docs/authoring.md.
# usage: tools/readme-tables.sh [GAUGEBENCH]   (default ./gaugebench)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-"$root/gaugebench"}
grammar=$("$bench" run --help | tr -d '\r' | sed -n '/^Scenario steps/,$p' | sed -n '2,$s/^  //p')
checks=$("$bench" check --help | tr -d '\r' | sed -n '/^Checks:/,$p' | sed -n '2,$s/^  //p')
# fill FILE MARKER TEXT: TEXT, fenced, between "<!-- MARKER -->" and
# "<!-- end of MARKER -->".
fill() {
  awk -v g="$3" -v m="$2" '
    $0 == "<!-- " m " -->" { print; print "```"; print g; print "```"; skip = 1; next }
    $0 == "<!-- end of " m " -->" { skip = 0 }
    !skip { print }' "$1" >"$1.new"
  mv "$1.new" "$1"
}
fill "$root/README.md" "scenario grammar" "$grammar"
fill "$root/README.md" "checks" "$checks"
fill "$root/docs/authoring.md" "checks" "$checks"
