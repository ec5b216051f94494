// Labels in the font built into the bench.
#include "pictures/label_font.h"

#include <string_view>

#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"

namespace bench {

std::string_view embedded_label_font();

namespace {

// The font is parsed on the first call and kept in statics for later ones. state becomes -1 before
// the attempt, so a failed parse is not tried again and both callers get null from then on. stb
// keeps a pointer into the font bytes instead of copying them, so they must stay in place as long
// as info is used.
const stbtt_fontinfo* font() {
  static stbtt_fontinfo info;
  static int state = 0;  // 0 not tried, 1 ready, -1 missing
  if (state == 0) {
    state = -1;
    auto* data = reinterpret_cast<const unsigned char*>(embedded_label_font().data());
    if (!embedded_label_font().empty() && stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
      state = 1;
  }
  return state == 1 ? &info : nullptr;
}

}  // namespace

int label_width(int pixels, const std::string& text) {
  const stbtt_fontinfo* f = font();
  if (!f) return 0;
  float scale = stbtt_ScaleForPixelHeight(f, float(pixels));
  int width = 0;
  for (unsigned char c : text) {
    int advance, bearing;
    stbtt_GetCodepointHMetrics(f, c, &advance, &bearing);
    // Each advance is rounded on its own, 7.6 to 8 for example, exactly as draw_label moves its
    // pen. Change both together, or measured and drawn widths drift apart.
    width += int(advance * scale + 0.5f);
  }
  return width;
}

bool draw_label(host::Frame& frame, int x, int y, int pixels, const std::string& text) {
  const stbtt_fontinfo* f = font();
  if (!f) return false;
  float scale = stbtt_ScaleForPixelHeight(f, float(pixels));
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(f, &ascent, &descent, &gap);
  int baseline = y + int(ascent * scale + 0.5f);
  int pen = x;
  // Each byte is taken as one code point, so a two-byte UTF-8 character gives two glyphs.
  for (unsigned char c : text) {
    int advance, bearing, w, h, xoff, yoff;
    stbtt_GetCodepointHMetrics(f, c, &advance, &bearing);
    unsigned char* glyph = stbtt_GetCodepointBitmap(f, scale, scale, c, &w, &h, &xoff, &yoff);
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        int px = pen + xoff + col, py = baseline + yoff + row;
        // Pixels off the frame are skipped one by one, so a label may hang over any edge.
        if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) continue;
        unsigned a = glyph[row * w + col];
        uint8_t* p = reinterpret_cast<uint8_t*>(&frame.rgba[size_t(py) * frame.width + px]);
        // Blends towards white by coverage a: a channel of 100 with a = 128 becomes (100 * 127 +
        // 255 * 128) / 255 = 177. The fourth byte, alpha, is left alone.
        for (int k = 0; k < 3; ++k) p[k] = uint8_t((p[k] * (255 - a) + 255 * a) / 255);
      }
    stbtt_FreeBitmap(glyph, nullptr);
    pen += int(advance * scale + 0.5f);
  }
  return true;
}

}  // namespace bench
