#!/bin/sh
# Copies the tables the bench's own help prints into the docs, between
# their markers: the scenario grammar (`gaugebench run --help`, the table
# the parser uses) into README.md, the checks (`gaugebench check --help`,
# the check table) into README.md and docs/authoring.md, the exit codes
# (`gaugebench --help`) into README.md, and every
# finding's ID, with what it means and how to fix it (`gaugebench check
# --explain all`, the catalogue of findings), into docs/authoring.md.
# usage: tools/readme-tables.sh [GAUGEBENCH]   (default ./gaugebench)
#        tools/readme-tables.sh --section NAME [GAUGEBENCH]   prints one
#        section as the docs hold it: grammar, checks, exit-codes or findings
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
section=
if [ "${1:-}" = --section ]; then
  section=$2
  shift 2
fi
bench=${1:-"$root/gaugebench"}
# The block of a help text from its heading to the first blank line,
# without the heading, each line's indent of two taken off.
block() { tr -d '\r' | sed -n "/^$1/,/^\$/p" | sed -n '2,$s/^  //p'; }
grammar() { "$bench" run --help | block 'Scenario steps'; }
checks() { "$bench" check --help | block 'Checks:'; }
exit_codes() { "$bench" --help | block 'Exit codes'; }
# One heading a finding, its anchor the ID: "GB012  name  (check)", the
# summary, a blank line and the paragraph become a level-4 section.
findings() {
  "$bench" check --explain all | tr -d '\r' | awk '
    /^GB[0-9][0-9][0-9]  / { id = $1; name = $2; check = substr($0, index($0, "(") + 1); sub(/\)$/, "", check); line = 1; next }
    line == 1 { print "#### <a id=\"" id "\"></a>" id " " name; print ""; print "*" check "*: " $0 "."; line = 2; next }
    line == 2 { line = 3; next }
    line == 3 { print ""; print $0; print ""; line = 0 }' | sed '$d'
}
case "$section" in
  "") ;;
  grammar) grammar; exit 0 ;;
  checks) checks; exit 0 ;;
  exit-codes) exit_codes; exit 0 ;;
  findings) findings; exit 0 ;;
  *) echo "readme-tables.sh: no section '$section'; there are grammar, checks, exit-codes and findings" >&2; exit 2 ;;
esac
# fill FILE MARKER TEXT [plain]: TEXT, fenced unless plain, between
# "<!-- MARKER -->" and "<!-- end of MARKER -->".
fill() {
  awk -v g="$3" -v m="$2" -v plain="${4:-}" '
    $0 == "<!-- " m " -->" { print; if (plain) print g; else { print "```"; print g; print "```" } skip = 1; next }
    $0 == "<!-- end of " m " -->" { skip = 0 }
    !skip { print }' "$1" >"$1.new"
  mv "$1.new" "$1"
}
fill "$root/README.md" "scenario grammar" "$(grammar)"
fill "$root/README.md" "checks" "$(checks)"
fill "$root/README.md" "exit codes" "$(exit_codes)"
fill "$root/docs/authoring.md" "checks" "$(checks)"
fill "$root/docs/authoring.md" "findings" "$(findings)" plain
