#!/bin/sh
# No byte of a module's words or of a file's name reaches the terminal raw:
# a module file named with control bytes and a forged "  PASS bitmaps"
# line, and a module (escape_words) whose name, cause and step words carry
# them, through check, render and run. Their words are shown as escapes.
# usage: terminal_text_test.sh GAUGEBENCH FIXTURE_DIR GAUGE_DIR WORK_DIR
set -u
bench=$1 fixtures=$2 modules=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/../../support/test_helpers.sh"
esc=$(printf '\033') bel=$(printf '\007') cr=$(printf '\r')
# A file's raw bytes that could steer a terminal, or a line no check gave.
steered() {
  LC_ALL=C grep -q -e "$esc" -e "$bel" -e "$cr" -e "$(printf '\233')" "$1" && { fail "$2: a raw control byte"; od -c "$1" | head -20; }
  grep -q -x '  PASS bitmaps' "$1" && { fail "$2: a forged '  PASS bitmaps' line"; cat "$1"; }
}
said() { grep -q -F -e "$1" "$2" || { fail "$3: lacks '$1'"; cat "$2"; }; }

# ESC ] 52 sets the clipboard; then a new line that looks like a pass, a
# title, and an 8-bit CSI that is no UTF-8.
# Copies in the work folder, where the random check's repros go too.
words="$work/escape_words.gau"
hostile="$work/m$(printf '\033]52;c;cGFzcw==\007\r\n  PASS bitmaps\n\033]0;owned\007\233')2J.gau"
cp "$fixtures/escape_words.gau" "$words"
cp "$words" "$hostile"

# escape_words fails bitmaps (its 8192 is missing), so no "  PASS bitmaps"
# line is the check's own.
for module in "$words" "$hostile"; do
  name=$([ "$module" = "$hostile" ] && echo "named" || echo "words")
  "$bench" check --timeout 10 "$module" >"$work/$name.out" 2>"$work/$name.err"
  code=$?
  [ $code -eq 1 ] || fail "$name: check exited $code"
  steered "$work/$name.out" "$name: check's stdout"
  steered "$work/$name.err" "$name: check's stderr"
  grep -q -x '  FAIL bitmaps' "$work/$name.out" || { fail "$name: bitmaps did not fail"; cat "$work/$name.out"; }
  grep -q -E '^[0-9]+ checks, [0-9]+ passed, [0-9]+ failed' "$work/$name.out" || fail "$name: no summary"
  said 'escape\x1b]52;c;cGFzcw==\x07\x0a  PASS bitmaps' "$work/$name.out" "$name: the gauge name"
done
# The child's own words, the cause and the step (wine need not load the
# module by its hostile name), shown as escapes.
said 'crashed\x1b]52;c;cGFzcw==\x07\x1b]0;owned\x07\x0d\x0a  PASS bitmaps\x0a\x9b2J\xc2\x9b2J (at step\x0d\x0a  PASS bitmaps)' \
  "$work/words.out" "the cause"
# The file's name is its one line, escaped.
said "m\\x1b]52;c;cGFzcw==\\x07\\x0d\\x0a  PASS bitmaps\\x0a\\x1b]0;owned\\x07\\x9b2J.gau" "$work/named.out" "the module's name"
[ "$(head -n 1 "$work/named.out")" = "$work/m\\x1b]52;c;cGFzcw==\\x07\\x0d\\x0a  PASS bitmaps\\x0a\\x1b]0;owned\\x07\\x9b2J.gau" ] ||
  { fail "the module's line is not its escaped name"; head -n 2 "$work/named.out"; }

# The random check's repro beside the module keeps the words in comments.
steered "$work/escape_words.random.scn" "the repro"
said '#   crashed\x1b]52;c;' "$work/escape_words.random.scn" "the repro"

# render says the cause, or why the file did not load, on stderr.
for name in words named; do
  module=$([ $name = named ] && echo "$hostile" || echo "$words")
  "$bench" render --timeout 10 "$module" -o "$work/out.png" >/dev/null 2>"$work/render.$name" &&
    fail "$name: render exited 0"
  steered "$work/render.$name" "$name: render's stderr"
done
said "escape_words.gau': crashed\\x1b]52;c;cGFzcw==\\x07" "$work/render.words" "render"

# run names a scenario whose path holds control bytes, escaped.
scenario="$work/s$(printf '\033[2J\r\n  PASS bitmaps')x.scn"
printf 'update\n' >"$scenario"
"$bench" run "$modules/thrustlamp.gau" "$scenario" >"$work/run.out" 2>"$work/run.err" ||
  { fail "run exited non-zero"; cat "$work/run.err"; }
steered "$work/run.out" "run's stdout"
said 's\x1b[2J\x0d\x0a  PASS bitmapsx.scn: 1 steps, every expectation held' "$work/run.out" "run"

# A Greek path stays readable.
greek="$work/$(printf '\316\265\316\273\316\255\316\275\316\267').gau"
cp "$words" "$greek"
"$bench" check --check bitmaps "$greek" >"$work/greek.out" 2>&1
[ "$(head -n 1 "$work/greek.out")" = "$greek" ] || { fail "a Greek path is not shown as it is"; head -n 1 "$work/greek.out"; }

[ $failed -eq 0 ] && echo "terminal text: all passed"
exit $failed
