// SHA-256 of a module file, which ties a coverage file to its module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Lower-case hex.
std::string sha256_hex(const std::vector<uint8_t>& bytes);

}  // namespace bench
