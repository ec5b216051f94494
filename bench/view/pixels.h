#pragma once

#include <cstdint>
#include <vector>

namespace bench::view {

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top-down
};

}  // namespace bench::view
