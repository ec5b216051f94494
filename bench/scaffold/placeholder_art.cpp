// The placeholder lamp faces as 8-bit BMP files.
#include "scaffold/placeholder_art.h"

#include <algorithm>
#include <cstdint>

#include "pictures/bmp.h"

namespace bench {
namespace {

// Palette layout: the dark ramp fills entries 16 to 79 and the lit ramp 80 to 143. A larger SHADES
// would make the two overlap.
enum : uint8_t { BLACK = 0, FRAME = 1, FRAME_LIGHT = 2, DARK_SHADES = 16, LIT_SHADES = 80, SHADES = 64 };

std::vector<uint32_t> palette() {
  std::vector<uint32_t> p(256, 0);
  auto rgb = [](int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); };
  p[FRAME] = rgb(96, 98, 104);
  p[FRAME_LIGHT] = rgb(150, 152, 160);
  for (int i = 0; i < SHADES; ++i) {
    // t runs from 0 to exactly 1, so the last dark shade is (80, 56, 14) and the last lit one
    // (255, 220, 100).
    double t = double(i) / (SHADES - 1);
    p[DARK_SHADES + i] = rgb(uint8_t(40 + 40 * t), uint8_t(30 + 26 * t), uint8_t(8 + 6 * t));
    p[LIT_SHADES + i] = rgb(uint8_t(200 + 55 * t), uint8_t(130 + 90 * t), uint8_t(20 + 80 * t));
  }
  return p;
}

// Brightest at the centre, so the lens reads as lit from behind: shade
// 63 * (1 - r / 1.5) rounded down, r the distance from the centre over half
// the size. In whole numbers, as 63 - ceil(42 * sqrt(d) / size) with d the
// square of twice the distance, so that every build draws the same pixels
// (x87 and SSE rounded the border cases apart).
int shade(int x, int y, int size) {
  const int64_t a = 2 * x - size, b = 2 * y - size, d = a * a + b * b;
  int64_t c = 0;
  while (c < SHADES - 1 && (c * size) * (c * size) < 1764 * d) ++c;
  return int(SHADES - 1 - c);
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
      p = uint8_t((face == LampFace::LIT ? LIT_SHADES : DARK_SHADES) + shade(x, y, size));
    }
  }
  return bmp8_file(size, size, palette(), pixels);
}

}  // namespace bench
