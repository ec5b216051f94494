// Frames as PNG files: the one encoder and the one decoder of the bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/frame.h"

namespace bench {

// RGB, since a frame's alpha is always opaque. `fast` trades file size
// for speed, for long runs of frames.
bool encode_png(const host::Frame& f, std::vector<uint8_t>& png, std::string& error, bool fast = false);
bool write_png(const std::string& path, const host::Frame& f, std::string& error, bool fast = false);

// Any 8-bit PNG (as the bench writes them, or an editor) into a frame.
bool read_png(const std::string& path, host::Frame& out, std::string& error);

}  // namespace bench
