// The host's blit against a pixel-by-pixel reading of the bitmap: every
// position, clipped or not, keyed or opaque, draws exactly the bitmap's
// pixels that fall inside the frame and leaves the rest alone.
#include <gtest/gtest.h>

#include <cstring>

#include "host/bitmap.h"

namespace {

// A bottom-up 8-bit bitmap resource, 5 x 4: index 0 is black (the key).
std::vector<uint8_t> bitmap_resource() {
  const uint8_t rows[4][5] = {{1, 0, 2, 2, 0}, {0, 0, 0, 0, 0}, {3, 3, 3, 3, 3}, {0, 1, 0, 1, 0}};  // top first
  const uint32_t palette[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<uint8_t> r(40 + 4 * 4 + 4 * 8, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&r[at], &v, 4); };
  put32(0, 40);
  put32(4, 5);
  put32(8, 4);
  r[12] = 1;
  r[14] = 8;
  put32(32, 4);
  for (int i = 0; i < 4; ++i) put32(40 + 4 * i, palette[i]);  // BGRX in memory: 0x00RRGGBB
  for (int row = 0; row < 4; ++row) std::memcpy(&r[56 + 8 * size_t(3 - row)], rows[row], 5);
  return r;
}

// Headers a module can carry, each refused in words and never read past.
TEST(DecodeBitmap, HostileHeadersAreRefusedInWords) {
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    const char* words;
  } cases[] = {
      {"the most negative height", 8, 0x80000000u, "implausible size 5 x 2147483648"},
      {"the most negative width", 4, 0x80000000u, "implausible size"},
      {"a height past the data", 8, 4000, "truncated pixel data"},
      {"a header longer than the resource", 0, 4096, "not a bitmap"},
      {"24 bits a pixel", 14, 24, "24 bits a pixel"},
      {"compressed", 16, 1, "compressed"},
      {"a palette of 257", 32, 257, "257 palette colours"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> res = bitmap_resource();
    if (c.at == 14)
      res[14] = uint8_t(c.value);
    else
      std::memcpy(&res[c.at], &c.value, 4);
    host::Bitmap b;
    std::string reason;
    EXPECT_FALSE(host::decode_bitmap(res.data(), res.size(), b, reason)) << c.name;
    EXPECT_NE(reason.find(c.words), std::string::npos) << c.name << ": " << reason;
  }
}

TEST(Blit, DrawsWhatFallsInsideTheFrameAtAnyPosition) {
  std::vector<uint8_t> res = bitmap_resource();
  host::Bitmap b;
  std::string reason;
  ASSERT_TRUE(host::decode_bitmap(res.data(), res.size(), b, reason)) << reason;
  ASSERT_FALSE(b.solid);
  const uint32_t MARK = 0x123456;
  struct Case {
    int x, y;
    bool opaque;
  };
  const Case cases[] = {{0, 0, false}, {1, 2, false}, {-2, 0, false}, {0, -3, false}, {4, 3, false},
                        {-2, -1, false}, {-5, 0, false}, {7, 0, false}, {0, 6, false}, {1, 1, true},
                        {-3, 2, true},   {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << (c.opaque ? " opaque" : " keyed"));
    host::Frame f;
    f.width = 7;
    f.height = 6;
    f.rgba.assign(size_t(f.width) * f.height, host::rgba_word(MARK));
    host::blit(f, b, c.x, c.y, c.opaque);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        int bx = x - c.x, by = y - c.y;
        uint32_t want = MARK;
        if (bx >= 0 && by >= 0 && bx < b.width && by < b.height) {
          uint8_t index = b.indices[size_t(by) * b.width + bx];
          if (index != 0 || c.opaque) want = b.palette[index];
        }
        ASSERT_EQ(f.pixel(x, y), want) << "pixel " << x << "," << y;
      }
  }
}

}  // namespace
