// RGB drawing surface the generators paint on before indexing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline Rgb grey(int v) {
    uint8_t c = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    return {c, c, c};
}

// t = 0 gives a, t = 1 gives b.
Rgb mix(Rgb a, Rgb b, double t);

struct Canvas {
    int w, h;
    std::vector<Rgb> px;

    Canvas(int width, int height);
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    // Copies src with its top-left corner at (x, y); clipped.
    void blit(const Canvas& src, int x, int y);
};
