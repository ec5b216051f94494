// A picture made into a gauge's artwork: palette indices and at most 256
// colours, with pure black as the host's see-through colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/png.h"

namespace bench {

// Where an opaque colour too dark to show goes: the darkest grey that
// still has a bit in 5 bits a channel, so no display depth turns it black.
constexpr uint32_t VISIBLE_DARK = 0x080808;

// Whether an opaque colour (0xRRGGBB) would be lost as see-through black:
// not black itself, but under 8 in every channel, which 16-bit colour
// (5 bits a channel) drops to black.
inline bool too_dark_to_show(uint32_t rgb) {
  return rgb != 0 && (rgb >> 16 & 0xFF) < 8 && (rgb >> 8 & 0xFF) < 8 && (rgb & 0xFF) < 8;
}

struct IndexedArt {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB, at most 256; black is entry 0 when used
  std::vector<uint8_t> indices;   // rows top-down
  size_t picture_colours = 0;     // distinct colours once see-through and dark pixels are settled
  size_t see_through = 0;         // pixels that end as black: transparent or black in the picture
  size_t moved_dark = 0;          // opaque pixels too dark to show, moved to VISIBLE_DARK
  bool quantised = false;         // more than 256 colours, so median cut chose the palette
};

// Alpha 0 becomes black, alpha 255 keeps its colour, and a picture with
// any alpha between is refused. With at most 256 colours every pixel is
// kept exactly; otherwise median cut picks 256 (black exact among them).
// The same picture always gives the same bytes. False with the refusal
// in words.
bool index_artwork(const RgbaPicture& picture, IndexedArt& out, std::string& refusal);

}  // namespace bench
