#pragma once

#include <string>

#include "host/frame.h"

namespace bench {

// Reads an RGB PNG written by the bench (or any 8-bit PNG) into a frame.
bool read_png(const std::string& path, host::Frame& out, std::string& error);

}  // namespace bench
