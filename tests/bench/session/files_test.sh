#!/bin/sh
# The files the bench writes land only where the user asked, never through
# a link: outputs, references, diff pictures and repros, with a stranger's
# folder and scenario full of links, and a folder not the user's own.
# usage: files_test.sh GAUGEBENCH MODULE_DIR FIXTURE_DIR WORK_DIR
set -u
bench=$1 modules=$2 fixtures=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"
lamp=$modules/thrustlamp.gau
# The test's own file that every link points at; it must stay as it is.
victim=$work/victim.txt
echo "the test's own file" >"$victim"
victim_unchanged() {
  [ "$(cat "$victim")" = "the test's own file" ] || { fail "$1: the file behind the link was written"; echo "the test's own file" >"$victim"; }
}
# refused NAME WORDS COMMAND...: exit non-zero, one line on stderr with the words.
refused() {
  name=$1 words=$2
  shift 2
  "$bench" "$@" >"$work/out" 2>"$work/err"
  code=$?
  [ $code -ne 0 ] || fail "$name: exit 0"
  [ "$(wc -l <"$work/err")" -eq 1 ] || { fail "$name: not one line on stderr"; cat "$work/err"; }
  grep -q -F -- "$words" "$work/err" || { fail "$name: stderr lacks '$words'"; cat "$work/err"; }
}

"$bench" render "$lamp" -o "$work/lamp.png" 2>"$work/err" || { fail "render: non-zero exit"; cat "$work/err"; }
printf 'update\nframe\n' >"$work/one.scn"

# Every output onto a link is refused in words, dangling or not, and
# nothing is written behind it.
link="is a symbolic link, and the bench writes no file through a link"
mkdir -p "$work/frames"
ln -s "$victim" "$work/frames/001.png"
ln -s "$victim" "$work/out.link"
ln -s "$work/nowhere.png" "$work/dangling.link"
while read -r name target args; do
  eval "set -- $args"
  refused "$name" "'$work/$target' $link" "$@"
  victim_unchanged "$name"
done <<TABLE
render-o      out.link        render "$lamp" -o "$work/out.link"
render-dangle dangling.link   render "$lamp" -o "$work/dangling.link"
sheet-o       out.link        sheet "$lamp" "$work/one.scn" -o "$work/out.link"
art-o         out.link        art "$work/lamp.png" -o "$work/out.link"
run-trace     out.link        run "$lamp" "$work/one.scn" --trace "$work/out.link"
run-frames    frames/001.png  run "$lamp" "$work/one.scn" --frames "$work/frames"
check-junit   out.link        check --check exports "$lamp" --junit "$work/out.link"
TABLE
[ -e "$work/nowhere.png" ] && fail "render through a dangling link made its target"
# A regular file the user names is replaced, its permissions kept.
chmod 640 "$work/lamp.png"
: >"$work/lamp.png"
"$bench" render "$lamp" -o "$work/lamp.png" 2>"$work/err" || { fail "render onto a file: non-zero exit"; cat "$work/err"; }
[ -s "$work/lamp.png" ] && [ "$(stat -c %a "$work/lamp.png")" = 640 ] || fail "render onto a file did not replace it in place"
ls -a "$work" | grep -q '\.part$' && fail "a write left its fresh file behind"

# A scenario's references stay in its folder: '..' and absolute paths are
# refused at parse with their line, links out of it at the run; under
# --update-frames nothing is written outside.
mkdir -p "$work/scn/inner" "$work/elsewhere" "$work/abs"
ln -s ../elsewhere "$work/scn/frames"
ln -s "$victim" "$work/scn/link.png"
cp "$work/lamp.png" "$work/scn/lit.png"
ln -s "$victim" "$work/scn/lit.diff.png"
cp "$work/lamp.png" "$work/scn/kept.png"
ln -s kept.png "$work/scn/inside.png"
while IFS='|' read -r name line words; do
  printf 'set 163 -2500\n%s\n' "$line" >"$work/scn/$name.scn"
  refused "$name" "gaugebench run: $work/scn/$name.scn:2: $words" run "$lamp" "$work/scn/$name.scn" --update-frames
  victim_unchanged "$name"
done <<TABLE
up|expect frame ../x.png|'expect frame' takes a PNG file in the scenario's folder, and '../x.png' leaves it by '..'
deep|expect frame inner/../../x.png|'expect frame' takes a PNG file in the scenario's folder, and 'inner/../../x.png' leaves it by '..'
absolute|expect frame $work/abs/x.png|'expect frame' takes a PNG file in the scenario's folder, not the absolute path '$work/abs/x.png'; name it relative to the scenario
folder|expect frame frames/x.png|'$work/scn/frames/x.png' leads out of the scenario's folder through a link
file|expect frame link.png|'$work/scn/link.png' leads out of the scenario's folder through a link
TABLE
# A link inside the folder is read, but not written through.
printf 'set 163 -2500\nexpect frame inside.png\n' >"$work/scn/inside.scn"
refused inside "gaugebench run: '$work/scn/inside.png' $link" run "$lamp" "$work/scn/inside.scn" --update-frames
cmp -s "$work/lamp.png" "$work/scn/kept.png" && [ -L "$work/scn/inside.png" ] || fail "inside: the reference behind the link was written"
[ -z "$(ls -A "$work/elsewhere")$(ls -A "$work/abs")" ] && [ ! -e "$work/x.png" ] ||
  fail "--update-frames wrote outside the scenario's folder: $(ls "$work" "$work/elsewhere" "$work/abs")"
# A frame unlike its reference fails, and its diff picture is not written
# through a link.
printf 'set 163 -2500\nupdate\nexpect frame lit.png\n' >"$work/scn/diff.scn"
"$bench" run "$lamp" "$work/scn/diff.scn" >"$work/out" 2>"$work/err" && fail "diff: exit 0"
grep -q -F "diff.scn:3: '$work/scn/lit.diff.png' leads out of the scenario's folder through a link" "$work/err" ||
  { fail "diff: the link is not refused in words"; cat "$work/err"; }
victim_unchanged diff

# check's repro by default: never through a link a stranger's folder holds
# where it would go, nor into a folder not the user's own; the user's cache
# takes it, made 0700, and the output names it.
cache=$work/cache
mkdir -p "$work/stranger"
cp "$fixtures/fault_armed_update.gau" "$work/stranger/"
ln -s "$victim" "$work/stranger/fault_armed_update.random.scn"
mkdir -p "$work/open"
cp "$fixtures/fault_armed_update.gau" "$work/open/"
chmod 1777 "$work/open"
cases="stranger open"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$work/others"
  cp "$fixtures/fault_armed_update.gau" "$work/others/"
  chown -R 65534 "$work/others"
  cases="$cases others"
else
  echo "NOTE: not root, so no folder of another user's is tried"
fi
for folder in $cases; do
  XDG_CACHE_HOME=$cache "$bench" check --check random --seed 2 --steps 2000 "$work/$folder/fault_armed_update.gau" \
    >"$work/$folder.out" 2>&1
  victim_unchanged "$folder repro"
  scn=$(sed -n 's/^ *repro: \(.*\) ([0-9]* steps*, .*/\1/p' "$work/$folder.out")
  case $scn in
    "$cache"/gaugebench/repro/*/fault_armed_update.random.scn) ;;
    *) fail "$folder: the repro is not in the cache: '$scn'"; cat "$work/$folder.out" ;;
  esac
  [ -f "$scn" ] && grep -q '^update' "$scn" || fail "$folder: no repro at '$scn'"
  for dir in "$cache/gaugebench" "$cache/gaugebench/repro" "$(dirname "$scn")"; do
    [ "$(stat -c %a "$dir")" = 700 ] || fail "$folder: $dir is not 0700"
  done
done
[ "$(ls -A "$work/stranger")" = "fault_armed_update.gau
fault_armed_update.random.scn" ] && [ -L "$work/stranger/fault_armed_update.random.scn" ] ||
  fail "the stranger's folder was written in: $(ls -la "$work/stranger")"
for folder in others open; do
  [ -d "$work/$folder" ] && [ "$(ls -A "$work/$folder")" != fault_armed_update.gau ] && fail "the $folder folder was written in"
done
# With no cache to be had, a fresh private folder in the temp folder.
mkdir -p "$work/tmp"
XDG_CACHE_HOME=$victim HOME=$victim TMPDIR=$work/tmp "$bench" check --check random --seed 2 --steps 2000 \
  "$work/stranger/fault_armed_update.gau" >"$work/temp.out" 2>&1
scn=$(sed -n 's/^ *repro: \(.*\) ([0-9]* steps*, .*/\1/p' "$work/temp.out")
case $scn in
  "$work"/tmp/gaugebench-repro-??????/fault_armed_update.random.scn)
    [ "$(stat -c %a "$(dirname "$scn")")" = 700 ] || fail "the temp folder's repro folder is not 0700" ;;
  *) fail "with no cache, the repro is not in a private temp folder: '$scn'"; cat "$work/temp.out" ;;
esac
victim_unchanged "temp repro"

[ $failed -eq 0 ] && echo "bench_files: all checks passed"
exit $failed
