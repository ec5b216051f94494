// The box a host composes a gauge in: the background's, and for version
// 800 grown to hold every element's box from the gauge origin. The host
// and the bench's checks of the file take it from here.
#pragma once

#include <cstdint>
#include <span>

namespace host {

struct Canvas {
  int width = 0;
  int height = 0;
};

// An element at its position with its bitmap's size; 0 x 0 when it has
// no usable bitmap.
struct PlacedImage {
  int32_t x = 0, y = 0;
  int width = 0, height = 0;
};

// The bench composes no frame wider or taller than this: 64 MiB of pixels.
constexpr int MAX_CANVAS_SIDE = 4096;

// Elements placed further from the origin than this are beyond any canvas.
constexpr int32_t CANVAS_REACH = 4096;
inline bool beyond_canvas(const PlacedImage& p) {
  return p.x < -CANVAS_REACH || p.x > CANVAS_REACH || p.y < -CANVAS_REACH || p.y > CANVAS_REACH;
}

// `chain[0]` is the background; elements beyond_canvas() are left out.
Canvas canvas_of(bool v800, std::span<const PlacedImage> chain);

}  // namespace host
