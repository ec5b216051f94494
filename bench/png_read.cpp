/*
 * Loads a PNG by path through stb as three bytes a pixel and copies them unchanged into the
 * frame's rgb bytes, leaving the frame untouched when the load fails.
 */
#include "png_read.h"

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
  out.rgb.assign(pixels, pixels + size_t(w) * h * 3);
  stbi_image_free(pixels);
  return true;
}

}  // namespace bench
