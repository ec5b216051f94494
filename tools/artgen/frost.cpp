// Windshield frost overlay plus the two blank companion images.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "art.h"
#include "canvas.h"
#include "noise.h"
#include "palette.h"

namespace {

constexpr int kW = 329, kH = 205;
constexpr int kTop = 5, kBottom = 202;  // frosted rows, inclusive
constexpr int kShades = 63;
constexpr uint32_t kSeed = 0x5EED;

// Left boundary: leaning edge, with a clear notch cut into the top rows.
double left_edge(double y) {
    if (y < 28) return 103.0 - 15.0 * (y - kTop) / 22.0;
    return 50.0 - 47.0 * (y - kTop) / double(kBottom - kTop);
}

// Right boundary: image border up top, then slanting in towards the bottom.
double right_edge(double y) { return std::min(double(kW - 1), 277.0 + (kBottom - y) * 51.0 / 157.0); }

// Distance to the nearest frost boundary that lies inside the image.
double edge_distance(double x, double y) {
    double d = std::min(x - left_edge(y), double(kBottom) + 0.5 - y);
    d = std::min(d, y - (kTop - 0.5));
    const double r = right_edge(y);
    if (r < kW - 1) d = std::min(d, r - x);
    else d = std::min(d, 400.0);
    return d;
}

Rgb shade(int i) {  // 1..kShades, dim to bright
    const double t = double(i - 1) / (kShades - 1);
    return mix(Rgb{96, 108, 124}, Rgb{236, 243, 250}, t);
}

// Bright deposit buffer for fern strokes and crystal streaks.
struct Deposit {
    std::vector<double> v = std::vector<double>(size_t(kW) * kH, 0.0);
    void splat(double x, double y, double amount) {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const double fx = x - ix, fy = y - iy;
        const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        for (int k = 0; k < 4; ++k) {
            const int px = ix + (k & 1), py = iy + (k >> 1);
            if (px < 0 || py < 0 || px >= kW || py >= kH) continue;
            double& d = v[size_t(py) * kW + px];
            d = std::min(1.0, d + amount * w[k]);
        }
    }
    double at(int x, int y) const { return v[size_t(y) * kW + x]; }
};

// Frost fern: a wandering stem shedding alternating, shorter side branches.
void fern(Deposit& d, Rng& rng, double x, double y, double ang, double len, int depth) {
    const double step = 0.6;
    const double bend = rng.range(-0.02, 0.02);
    double next_branch = rng.range(3, 6);
    int side = rng.uniform() < 0.5 ? 1 : -1;
    for (double s = 0; s < len; s += step) {
        const double k = 1 - s / len;
        d.splat(x, y, 0.55 * (0.35 + 0.65 * k));
        x += std::cos(ang) * step;
        y += std::sin(ang) * step;
        ang += bend + rng.range(-0.06, 0.06);
        if (depth > 0 && s >= next_branch) {
            const double bl = (len - s) * rng.range(0.25, 0.45);
            if (bl > 2.5)
                fern(d, rng, x, y, ang + side * rng.range(0.7, 1.1), bl, depth - 1);
            side = -side;
            next_branch = s + rng.range(2.5, 5.0);
        }
    }
}

// Thin straight needle of ice, fading at both ends.
void streak(Deposit& d, double x, double y, double ang, double len) {
    for (double s = 0; s < len; s += 0.5) {
        const double k = std::sin(M_PI * s / len);
        d.splat(x + std::cos(ang) * s, y + std::sin(ang) * s, 0.35 * k);
    }
}

void save_blank(const std::string& path) { save_canvas(Canvas(kW, kH), path); }

void save_frost(const std::string& path) {
    Rng rng(kSeed);
    Deposit dep;
    // Ferns grow inward from the left and bottom edges, and down from the top.
    for (int i = 0; i < 7; ++i) {
        const double y = rng.range(40, 195);
        fern(dep, rng, left_edge(y) + 1, y, rng.range(-0.7, 0.1), rng.range(28, 55), 2);
    }
    for (int i = 0; i < 6; ++i) {
        const double x = rng.range(20, 260);
        fern(dep, rng, x, kBottom - 1, -M_PI / 2 + rng.range(-0.6, 0.6), rng.range(20, 40), 2);
    }
    for (int i = 0; i < 7; ++i) {
        const double x = rng.range(110, 320);
        fern(dep, rng, x, kTop + 1, M_PI / 2 + rng.range(-0.7, 0.7), rng.range(30, 60), 2);
    }
    for (int i = 0; i < 6; ++i)
        streak(dep, rng.range(80, 300), rng.range(10, 120), rng.range(0.3, 1.2), rng.range(25, 55));

    Canvas c(kW, kH);
    for (int y = kTop; y <= kBottom; ++y) {
        const double t = double(y - kTop) / (kBottom - kTop);
        const double fall = 1.0 - 0.85 * std::pow(t, 0.7);  // thinner further down
        for (int x = 0; x < kW; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double ragged = (fbm(cx, cy, 7, 2, kSeed + 1) - 0.5) * 7;
            const double e = edge_distance(cx, cy) + ragged;
            if (e <= 0) continue;
            const double patch = fbm(cx, cy, 32, 4, kSeed + 2);
            const double rim = 0.15 * std::exp(-e / 6);  // frost builds up at the edges
            const double rho = std::clamp(fall * (0.55 + 1.5 * (patch - 0.5)) + rim, 0.0, 1.0);
            const double fd = dep.at(x, y);
            const bool grain = hash01(x, y, kSeed + 3) < rho;
            if (!grain && fd < 0.22) continue;
            double b = 0.20 + 0.60 * rho + 0.20 * hash01(x, y, kSeed + 4);
            b = std::clamp(b * (0.55 + 0.45 * (1 - t)) + 0.8 * fd, 0.0, 1.0);
            c.at(x, y) = shade(1 + int(std::lround(b * (kShades - 1))));
        }
    }
    save_canvas(c, path);
}

}  // namespace

void make_frost(const ArtPaths& p) {
    const std::string dir = p.gauges + "/frostpane/res";
    save_blank(dir + "/5120.bmp");
    save_blank(dir + "/4864.bmp");
    save_frost(dir + "/4865.bmp");
    std::printf("frostpane: 5120/4864 blank, 4865 frost rows %d..%d\n", kTop, kBottom);
}
