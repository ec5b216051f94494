/*
 * Builds a complete 8-bit BMP in memory and writes it in one call, so a bad size or palette throws
 * before the output file is touched. Multi-byte fields go through put16 and put32, which emit the
 * low byte first on any host.
 */
#include "bmp8.h"

#include <fstream>
#include <stdexcept>

namespace {

void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(v & 0xff);
    o.push_back((v >> 8) & 0xff);
}

void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xffff);
    put16(o, v >> 16);
}

}  // namespace

void write_bmp8(const std::string& path, const Image8& img) {
    if (img.w <= 0 || img.h <= 0 || img.index.size() != size_t(img.w) * img.h)
        throw std::runtime_error("bad image geometry for " + path);
    if (img.pal[0] != Rgb{0, 0, 0})
        throw std::runtime_error("palette entry 0 must be black in " + path);

    // BMP rows are padded to a multiple of 4 bytes: a width of 329 takes 332, and 100 stays 100.
    const uint32_t row = (uint32_t(img.w) + 3u) & ~3u;
    const uint32_t pixels = row * uint32_t(img.h);
    // The pixels start after both headers and the full palette, at byte 1078.
    const uint32_t offset = 14 + 40 + 256 * 4;

    std::vector<uint8_t> o;
    o.reserve(offset + pixels);
    // BITMAPFILEHEADER
    o.push_back('B');
    o.push_back('M');
    put32(o, offset + pixels);
    put16(o, 0);
    put16(o, 0);
    put32(o, offset);
    // BITMAPINFOHEADER
    put32(o, 40);
    put32(o, uint32_t(img.w));
    put32(o, uint32_t(img.h));  // positive: rows stored bottom-up
    put16(o, 1);
    put16(o, 8);
    put32(o, 0);  // BI_RGB
    put32(o, pixels);
    put32(o, 2835);
    put32(o, 2835);
    put32(o, 256);
    put32(o, 0);
    // RGBQUAD palette
    for (const Rgb& c : img.pal) {
        o.push_back(c.b);
        o.push_back(c.g);
        o.push_back(c.r);
        o.push_back(0);
    }
    for (int y = img.h - 1; y >= 0; --y) {
        const uint8_t* src = &img.index[size_t(y) * img.w];
        o.insert(o.end(), src, src + img.w);
        o.insert(o.end(), row - uint32_t(img.w), 0);
    }

    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(o.data()), std::streamsize(o.size()));
    // Also catches a failed open, since writing to an unopened stream leaves it in a failed state.
    if (!f) throw std::runtime_error("cannot write " + path);
}
