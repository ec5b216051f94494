// Frames the host composes from a module's own 8-bit bitmaps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top-down, 3 bytes a pixel

  uint32_t pixel(int x, int y) const {
    const uint8_t* p = &rgb[3 * (size_t(y) * width + x)];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// An 8-bit palettised bitmap resource, decoded to palette indices.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::array<uint32_t, 256> palette{};  // 0xRRGGBB
  std::vector<uint8_t> indices;         // rows top-down
};

// Decodes a bitmap resource (a BITMAPINFOHEADER and what follows);
// false with the reason when it is not 8 bits a pixel, uncompressed.
bool decode_bitmap(const uint8_t* data, size_t size, Bitmap& out, std::string& reason);

// Draws `b` with its top-left corner at x,y, clipped to the frame. Pure
// black pixels are see-through unless `opaque` (the background is).
void blit(Frame& f, const Bitmap& b, int x, int y, bool opaque);

bool write_png(const std::string& path, const Frame& f, std::string& error);

}  // namespace host
