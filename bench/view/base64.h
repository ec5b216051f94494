// PNGs that travel inside the page's JSON answers (a saved reference, a diff).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench::view {

inline std::string base64(const uint8_t* data, size_t size) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Four characters for each started group of three bytes, so 4 bytes give 8 and none give an
  // empty string. The '=' fill leaves the padding in place wherever no digit is written.
  std::string out((size + 2) / 3 * 4, '=');
  char* o = out.data();
  size_t i = 0;
  for (; i + 3 <= size; i += 3, o += 4) {
    uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    o[0] = digits[v >> 18];
    o[1] = digits[v >> 12 & 63];
    o[2] = digits[v >> 6 & 63];
    o[3] = digits[v & 63];
  }
  // One byte left gives two digits, two give three: 0x4D alone becomes "TQ==".
  if (i < size) {
    uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0);
    o[0] = digits[v >> 18];
    o[1] = digits[v >> 12 & 63];
    if (i + 1 < size) o[2] = digits[v >> 6 & 63];
  }
  return out;
}

}  // namespace bench::view
