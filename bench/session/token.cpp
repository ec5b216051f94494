// Tokens from the system's random source on either side.
#define _CRT_RAND_S
#include "session/token.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#ifndef _WIN32
#include <sys/random.h>
#endif

namespace bench {

// Fills four 32-bit words from the system and joins them as hex; a failed or short read throws, so
// no partly random token is returned.
std::string random_token() {
  unsigned int words[4] = {};
#ifdef _WIN32
  for (unsigned int& w : words)
    if (rand_s(&w) != 0) throw std::runtime_error("the system's random source failed");
#else
  if (getrandom(words, sizeof words, 0) != ssize_t(sizeof words))
    throw std::runtime_error("the system's random source failed");
#endif
  std::string token;
  for (unsigned int w : words) {
    // Eight digits and the terminating null; zero padding turns 0x1f into "0000001f".
    char part[9];
    std::snprintf(part, sizeof part, "%08x", w);
    token += part;
  }
  return token;
}

}  // namespace bench
