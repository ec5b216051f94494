#!/bin/sh
# Copies the scenario grammar from `gaugebench run --help` (the table the
# parser uses) into README.md, between its grammar markers.
# usage: tools/readme-grammar.sh [GAUGEBENCH]   (default ./gaugebench)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-"$root/gaugebench"}
grammar=$("$bench" run --help | tr -d '\r' | sed -n '/^Scenario steps/,$p' | sed -n '2,$s/^  //p')
awk -v g="$grammar" '
  /^<!-- scenario grammar -->$/ { print; print "```"; print g; print "```"; skip = 1; next }
  /^<!-- end of scenario grammar -->$/ { skip = 0 }
  !skip { print }' "$root/README.md" >"$root/README.md.new"
mv "$root/README.md.new" "$root/README.md"
