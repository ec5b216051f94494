// The 8-bit BMP writer.
#include "pictures/bmp.h"

#include <cstddef>

#include "modfile/little_endian.h"

namespace bench {
namespace {

// Builds the whole file in memory, in file order: headers, palette, then rows. The sizes in the
// headers are computed from the dimensions before any pixel is added. What is appended later must
// therefore come to exactly those sizes.
constexpr uint32_t FILE_HEADER_BYTES = 14, INFO_HEADER_BYTES = 40, PALETTE_ENTRIES = 256;
constexpr uint32_t BI_RGB = 0;                 // uncompressed
constexpr uint32_t PIXELS_PER_METRE = 2835;    // 72 dots an inch, what editors write

using modfile::append_le16;
using modfile::append_le32;

}  // namespace

std::vector<uint8_t> bmp8_file(int width, int height, const std::vector<uint32_t>& palette,
                               const std::vector<uint8_t>& indices) {
  // Rounds up to a multiple of 4: a width of 5 gives 8, and a width of 8 stays 8.
  const uint32_t stride = (uint32_t(width) + 3) & ~3u;
  // 14 + 40 + 1024 = 1078, the same for every picture because the palette is written in full.
  const uint32_t offset = FILE_HEADER_BYTES + INFO_HEADER_BYTES + PALETTE_ENTRIES * 4;
  std::vector<uint8_t> out;
  out.reserve(offset + std::size_t(stride) * uint32_t(height));
  out.push_back('B');
  out.push_back('M');
  append_le32(out, offset + stride * uint32_t(height));
  append_le32(out, 0);
  append_le32(out, offset);
  append_le32(out, INFO_HEADER_BYTES);
  append_le32(out, uint32_t(width));
  append_le32(out, uint32_t(height));  // positive: bottom-up
  append_le16(out, 1);                 // planes
  append_le16(out, 8);                 // bits a pixel
  append_le32(out, BI_RGB);
  append_le32(out, stride * uint32_t(height));
  append_le32(out, PIXELS_PER_METRE);
  append_le32(out, PIXELS_PER_METRE);
  append_le32(out, PALETTE_ENTRIES);
  append_le32(out, 0);  // every colour important
  for (uint32_t i = 0; i < PALETTE_ENTRIES; ++i) {
    const uint32_t c = i < palette.size() ? palette[i] : 0;
    // Stored as blue, green, red and a zero byte, so the low byte of 0xRRGGBB goes first.
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
    out.push_back(uint8_t(c >> 16));
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    // `indices` needs width * height entries, or these iterators run past its end.
    out.insert(out.end(), indices.begin() + std::size_t(y) * width, indices.begin() + std::size_t(y + 1) * width);
    out.resize(out.size() + (stride - uint32_t(width)), 0);
  }
  return out;
}

}  // namespace bench
