// PNG through stb, from memory both ways, so that paths stay UTF-8.
#include "pictures/png.h"

#include "host/canvas.h"

#include <mutex>
#include <string>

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

// The callback stb hands its output to. `context` must be the very vector type encode_png passes,
// since the cast cannot check it.
void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// stb's short reasons, said for a user.
std::string stb_reason_in_words(const char* reason) {
  // A null reason becomes empty text, because building a std::string from a null pointer is
  // undefined.
  const std::string r = reason ? reason : "";
  if (r == "bad png sig" || r == "unknown image type")
    return "it is not a PNG file (it does not start with the PNG signature); save the picture as PNG";
  if (r == "0-pixel image") return "its header says it is 0 pixels wide or high; save it again with its pixels";
  if (r == "outofmem") return "the bench ran out of memory decoding it";
  if (r == "too large") return "its header gives a size too large to decode";
  if (r == "1/2/4/8/16-bit only") return "its bit depth is not one PNG has (1, 2, 4, 8 or 16)";
  return "the PNG data is damaged (" + r + "); save it again from the editor";
}

// stb's knobs are globals, and the page's server encodes on many threads.
std::mutex encoder;

}  // namespace

// Turns the frame's words into packed RGB outside the lock, then encodes under it. On failure
// `error` is set and `png` is not to be used.
bool encode_png(const host::Frame& f, std::vector<uint8_t>& png, std::string& error, bool fast) {
  if (f.width <= 0 || f.height <= 0) {
    error = "nothing to write: the frame is empty";
    return false;
  }
  // Sized by the pixel words, while stb reads width x height x 3 bytes, so the frame must hold
  // width x height words.
  std::vector<uint8_t> rgb(f.rgba.size() * 3);
  for (size_t i = 0; i < f.rgba.size(); ++i) {
    uint32_t c = f.rgba[i];
    // Red is the lowest byte of a word: 0xFF332211 gives the bytes 11 22 33, and the alpha on top
    // is dropped.
    rgb[3 * i] = uint8_t(c);
    rgb[3 * i + 1] = uint8_t(c >> 8);
    rgb[3 * i + 2] = uint8_t(c >> 16);
  }
  // Held from setting the globals until the encoding ends, or another thread could change the
  // settings midway.
  std::lock_guard<std::mutex> hold(encoder);
  stbi_write_png_compression_level = fast ? 1 : 8;
  // Filter 1 is used for every row, which spares the work; -1 lets stb try the filters on each row
  // and keep the most promising.
  stbi_write_force_png_filter = fast ? 1 : -1;
  // The callback only appends, so leftovers would end up in front of the signature.
  png.clear();
  if (!stbi_write_png_to_func(append, &png, f.width, f.height, 3, rgb.data(), f.width * 3)) {
    error = "cannot encode the frame as PNG";
    return false;
  }
  return true;
}

bool write_png(const std::string& path, const host::Frame& f, std::string& error, bool fast) {
  std::vector<uint8_t> png;
  // The file is written only after encoding succeeded, so a failed encode leaves an existing file
  // as it was.
  return encode_png(f, png, error, fast) && modfile::write_file(path, png, error);
}

bool read_png_rgba(const std::string& path, RgbaPicture& out, std::string& error, bool* unreadable) {
  std::vector<uint8_t> bytes;
  std::string why;
  // Cleared first, so a file that was read but holds a damaged picture reports false here.
  if (unreadable) *unreadable = false;
  if (!modfile::read_file(path, bytes, why)) {
    error = why;
    if (unreadable) *unreadable = true;
    return false;
  }
  // The size check below needs only the header, so an oversized picture is refused before its
  // pixels are decoded. If the header cannot be parsed, the check is passed over and the decoder
  // gives the reason.
  int w, h, channels;
  // No frame is larger, so no picture to compare with one need be.
  if (stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels) &&
      (w > host::MAX_CANVAS_SIDE || h > host::MAX_CANVAS_SIDE)) {
    error = "the PNG '" + path + "' is " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels; a frame is at most " + std::to_string(host::MAX_CANVAS_SIDE) + " x " +
            std::to_string(host::MAX_CANVAS_SIDE) + ", so make the picture smaller";
    return false;
  }
  // The 4 asks for RGBA whatever the file holds; `channels` receives the file's own count and is
  // not used.
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) {
    error = "cannot read the PNG '" + path + "': " + stb_reason_in_words(stbi_failure_reason());
    return false;
  }
  out.width = w;
  out.height = h;
  // Starting with size_t keeps the product from being computed in int. The pixels are copied, so
  // stb's buffer can be freed next.
  out.rgba.assign(pixels, pixels + size_t(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

bool read_png(const std::string& path, host::Frame& out, std::string& error) {
  RgbaPicture picture;
  if (!read_png_rgba(path, picture, error)) return false;
  out.width = picture.width;
  out.height = picture.height;
  out.rgba.resize(size_t(out.width) * out.height);
  for (size_t i = 0; i < out.rgba.size(); ++i) {
    const uint8_t* p = &picture.rgba[4 * i];
    // The picture's alpha is not passed on, so a transparent pixel enters the frame with its
    // stored colour.
    out.rgba[i] = host::rgba_word(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
  }
  return true;
}

}  // namespace bench
