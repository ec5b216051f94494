# The shell tests' one verdict: a test sources this at its top, calls fail
# for each assertion that does not hold and ends with finish (or with
# `exit $failed`), so that every one fails and reports alike.
failed=0

# fail WORDS: says what did not hold; the test goes on and exits 1.
fail() {
  echo "FAIL: $*"
  failed=1
}

# finish WORDS: says WORDS when nothing failed, and exits with the verdict.
finish() {
  [ $failed -eq 0 ] && echo "$*"
  exit $failed
}
