// Frames the host composes from a module's own 8-bit bitmaps.
#pragma once

#include <array>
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

// An 8-bit palettised bitmap resource, decoded to palette indices and,
// once, to frame pixels.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::array<uint32_t, 256> palette{};  // 0xRRGGBB
  std::vector<uint8_t> indices;         // rows top-down
  std::vector<uint32_t> rgba;           // the same pixels as frame words
  // The stretches of each row that are not the colour key, for a keyed
  // blit: row r's are runs[row_runs[r]] up to runs[row_runs[r + 1]].
  struct Run {
    uint16_t start, length;
  };
  std::vector<Run> runs;
  std::vector<uint32_t> row_runs;
  bool solid = false;  // no key pixel at all
};

// Decodes a bitmap resource (a BITMAPINFOHEADER and what follows);
// false with the reason when it is not 8 bits a pixel, uncompressed.
bool decode_bitmap(const uint8_t* data, size_t size, Bitmap& out, std::string& reason);

// Draws `b` with its top-left corner at x,y, clipped to the frame. Pure
// black pixels are see-through unless `opaque` (the background is).
void blit(Frame& f, const Bitmap& b, int x, int y, bool opaque);

// Every pixel black.
void fill_black(Frame& f);

// `fast` trades file size for speed, for long runs of frames.
bool write_png(const std::string& path, const Frame& f, std::string& error, bool fast = false);
bool encode_png(const Frame& f, std::vector<uint8_t>& png, std::string& error, bool fast = false);
// The bytes to a UTF-8 path; false with the reason.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace host
