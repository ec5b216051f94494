/*
 * Renders a string with FreeType in two stages: each glyph is rasterised and copied out with its
 * pen position, then the inked area is measured and the copies are merged into one mask. Font owns
 * the library and face for its lifetime. Set a pixel size before rendering, since glyphs load at
 * the face's current size.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <stdexcept>

Font::Font(const std::string& path) {
    if (FT_Init_FreeType(&lib_)) throw std::runtime_error("FreeType init failed");
    if (FT_New_Face(lib_, path.c_str(), 0, &face_)) {
        // The destructor does not run when a constructor throws, so the library is released here.
        FT_Done_FreeType(lib_);
        throw std::runtime_error("cannot load font " + path);
    }
}

Font::~Font() {
    // The face belongs to the library, so it goes first.
    FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
}

void Font::set_pixel_size(int px) {
    if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(px))) throw std::runtime_error("bad font size");
}

Mask Font::render(const std::string& text) const {
    struct Glyph {
        int x, y, w, h;
        std::vector<uint8_t> a;
    };
    std::vector<Glyph> glyphs;
    FT_Pos pen = 0;  // 26.6 fixed point
    FT_UInt prev = 0;
    for (unsigned char ch : text) {
        FT_UInt gi = FT_Get_Char_Index(face_, ch);
        // Index 0 means no glyph, and also marks the start of the text; neither is kerned.
        if (prev && gi && FT_HAS_KERNING(face_)) {
            FT_Vector k;
            if (!FT_Get_Kerning(face_, prev, gi, FT_KERNING_DEFAULT, &k)) pen += k.x;
        }
        if (FT_Load_Glyph(face_, gi, FT_LOAD_DEFAULT) ||
            FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL))
            throw std::runtime_error("cannot render glyph");
        const FT_GlyphSlot s = face_->glyph;
        const FT_Bitmap& bm = s->bitmap;
        // Rounds the pen to whole pixels: 100 gives (100 + 32) >> 6 = 2. bitmap_top counts
        // upwards, so it is negated for y-down rows.
        Glyph g{int((pen + 32) >> 6) + s->bitmap_left, -s->bitmap_top, int(bm.width), int(bm.rows), {}};
        // The next load reuses the face's glyph slot, so the pixels are copied.
        g.a.resize(size_t(g.w) * g.h);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) g.a[size_t(y) * g.w + x] = bm.buffer[y * bm.pitch + x];
        glyphs.push_back(std::move(g));
        pen += s->advance.x;
        prev = gi;
    }

    // Tight box of inked pixels so callers centre what the eye sees.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
                if (g.a[size_t(y) * g.w + x]) {
                    x0 = std::min(x0, g.x + x);
                    x1 = std::max(x1, g.x + x);
                    y0 = std::min(y0, g.y + y);
                    y1 = std::max(y1, g.y + y);
                }
    Mask m;
    // Without ink, as for empty text or spaces, the bounds stay inverted and the mask is 0x0.
    if (x0 > x1) return m;
    m.left = x0;
    m.top = y0;
    // Both bounds are inclusive, hence the + 1.
    m.w = x1 - x0 + 1;
    m.h = y1 - y0 + 1;
    m.a.assign(size_t(m.w) * m.h, 0);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                uint8_t v = g.a[size_t(y) * g.w + x];
                if (!v) continue;
                uint8_t& d = m.a[size_t(g.y + y - y0) * m.w + (g.x + x - x0)];
                d = std::max(d, v);  // overlapping glyph edges must not brighten
            }
    return m;
}
