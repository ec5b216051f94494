/*
 * Blends colours and copies one canvas onto another, dropping pixels that fall outside the target.
 */
#include "canvas.h"

#include <cmath>

Rgb mix(Rgb a, Rgb b, double t) {
    auto ch = [t](uint8_t p, uint8_t q) {
        // The bytes promote to int, so q - p may be negative: 200 towards 100 at t = 0.25 gives
        // 175.
        double v = p + (q - p) * t;
        return static_cast<uint8_t>(std::lround(v < 0 ? 0 : v > 255 ? 255 : v));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

Canvas::Canvas(int width, int height)
    : w(width), h(height), px(static_cast<size_t>(width) * height) {}

void Canvas::blit(const Canvas& src, int x, int y) {
    for (int sy = 0; sy < src.h; ++sy)
        for (int sx = 0; sx < src.w; ++sx) {
            int dx = x + sx, dy = y + sy;
            if (dx >= 0 && dy >= 0 && dx < w && dy < h) at(dx, dy) = src.at(sx, sy);
        }
}
