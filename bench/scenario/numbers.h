// Numbers as the scenario language and the command line write them.
#pragma once

#include <string>

namespace bench {

// A host variable value: a finite number, nan, inf or -inf.
bool parse_value(const std::string& text, double& out);
// A whole number in any of C's bases, with nothing after it.
bool parse_int(const std::string& text, long long& out);

}  // namespace bench
