/*
 * Walks the chunks of a RIFF image by offset, with each length checked against the bytes left
 * before it is used. The walk stops at the first moment when all wanted outputs are filled, so
 * chunks after that are not looked at.
 */
#include "wave_parse.h"

enum : uint32_t {
  RIFF_HEADER_BYTES = 12,
  CHUNK_HEADER_BYTES = 8,
  FORMAT_LEAST_BYTES = 14,
};

static uint32_t read_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static bool is_tag(const uint8_t* p, const char* tag) {
  return p[0] == uint8_t(tag[0]) && p[1] == uint8_t(tag[1]) && p[2] == uint8_t(tag[2]) && p[3] == uint8_t(tag[3]);
}

int32_t WAVE_CALL wave_parse(const uint8_t* image, uint32_t image_bytes, const void** format,
                             const uint8_t** data, uint32_t* length) {
  if (format) *format = nullptr;
  if (data) *data = nullptr;
  if (length) *length = 0;

  if (!image || image_bytes < RIFF_HEADER_BYTES) return 0;
  if (!is_tag(image, "RIFF") || !is_tag(image + 8, "WAVE")) return 0;

  // Offsets, not addresses, so that no length can wrap past the image.
  uint32_t riff_length = read_u32(image + 4);
  // The RIFF length counts from offset 8. In a 100-byte image, a length of 50 ends the walk at 58,
  // while 92 or more ends it at 100.
  uint32_t end = riff_length < image_bytes - 8 ? 8 + riff_length : image_bytes;

  uint32_t at = RIFF_HEADER_BYTES;
  while (at < end) {
    if (end - at < CHUNK_HEADER_BYTES) break;
    const uint8_t* header = image + at;
    uint32_t body = at + CHUNK_HEADER_BYTES;
    uint32_t n = read_u32(header + 4);
    // A chunk that runs past the end ends the chunks.
    if (n > end - body) break;

    if (is_tag(header, "fmt ") && format && !*format) {
      if (n < FORMAT_LEAST_BYTES) return 0;
      *format = image + body;
      if ((!data || *data) && (!length || *length)) return 1;
    } else if (is_tag(header, "data") && ((data && !*data) || (length && !*length))) {
      if (data) *data = image + body;
      if (length) *length = n;
      if (!format || *format) return 1;
    }

    at = body + n;
    // Chunks start on even offsets: a 15-byte body at 20 ends at 35 and the next header is at 36.
    if (n & 1) {
      if (at == end) break;
      ++at;
    }
  }
  return 0;
}
