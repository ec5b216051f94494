/*
 * Turns 8-bit bitmap resources into palette indices, draws them into an RGB frame and encodes that
 * frame as a PNG file. Decoded rows are stored top-down whatever the resource's order, which lets
 * the drawing loop use one row order. Failures come back as false with a reason in the caller's
 * string.
 */
#include "frame.h"

#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace host {
namespace {

uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The PNG encoder hands its bytes to this callback; context is the vector that collects them
// before a file is opened.
void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool decode_bitmap(const uint8_t* data, size_t size, Bitmap& out, std::string& reason) {
  if (size < 40 || u32(data) < 40 || u32(data) > size) {
    reason = "not a bitmap (header too short)";
    return false;
  }
  uint32_t header_size = u32(data);
  int32_t width = int32_t(u32(data + 4));
  int32_t height = int32_t(u32(data + 8));
  uint16_t bits = u16(data + 14);
  uint32_t compression = u32(data + 16);
  uint32_t colours = u32(data + 32);
  if (bits != 8) {
    reason = std::to_string(bits) + " bits a pixel; the host needs 8";
    return false;
  }
  if (compression != 0) {
    reason = "compressed; the host needs uncompressed pixels";
    return false;
  }
  // A count of 0 means the full table of 256 for 8-bit pixels.
  if (colours == 0) colours = 256;
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || colours > 256) {
    reason = "implausible size " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  // Rows are padded to a multiple of 4 bytes: a width of 50 gives (50 + 3) & ~3 = 52.
  size_t stride = (size_t(width) + 3) & ~size_t(3);
  size_t pixels = header_size + 4 * size_t(colours);
  if (pixels + stride * size_t(height) > size) {
    reason = "truncated pixel data";
    return false;
  }
  // The output is first written here, after the last check, so a refused bitmap leaves it as it
  // was.
  out.width = width;
  out.height = height;
  out.palette.fill(0);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t* q = data + header_size + 4 * i;
    out.palette[i] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
  }
  out.indices.resize(size_t(width) * height);
  for (int32_t row = 0; row < height; ++row) {
    // Bottom-up data stores the last row first: with height 10, output row 0 comes from source row
    // 9.
    int32_t src = top_down ? row : height - 1 - row;
    std::memcpy(&out.indices[size_t(row) * width], data + pixels + stride * size_t(src), size_t(width));
  }
  return true;
}

void blit(Frame& f, const Bitmap& b, int x, int y, bool opaque) {
  for (int row = 0; row < b.height; ++row) {
    int fy = y + row;
    if (fy < 0 || fy >= f.height) continue;
    for (int col = 0; col < b.width; ++col) {
      int fx = x + col;
      if (fx < 0 || fx >= f.width) continue;
      uint32_t c = b.palette[b.indices[size_t(row) * b.width + col]];
      if (c == 0 && !opaque) continue;
      uint8_t* p = &f.rgb[3 * (size_t(fy) * f.width + fx)];
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
  }
}

bool write_png(const std::string& path, const Frame& f, std::string& error) {
  if (f.width <= 0 || f.height <= 0) {
    error = "nothing to write: the frame is empty";
    return false;
  }
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(append, &png, f.width, f.height, 3, f.rgb.data(), f.width * 3)) {
    error = "cannot encode the frame as PNG";
    return false;
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  bool ok = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // fclose runs first so the file is closed even after a short write, and its own failure counts
  // because buffered bytes may be written then.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) error = "cannot write '" + path + "'";
  return ok;
}

}  // namespace host
