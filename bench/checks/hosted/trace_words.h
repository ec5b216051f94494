// Strings and numbers as the JSON lines of a trace write them, for the
// child's trace and a check's reach alike.
#pragma once

#include <string>

namespace bench {

std::string json_string(const std::string& s);
// nan and the infinities as the strings "nan", "inf", "-inf".
std::string json_number(double v);

}  // namespace bench
