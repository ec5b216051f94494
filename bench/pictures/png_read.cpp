/*
 * Loads a PNG by path through stb, asking for three channels so that grey, palette and alpha files
 * all arrive as RGB, and packs each triple into a frame word; a failed load leaves the frame
 * untouched.
 */
#include "pictures/png_read.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_HDR
#include "stb_image.h"

namespace bench {

bool read_png(const std::string& path, host::Frame& out, std::string& error) {
  int w, h, channels;
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (!pixels) {
    error = "cannot read the PNG '" + path + "': " + stbi_failure_reason();
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.resize(size_t(w) * h);
  for (size_t i = 0; i < out.rgba.size(); ++i) {
    const unsigned char* p = pixels + 3 * i;
    out.rgba[i] = host::rgba_word(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
  }
  stbi_image_free(pixels);
  return true;
}

}  // namespace bench
