// The options the commands share, each defined once.
#pragma once

#include <string>

#include "checks/check.h"

namespace bench {

// --timeout S: a call into the module (or a request with no call into it)
// that has not returned after S seconds has hung, and its process ends;
// DEFAULT_TIMEOUT_SECONDS (checks/check.h) unless given.
constexpr int MAX_TIMEOUT_SECONDS = 86400;

// Reads the value of --timeout for `command`, from 1 to `most` seconds;
// false after saying on stderr, as "gaugebench COMMAND: ...", what is wrong.
bool parse_timeout(const char* command, const std::string& value, int& seconds, int most = MAX_TIMEOUT_SECONDS);

}  // namespace bench
