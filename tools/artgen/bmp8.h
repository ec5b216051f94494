// 8-bit palettised Windows DIB (.bmp) writer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

struct Image8 {
    int w = 0, h = 0;
    std::vector<uint8_t> index;   // row 0 = top row
    std::array<Rgb, 256> pal{};   // unused entries stay black
};

// Throws std::runtime_error on I/O failure.
void write_bmp8(const std::string& path, const Image8& img);
