// Little-endian words read from bytes and written to them, as every file
// the bench reads holds them (PE images, bitmaps, WAV files) and as the
// bitmaps and the page's stream it writes take them.
#pragma once

#include <cstdint>

namespace modfile {

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Appends `v` to a byte string or vector.
template <class Bytes>
void append_le16(Bytes& out, uint32_t v) {
  out.push_back(typename Bytes::value_type(v & 0xFF));
  out.push_back(typename Bytes::value_type(v >> 8 & 0xFF));
}
template <class Bytes>
void append_le32(Bytes& out, uint32_t v) {
  append_le16(out, v & 0xFFFF);
  append_le16(out, v >> 16);
}

}  // namespace modfile
