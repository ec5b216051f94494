// PNG through stb, from memory both ways, so that paths stay UTF-8.
#include "pictures/png.h"

#include "host/canvas.h"

#include <mutex>

#include "modfile/file_io.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_HDR
#define STBI_NO_STDIO
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace bench {
namespace {

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// stb's knobs are globals, and the page's server encodes on many threads.
std::mutex encoder;

}  // namespace

bool encode_png(const host::Frame& f, std::vector<uint8_t>& png, std::string& error, bool fast) {
  if (f.width <= 0 || f.height <= 0) {
    error = "nothing to write: the frame is empty";
    return false;
  }
  std::vector<uint8_t> rgb(f.rgba.size() * 3);
  for (size_t i = 0; i < f.rgba.size(); ++i) {
    uint32_t c = f.rgba[i];
    rgb[3 * i] = uint8_t(c);
    rgb[3 * i + 1] = uint8_t(c >> 8);
    rgb[3 * i + 2] = uint8_t(c >> 16);
  }
  std::lock_guard<std::mutex> hold(encoder);
  stbi_write_png_compression_level = fast ? 1 : 8;
  stbi_write_force_png_filter = fast ? 1 : -1;
  png.clear();
  if (!stbi_write_png_to_func(append, &png, f.width, f.height, 3, rgb.data(), f.width * 3)) {
    error = "cannot encode the frame as PNG";
    return false;
  }
  return true;
}

bool write_png(const std::string& path, const host::Frame& f, std::string& error, bool fast) {
  std::vector<uint8_t> png;
  return encode_png(f, png, error, fast) && modfile::write_file(path, png, error);
}

bool read_png(const std::string& path, host::Frame& out, std::string& error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!modfile::read_file(path, bytes, why)) {
    error = why;
    return false;
  }
  int w, h, channels;
  // No frame is larger, so no picture to compare with one need be.
  if (stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels) &&
      (w > host::MAX_CANVAS_SIDE || h > host::MAX_CANVAS_SIDE)) {
    error = "the PNG '" + path + "' is " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels; a frame is at most " + std::to_string(host::MAX_CANVAS_SIDE) + " x " +
            std::to_string(host::MAX_CANVAS_SIDE);
    return false;
  }
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 3);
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
