#!/bin/sh
# The compat check: each fixture fails for its one reason, in words that
# name it; the shipped modules pass, flipswitch with a warning for its
# static import of dsound.dll.
# usage: compat_test.sh WINE_RUN GAUGEBENCH MODULE_DIR FIXTURE_DIR
set -u
run=$1 bench=$2 modules=$3 fixtures=$4
. "$(dirname "$0")/../../support/test_helpers.sh"

# FILE VERDICT EXIT TEXT: the check's verdict, the command's exit code and
# a text its findings must hold ("" for none).
expect() {
  out=$("$run" "$bench" check "$1" --check compat 2>&1; echo "exit $?")
  out=$(echo "$out" | tr -d '\r')
  if ! echo "$out" | grep -q "^  $2 compat$"; then
    fail "$(basename "$1"): expected $2 compat:"
    echo "$out"
  elif ! echo "$out" | grep -q "^exit $3$"; then
    fail "$(basename "$1"): expected exit $3:"
    echo "$out"
  elif [ -n "$4" ] && ! echo "$out" | grep -qF -- "$4"; then
    fail "$(basename "$1"): the findings do not say \"$4\":"
    echo "$out"
  else
    echo "ok: $(basename "$1"): $2${4:+: $4}"
  fi
}

expect "$fixtures/compat_p6.gau" FAIL 1 "beyond the Pentium's (i586 with x87), which fault there: cmovnle (CMOV) at 0x"
expect "$fixtures/compat_tls.gau" FAIL 1 "it has 1 TLS callback"
expect "$fixtures/compat_subsystem_6.gau" FAIL 1 "asks for subsystem version 6.0, and Windows 95 and NT 4 load nothing above 4.0"
expect "$fixtures/compat_subsystem_6.gau" FAIL 1 "asks for OS version 6.0"
expect "$fixtures/compat_new_import.gau" FAIL 1 \
  "it imports GetTickCount64 from KERNEL32.dll, which is not among the functions that exist since Windows 95 and NT 4"
expect "$fixtures/fault_none.gau" PASS 0 ""
for m in "$modules"/*.gau; do
  case $(basename "$m") in
    flipswitch.gau) expect "$m" WARN 0 "warning GB096: it imports dsound.dll statically" ;;
    *) expect "$m" PASS 0 "" ;;
  esac
done
exit $failed
