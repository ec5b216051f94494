/*
 * Drives one module through the host, from load and install to kill and unload, and turns text
 * into numbers. Both parsers accept a text only when the whole of it converts without a range
 * error.
 */
#include "session.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace bench {

bool Session::open(const std::string& path) {
  std::string error;
  if (!host.load(path, error)) {
    std::fprintf(stderr, "gaugebench: %s\n", error.c_str());
    return false;
  }
  host.install();
  return true;
}

void Session::close() {
  // Kill has to come before unload, while the module's code is still there to run.
  if (host.loaded()) host.kill();
  host.unload();
}

const host::Frame& Session::draw() {
  if (host.header()->draw_routine) {
    host.draw();
    return host.last_drawn();
  }
  return host.frame();
}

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
  // An empty text would leave end on the terminator, which the check below takes for success.
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // This also refuses other spellings strtod knows, such as "infinity".
  return *end == 0 && errno == 0 && std::isfinite(out);
}

bool parse_int(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 goes by the prefix: "0x10" gives 16 and "010" gives 8.
  out = std::strtoll(text.c_str(), &end, 0);
  return *end == 0 && errno == 0;
}

}  // namespace bench
