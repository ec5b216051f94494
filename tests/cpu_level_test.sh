#!/bin/sh
# Every module runs on a Pentium (i586, x87) under Windows 95 and NT 4:
# its code holds no instruction of a later processor, and its PE header
# asks for OS and subsystem version 4.0.
# usage: cpu_level_test.sh MODULE... (a folder stands for its *.gau)
set -u
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
given="$*"
# The modules, each a word of its own whatever its path holds.
for a do
  shift
  if [ -d "$a" ]; then
    for m in "$a"/*.gau; do [ -e "$m" ] && set -- "$@" "$m"; done
  else
    set -- "$@" "$a"
  fi
done
[ $# -gt 0 ] || { echo "FAIL: no module found in $given"; exit 1; }

failed=0
for m do
  name=$(basename "$m") bad=0
  # P6 and later: conditional moves (integer and x87), FCOMI and its
  # popping and unordered forms, UD2; anything on an MMX or SSE register;
  # the instructions of later sets that take neither.
  later=$("$objdump" -d --no-show-raw-insn "$m" | awk -F'\t' '
    /^ *[0-9a-f]+:\t/ {
      insn = $2; split(insn, w, " "); op = w[1]
      if (op ~ /^(lock|rep|repz|repnz|repe|repne|data16|addr16)$/) op = w[2]
      if (op ~ /^f?cmov/ || op ~ /^f(u)?comip?$/ || op == "ud2" ||
          op ~ /^(sysenter|sysexit|fxsave|fxrstor|rdpmc|emms|femms|prefetch|movnti|[lms]fence|clflush|popcnt|lzcnt|tzcnt|movbe|crc32)/ ||
          insn ~ /%x?mm[0-9]/ || insn ~ /%[xyz]mm/) print "  " $1 " " insn
    }')
  if [ -n "$later" ]; then
    echo "FAIL: $name holds instructions beyond the Pentium's:"
    echo "$later" | head -20
    bad=1
  fi
  header=$("$objdump" -p "$m")
  for f in MajorOSystemVersion:4 MinorOSystemVersion:0 MajorSubsystemVersion:4 MinorSubsystemVersion:0; do
    want=${f#*:} field=${f%:*}
    got=$(echo "$header" | awk -v f="$field" '$1 == f { print $2 }')
    if [ "$got" != "$want" ]; then
      echo "FAIL: $name has $field $got, not $want: Windows 95 and NT 4 refuse a module above 4.0"
      bad=1
    fi
  done
  if [ $bad -eq 0 ]; then
    echo "$name: i586 and x87 only, OS and subsystem version 4.0"
  else
    failed=1
  fi
done
exit $failed
