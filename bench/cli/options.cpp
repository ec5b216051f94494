// The shared options and their one wording.
#include "cli/options.h"

#include <cstdio>

#include "cli/console.h"
#include "scenario/numbers.h"

namespace bench {

bool parse_timeout(const char* command, const std::string& value, int& seconds, int most) {
  long long n = 0;
  if (!parse_int(value, n) || n < 1 || n > most) {
    say(stderr, "gaugebench %s: --timeout '%s' is not a number of seconds from 1 to %d\n", command,
                 value.c_str(), most);
    return false;
  }
  seconds = int(n);
  return true;
}

}  // namespace bench
