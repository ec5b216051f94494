// The placeholder lamp faces as 8-bit BMP files.
#include "scaffold/placeholder_art.h"

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

enum : uint8_t { BLACK = 0, FRAME = 1, FRAME_LIGHT = 2, DARK_SHADES = 16, LIT_SHADES = 80, SHADES = 64 };

std::vector<Rgb> palette() {
  std::vector<Rgb> p(256, Rgb{0, 0, 0});
  p[FRAME] = {96, 98, 104};
  p[FRAME_LIGHT] = {150, 152, 160};
  for (int i = 0; i < SHADES; ++i) {
    double t = double(i) / (SHADES - 1);
    p[DARK_SHADES + i] = {uint8_t(40 + 40 * t), uint8_t(30 + 26 * t), uint8_t(8 + 6 * t)};
    p[LIT_SHADES + i] = {uint8_t(200 + 55 * t), uint8_t(130 + 90 * t), uint8_t(20 + 80 * t)};
  }
  return p;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Rows bottom-up, each padded to a multiple of 4 bytes, uncompressed.
std::vector<uint8_t> bmp8(int width, int height, const std::vector<uint8_t>& pixels) {
  const std::vector<Rgb> colours = palette();
  const uint32_t stride = (uint32_t(width) + 3) & ~3u;
  const uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + stride * uint32_t(height));
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, uint32_t(width));
  put32(out, uint32_t(height));
  put16(out, 1);
  put16(out, 8);
  put32(out, 0);  // BI_RGB
  put32(out, stride * uint32_t(height));
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 256);
  put32(out, 0);
  for (const Rgb& c : colours) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    out.insert(out.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    out.resize(out.size() + (stride - uint32_t(width)), 0);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> lamp_bitmap(int size, LampFace face, bool framed) {
  const int frame = std::max(3, size / 16);
  std::vector<uint8_t> pixels(size_t(size) * size, BLACK);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t& p = pixels[size_t(y) * size + x];
      bool in_frame = x < frame || y < frame || x >= size - frame || y >= size - frame;
      if (in_frame) {
        if (face == LampFace::FRAME_ONLY || framed) p = (x + y) < size ? FRAME_LIGHT : FRAME;
        continue;
      }
      if (face == LampFace::FRAME_ONLY) continue;
      // Brightest at the centre, so the lens reads as lit from behind.
      double dx = (x - size / 2.0) / (size / 2.0), dy = (y - size / 2.0) / (size / 2.0);
      double t = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy) / 1.5, 0.0, 1.0);
      p = uint8_t((face == LampFace::LIT ? LIT_SHADES : DARK_SHADES) + int(t * (SHADES - 1)));
    }
  }
  return bmp8(size, size, pixels);
}

}  // namespace bench
