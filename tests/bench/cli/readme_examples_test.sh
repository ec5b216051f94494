#!/bin/sh
# The README's block of bench examples does what it says: each line run as
# written, in a folder laid out as the project is (dist/ the built
# modules, gauges/ their scenarios, my.gau a module with a missing
# bitmap, face.png a picture), exits 0 (a check of my.gau that waives
# nothing exits 1, the module failing), and writes what it names.
# usage: readme_examples_test.sh GAUGEBENCH MODULE_DIR FIXTURE_DIR SOURCE_DIR WORK_DIR
set -u
bench=$1 modules=$2 fixtures=$3 source=$4 work=$5
rm -rf "$work" && mkdir -p "$work/dist" "$work/gauges"
. "$(dirname "$0")/../../support/test_helpers.sh"
cp "$modules"/*.gau "$work/dist/"
for g in "$source"/gauges/*/preview.scn; do
  name=$(basename "$(dirname "$g")")
  mkdir -p "$work/gauges/$name" && cp "$g" "$work/gauges/$name/"
done
cp "$fixtures/fault_missing_bitmap.gau" "$work/my.gau"
"$bench" render "$modules/thrustlamp.gau" -o "$work/face.png" >/dev/null 2>&1 || fail "no picture for the art example"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$bench" >"$work/gaugebench" && chmod +x "$work/gaugebench"

# The fenced block that holds the first check example.
awk '/^```sh$/ { n = 0; keep = 0; block = ""; inside = 1; next }
     /^```$/ { if (inside && keep) printf "%s", block; inside = 0; next }
     inside { block = block $0 "\n"; if ($0 ~ /^\.\/gaugebench check dist\/\*\.gau/) keep = 1 }' \
  "$source/README.md" | grep '^\./gaugebench ' >"$work/examples"
[ "$(wc -l <"$work/examples")" -ge 8 ] || { fail "the README's block of examples was not found"; cat "$work/examples"; }
n=0
while IFS= read -r line; do
  n=$((n + 1))
  command=${line%%#*}
  (cd "$work" && eval "$command") >"$work/$n.out" 2>"$work/$n.err"
  code=$?
  want=0
  case $command in *my.gau*) case $command in *--allow*) ;; *) want="0 1" ;; esac ;; esac
  case " $want " in *" $code "*) ;; *) fail "README example '$command' exited $code"; cat "$work/$n.err" ;; esac
  # What it names as written, it wrote.
  set -- $command
  while [ $# -gt 1 ]; do
    case $1 in -o | --junit | --trace | --frames | --repro)
      [ -e "$work/$2" ] || fail "README example '$command' wrote no $2" ;;
    esac
    shift
  done
done <"$work/examples"
[ -d "$work/gauges/mylamp" ] || fail "README example new mylamp wrote no gauges/mylamp"
finish "readme_examples: the README's $n bench examples did what they say"
