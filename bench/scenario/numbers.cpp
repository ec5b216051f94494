// Numbers as the scenario language and the command line write them.
#include "scenario/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace bench {

bool parse_value(const std::string& text, double& out) {
  if (text == "nan") {
    out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (text == "inf" || text == "+inf") {
    out = std::numeric_limits<double>::infinity();
    return true;
  }
  if (text == "-inf") {
    out = -std::numeric_limits<double>::infinity();
    return true;
  }
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // strtod says a subnormal result underflowed, though it is the number
  // written (the shortest text of the smallest double is one).
  bool taken = errno == 0 || (errno == ERANGE && std::fpclassify(out) == FP_SUBNORMAL);
  return *end == 0 && taken && std::isfinite(out);
}

bool parse_int(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 0);
  return *end == 0 && errno == 0;
}

}  // namespace bench
