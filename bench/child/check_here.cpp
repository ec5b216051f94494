// `gaugebench-child __check MODULE CHECK [--seed N] [--steps N]`: one check in
// this process, its findings on stdout, for replaying a seed by hand.
#include <cstring>

#include "checks/hosted/hosted.h"
#include "child/child.h"
#include "scenario/numbers.h"

namespace bench {

int check_child(int argc, char** argv) {
  if (argc < 2) return 2;
  CheckOptions o;
  for (int i = 2; i + 1 < argc; i += 2) {
    long long n = 0;
    parse_int(argv[i + 1], n);
    if (!std::strcmp(argv[i], "--seed")) o.seed = uint64_t(n);
    if (!std::strcmp(argv[i], "--steps")) o.steps = int(n);
  }
  return run_check_here(argv[0], argv[1], o);
}

}  // namespace bench
