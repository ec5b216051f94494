// What the host draws, as a frame of pixels: the one frame type of the
// host, the session's wire and the pictures the bench writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// One pixel of a frame: a 32-bit word whose bytes in memory are red,
// green, blue and alpha, alpha always 255 (0xAABBGGRR read as a
// little-endian word). A row of them is what a canvas's ImageData and an
// RGBA PNG row hold.
inline uint32_t rgba_word(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}
inline uint32_t rgb_of(uint32_t word) { return (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF); }

// What the host draws: width x height pixels, rows top-down, no padding,
// RGBA as above; width * height * 4 bytes at rgba.data().
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgba;

  // 0xRRGGBB.
  uint32_t pixel(int x, int y) const { return rgb_of(rgba[size_t(y) * width + x]); }
  size_t bytes() const { return rgba.size() * sizeof(uint32_t); }
};

}  // namespace host
