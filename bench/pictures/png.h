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

// A PNG with its alpha: rows top-down, 4 bytes a pixel, R G B A.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};
// Any PNG, of any depth and colour type, no larger than a frame; false
// with the reason in words, and `*unreadable` set when the file itself
// could not be read (not the picture in it).
bool read_png_rgba(const std::string& path, RgbaPicture& out, std::string& error, bool* unreadable = nullptr);

}  // namespace bench
