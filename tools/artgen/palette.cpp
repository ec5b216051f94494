/*
 * Works in two passes over the pixels. The first gathers the distinct non-black colours, which are
 * sorted into palette order; the second maps each pixel to its slot through the packed colour.
 * Saving hands that result to write_bmp8.
 */
#include "palette.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

// Red lands in the high byte, so {1, 2, 3} gives the key 0x010203.
uint32_t pack(Rgb c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

}  // namespace

Image8 index_canvas(const Canvas& c) {
    std::map<uint32_t, Rgb> seen;
    for (const Rgb& p : c.px)
        if (p != Rgb{0, 0, 0}) seen.emplace(pack(p), p);
    // Must precede slot assignment: a 256th colour would wrap uint8_t(i + 1) to 0, black's index.
    if (seen.size() > 255)
        throw std::runtime_error("too many colours for an 8-bit palette: " +
                                 std::to_string(seen.size()));

    std::vector<Rgb> cols;
    for (const auto& kv : seen) cols.push_back(kv.second);
    // Brightness order makes the palette read as gradients; packed value breaks ties.
    std::sort(cols.begin(), cols.end(), [](Rgb a, Rgb b) {
        // Integer weights keep comparisons exact: full green scores 149685, full red 76245.
        int la = 299 * a.r + 587 * a.g + 114 * a.b, lb = 299 * b.r + 587 * b.g + 114 * b.b;
        return la != lb ? la < lb : pack(a) < pack(b);
    });

    Image8 img;
    img.w = c.w;
    img.h = c.h;
    std::map<uint32_t, uint8_t> slot;
    for (size_t i = 0; i < cols.size(); ++i) {
        img.pal[i + 1] = cols[i];
        slot[pack(cols[i])] = uint8_t(i + 1);
    }
    img.index.resize(c.px.size());
    for (size_t i = 0; i < c.px.size(); ++i)
        img.index[i] = c.px[i] == Rgb{0, 0, 0} ? 0 : slot[pack(c.px[i])];
    return img;
}

void save_canvas(const Canvas& c, const std::string& path) { write_bmp8(path, index_canvas(c)); }
