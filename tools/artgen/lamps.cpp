// Push-to-test annunciator lamps: two stacked faces, unlit and lit.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "art.h"
#include "canvas.h"
#include "palette.h"
#include "text.h"

namespace {

using Lines = std::array<std::string, 3>;

constexpr int kW = 100;          // lamp width
constexpr int kUpperH = 100;     // upper face rows 0..99
constexpr int kLowerH = 99;      // lower face rows 106..204 (lit image row 99 unused)
constexpr int kLowerY = 106;
constexpr int kBgH = 205;
constexpr int kFrame = 4;        // frame thickness
constexpr int kMarginX = 7;      // text clearance inside the frame
constexpr int kMarginY = 9;
constexpr int kLevels = 31;      // text anti-alias steps (keeps the palette small)

const Rgb kFrameEdge{70, 70, 70};     // outer separation line
const Rgb kFrameMid{110, 110, 110};
const Rgb kFrameInner{165, 165, 165}; // lighter inner edge

struct Colours {
    Rgb face_dark, face_lit, text_lit;
};

struct FaceDef {
    Lines lines;
    Colours col;
};

// Unlit legend: the face colour washed towards grey so it stays readable.
Rgb dim_text(Rgb face) { return mix(face, grey(150), 0.55); }

struct Face {
    Canvas dark{kW, 1}, lit{kW, 1};
};

// Renders text geometry once and colours it twice, so lit and unlit
// versions line up pixel for pixel.
Face lamp_face(Font& font, int px, int h, const FaceDef& def, const char* tag) {
    font.set_pixel_size(px);
    std::array<Mask, 3> m;
    int asc = 0;
    for (int i = 0; i < 3; ++i) {
        m[i] = font.render(def.lines[i]);
        asc = std::max(asc, -m[i].top);
    }
    const int gap = (asc * 6 + 5) / 10;
    const int block = 3 * asc + 2 * gap;
    const int top = kFrame + (h - 2 * kFrame - block) / 2;

    std::vector<uint8_t> cov(size_t(kW) * h, 0);
    for (int i = 0; i < 3; ++i) {
        const int baseline = top + asc + i * (asc + gap);
        const int x0 = (kW - m[i].w) / 2, y0 = baseline + m[i].top;
        std::printf("  %s line %d \"%s\": ink x %d..%d, y %d..%d (size %dpx)\n", tag, i + 1,
                    def.lines[i].c_str(), x0, x0 + m[i].w - 1, y0, y0 + m[i].h - 1, px);
        for (int y = 0; y < m[i].h; ++y)
            for (int x = 0; x < m[i].w; ++x) cov[size_t(y0 + y) * kW + x0 + x] = m[i].at(x, y);
    }

    Face f;
    f.dark = Canvas(kW, h);
    f.lit = Canvas(kW, h);
    const Rgb text_dark = dim_text(def.col.face_dark);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < kW; ++x) {
            const int d = std::min(std::min(x, y), std::min(kW - 1 - x, h - 1 - y));
            if (d < kFrame) {
                const Rgb c = d == 0 ? kFrameEdge : d == kFrame - 1 ? kFrameInner : kFrameMid;
                f.dark.at(x, y) = f.lit.at(x, y) = c;
                continue;
            }
            const double t = double((cov[size_t(y) * kW + x] * kLevels + 127) / 255) / kLevels;
            f.dark.at(x, y) = mix(def.col.face_dark, text_dark, t);
            f.lit.at(x, y) = mix(def.col.face_lit, def.col.text_lit, t);
        }
    return f;
}

// Largest size at which every line of both faces fits inside the frame.
int fit_size(Font& font, const FaceDef& a, const FaceDef& b) {
    const int max_w = kW - 2 * (kFrame + kMarginX);
    const int max_h = kLowerH - 2 * (kFrame + kMarginY);
    for (int px = 40; px > 6; --px) {
        font.set_pixel_size(px);
        int w = 0, asc = 0;
        for (const FaceDef* f : {&a, &b})
            for (const std::string& s : f->lines) {
                Mask m = font.render(s);
                w = std::max(w, m.w);
                asc = std::max(asc, -m.top);
            }
        const int gap = (asc * 6 + 5) / 10;
        if (w <= max_w && 3 * asc + 2 * gap <= max_h) return px;
    }
    return 7;
}

void lamp_block(Font& font, const std::string& dir, const char* name, const FaceDef& upper,
                const FaceDef& lower) {
    std::printf("%s:\n", name);
    const int px = fit_size(font, upper, lower);
    Face up = lamp_face(font, px, kUpperH, upper, "upper");
    Face lo = lamp_face(font, px, kLowerH, lower, "lower");

    Canvas bg(kW, kBgH);  // band rows 100..105 stay pure black
    bg.blit(up.dark, 0, 0);
    bg.blit(lo.dark, 0, kLowerY);
    save_canvas(bg, dir + "/4096.bmp");

    save_canvas(up.lit, dir + "/8195.bmp");

    Canvas lower_lit(kW, 100);  // last row hangs below the background: keep it black
    lower_lit.blit(lo.lit, 0, 0);
    save_canvas(lower_lit, dir + "/8192.bmp");
}

const Rgb kBlueDark{10, 25, 70}, kBlueLit{40, 120, 255};
const Rgb kAmberDark{80, 45, 0}, kAmberLit{255, 170, 0};
const Rgb kInk{12, 12, 12};       // near-black: pure black would be transparent
const Rgb kWhite{250, 250, 250};

}  // namespace

void make_lamps(const ArtPaths& p) {
    Font font(p.font_dir + "/DejaVuSansCondensed-Bold.ttf");
    const Colours blue{kBlueDark, kBlueLit, kWhite};
    const Colours amber{kAmberDark, kAmberLit, kInk};
    lamp_block(font, p.gauges + "/thrustlamp/res", "thrustlamp",
               {{"R ENG", "REVERSE", "THRUST"}, blue}, {{"R ENG", "REVERSE", "UNLOCK"}, amber});
    lamp_block(font, p.gauges + "/hatchlamp/res", "hatchlamp",
               {{"GEAR", "DOOR", "OPEN"}, amber}, {{"SLAT", "EXTEND", "RESET"}, blue});
}
