// 8-bit indexed BMP files, as the host reads bitmap resources: the one
// BMP writer of the bench.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// A BMP file of `width` x `height` palette indices (rows top-down in
// `indices`), with `palette` (0xRRGGBB, at most 256 colours) padded with
// black to 256 entries: BITMAPFILEHEADER, BITMAPINFOHEADER, uncompressed
// rows bottom-up, each padded to a multiple of 4 bytes.
std::vector<uint8_t> bmp8_file(int width, int height, const std::vector<uint32_t>& palette,
                               const std::vector<uint8_t>& indices);

}  // namespace bench
