// The canvas a gauge is composed in.
#include "host/canvas.h"

#include <algorithm>

namespace host {

// The canvas takes the first image's size; with v800 it also grows right and down to reach placed
// images that pass beyond_canvas, and never shrinks.
Canvas canvas_of(bool v800, std::span<const PlacedImage> chain) {
  Canvas c;
  if (chain.empty() || !chain[0].width) return c;
  c.width = chain[0].width;
  c.height = chain[0].height;
  if (v800)
    for (const PlacedImage& p : chain)
      if (p.width && !beyond_canvas(p)) {
        c.width = std::max(c.width, p.x + p.width);
        c.height = std::max(c.height, p.y + p.height);
      }
  return c;
}

}  // namespace host
