// Secrets of one run: the token of a child's records, the page's token.
#pragma once

#include <string>

namespace bench {

// 32 hexadecimal digits from the system's random source.
std::string random_token();

}  // namespace bench
