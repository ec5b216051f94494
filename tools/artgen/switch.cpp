// Toggle switch: plate with numeral and base, plus the lever in both throws.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "art.h"
#include "canvas.h"
#include "palette.h"
#include "text.h"

namespace {

// Base centre in gauge pixels; the lever images are placed so their collar
// centre lands on the same pixel.
constexpr int kBaseX = 30, kBaseY = 47;
constexpr double kRingOuter = 13.0, kRingInner = 8.0;
constexpr int kSub = 4;  // supersampling per axis

// Grey layer with premultiplied value and coverage.
struct Layer {
    int w, h;
    std::vector<double> v, a;
    Layer(int width, int height) : w(width), h(height), v(size_t(width) * height), a(v.size()) {}
};

// Shader returns grey in 0..1 for a point inside the shape, or a negative value outside.
using Shader = std::function<double(double, double)>;

void paint(Layer& l, const Shader& s) {
    for (int y = 0; y < l.h; ++y)
        for (int x = 0; x < l.w; ++x) {
            double sum = 0;
            int n = 0;
            for (int j = 0; j < kSub; ++j)
                for (int i = 0; i < kSub; ++i) {
                    double g = s(x + (i + 0.5) / kSub, y + (j + 0.5) / kSub);
                    if (g >= 0) {
                        sum += g;
                        ++n;
                    }
                }
            if (!n) continue;
            const double ca = double(n) / (kSub * kSub), cv = sum / (kSub * kSub);
            const size_t k = size_t(y) * l.w + x;
            l.v[k] = cv + l.v[k] * (1 - ca);
            l.a[k] = ca + l.a[k] * (1 - ca);
        }
}

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Metal shading of a surface normal lit from the upper left front.
double metal(double nx, double ny, double nz) {
    const double lx = -0.55, ly = -0.25, lz = 0.80;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double diff = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
    // Half vector towards a viewer on +z.
    double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    const double shine = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 24);
    return clamp01(0.22 + 0.55 * diff + 0.40 * shine);
}

// Hex nut seen face-on: three vertical facets inside a rounded rectangle.
Shader collar(double cx, double cy) {
    return [cx, cy](double x, double y) {
        const double hw = 6.5, hh = 5.5, r = 2.5;
        const double dx = std::abs(x - cx) - (hw - r), dy = std::abs(y - cy) - (hh - r);
        const double out = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) +
                           std::min(std::max(dx, dy), 0.0) - r;
        if (out > 0) return -1.0;
        const double u = x - cx;
        double g = u < -2.3 ? 0.58 : u > 2.3 ? 0.40 : 0.80;
        g += 0.12 * (cy - y) / hh;  // lighter towards the top
        if (out > -0.9) g *= 0.55;  // dark rim separates the nut from the ring
        return clamp01(g);
    };
}

// Shadowed bore the lever comes out of.
Shader bore(double cx, double cy) {
    return [cx, cy](double x, double y) { return std::hypot(x - cx, y - cy) <= 3.7 ? 0.12 : -1.0; };
}

// Tapered round shaft from the pivot to a ball tip.
Shader lever(double cx, double cy, double tx, double ty) {
    return [=](double x, double y) {
        const double r0 = 3.3, r1 = 2.5, rb = 3.2;
        const double bx = x - tx, by = y - ty;
        if (bx * bx + by * by <= rb * rb) {
            const double nx = bx / rb, ny = by / rb;
            return metal(nx, ny, std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny)));
        }
        const double ax = tx - cx, ay = ty - cy, len = std::hypot(ax, ay);
        const double ux = ax / len, uy = ay / len;
        const double px = x - cx, py = y - cy;
        const double t = (px * ux + py * uy) / len;
        if (t < 0 || t > 1) return -1.0;
        const double across = px * -uy + py * ux;  // signed distance from the axis
        const double r = r0 + (r1 - r0) * t;
        if (std::abs(across) > r) return -1.0;
        const double s = across / r;
        // The cross-section normal lies in the plane perpendicular to the axis.
        const double nx = s * -uy, ny = s * ux, nz = std::sqrt(std::max(0.0, 1 - s * s));
        return metal(nx, ny, nz) * (0.80 + 0.20 * std::min(1.0, t * 4));  // shade near the bore
    };
}

// Lever image: black (transparent) wherever the shapes leave the pixel mostly bare.
void save_lever(const std::string& path, int w, int h, int gx, int gy, double tip_y) {
    const double cx = kBaseX + 0.5 - gx, cy = kBaseY + 0.5 - gy;
    Layer l(w, h);
    paint(l, collar(cx, cy));
    paint(l, bore(cx, cy));
    paint(l, lever(cx, cy, cx, tip_y));
    Canvas c(w, h);
    const double backdrop = 14.0 / 255;  // what sits behind: the dark plate
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t k = size_t(y) * w + x;
            if (l.a[k] < 0.3) continue;
            const double v = l.v[k] + (1 - l.a[k]) * backdrop;
            c.at(x, y) = grey(std::max(8, int(std::lround(v * 255))));
        }
    std::printf("  lever %dx%d at (%d,%d): collar centre pixel (%d,%d)\n", w, h, gx, gy,
                kBaseX - gx, kBaseY - gy);
    save_canvas(c, path);
}

void save_base(const ArtPaths& p, const std::string& path) {
    const int w = 60, h = 78;
    Layer l(w, h);
    const double cx = kBaseX + 0.5, cy = kBaseY + 0.5;
    paint(l, [=](double x, double y) {
        const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
        if (r > kRingOuter) return -1.0;
        if (r < kRingInner) return r < kRingInner - 0.8 ? 0.11 : 0.05;  // dark well, darker lip
        // Rounded ring: outer half faces outward, inner half faces inward.
        const double s = (r - kRingInner) / (kRingOuter - kRingInner);
        const double tilt = std::cos(s * M_PI) * -0.8;
        const double nx = dx / r * -tilt, ny = dy / r * -tilt;
        return 0.10 + 0.85 * metal(nx, ny, std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny)));
    });

    Canvas c(w, h);
    for (size_t k = 0; k < c.px.size(); ++k) c.px[k] = grey(int(std::lround(l.v[k] * 255)));

    // White numeral in the upper third, sized by its ink height.
    Font font(p.font_dir + "/DejaVuSans-Bold.ttf");
    const int want = 22;
    Mask m;
    for (int px = 12; px < 60; ++px) {
        font.set_pixel_size(px);
        Mask t = font.render("4");
        if (t.h > want) break;
        m = t;
    }
    const int x0 = (w - m.w) / 2, y0 = 2;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            Rgb& d = c.at(x0 + x, y0 + y);
            d = grey(std::max<int>(d.r, m.at(x, y)));
        }
    std::printf("  base %dx%d: numeral ink x %d..%d, y %d..%d; ring centre (%d,%d) r %.0f\n", w,
                h, x0, x0 + m.w - 1, y0, y0 + m.h - 1, kBaseX, kBaseY, kRingOuter);
    save_canvas(c, path);
}

}  // namespace

void make_switch(const ArtPaths& p) {
    const std::string dir = p.gauges + "/flipswitch/res";
    std::printf("flipswitch:\n");
    save_base(p, dir + "/4096.bmp");
    save_lever(dir + "/8195.bmp", 18, 56, 21, 20, 51.8);  // thrown down
    save_lever(dir + "/8192.bmp", 17, 56, 23, 15, 4.2);   // thrown up
}
