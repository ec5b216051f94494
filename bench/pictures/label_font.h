// Text for frame labels, drawn with the font the bench carries.
#pragma once

#include <string>

#include "host/frame.h"

namespace bench {

// Draws `text` with its top-left corner at x,y, `pixels` high, in white.
// False when the bench's font is missing.
bool draw_label(host::Frame& f, int x, int y, int pixels, const std::string& text);
int label_width(int pixels, const std::string& text);

}  // namespace bench
