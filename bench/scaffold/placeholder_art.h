// The artwork `gaugebench new` starts a gauge with: 8-bit BMP files with a
// 256-entry palette whose entry 0 is black, as the host reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class LampFace { FRAME_ONLY, DARK, LIT };

// A square lamp face of `size` pixels. FRAME_ONLY: the grey frame around
// a black (see-through) face; DARK and LIT: the face inside a black
// border where the frame shows through from below, or, with `framed`,
// with the frame drawn in.
std::vector<uint8_t> lamp_bitmap(int size, LampFace face, bool framed);

}  // namespace bench
