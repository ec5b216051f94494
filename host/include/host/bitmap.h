// A module's 8-bit bitmaps, decoded, and drawn into a frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/frame.h"

namespace host {

// An 8-bit palettised bitmap resource, decoded to palette indices and,
// once, to frame pixels.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::array<uint32_t, 256> palette{};  // 0xRRGGBB
  std::vector<uint8_t> indices;         // rows top-down
  std::vector<uint32_t> rgba;           // the same pixels as frame words
  // The stretches of each row that are not the colour key, for a keyed
  // blit: row r's are runs[row_runs[r]] up to runs[row_runs[r + 1]], each
  // knowing its row, so that an unclipped blit goes through them alone.
  struct Run {
    uint16_t row, start, length;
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

}  // namespace host
