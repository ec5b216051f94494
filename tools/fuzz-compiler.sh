# Sourced by the fuzz scripts: sets cxx to a clang++ that builds with
# libFuzzer (CXX_FUZZ first), or ends the script with the fix.
cxx=""
for c in ${CXX_FUZZ:-} clang++ clang++-14; do
  if command -v "$c" >/dev/null 2>&1; then
    cxx=$c
    break
  fi
done
if [ -z "$cxx" ]; then
  echo "run.sh: clang++ not found; install clang-14 and libclang-rt-14-dev (make deps does)" >&2
  exit 2
fi
