// Synthesises the toggle switch click: clickgen <out.wav>
// 8-bit mono PCM, 22050 Hz, 1322 samples, written in a fixed 1380-byte layout.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kSamples = 1322;
constexpr size_t kFileSize = 1380;

// splitmix64: fixed seed keeps the noise burst identical every run.
struct Rng {
    uint64_t s;
    double noise() {  // [-1, 1)
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
};

struct Mode {
    double hz, tau_ms, amp, phase;
};

// One impact: a noise snap exciting a few damped metal resonances.
void impact(std::vector<double>& out, int start, double gain, const std::vector<Mode>& modes,
            Rng& rng) {
    double prev = 0;
    for (int i = 0; start + i < kSamples; ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        if (i < 48) {
            const double n = rng.noise();
            v += (n - prev) * 0.5 * std::exp(-i / 5.0);  // differenced: bright, no thump
            prev = n;
        }
        for (const Mode& m : modes)
            v += m.amp * std::exp(-t * 1000.0 / m.tau_ms) * std::sin(2 * M_PI * m.hz * t + m.phase);
        out[size_t(start + i)] += gain * v;
    }
}

void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(v & 0xff);
    o.push_back((v >> 8) & 0xff);
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xffff);
    put16(o, v >> 16);
}
void tag(std::vector<uint8_t>& o, const char* t) { o.insert(o.end(), t, t + 4); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.wav>\n", argv[0]);
        return 2;
    }
    Rng rng{0xC11C4ull};
    std::vector<double> s(kSamples, 0.0);
    impact(s, 0, 1.0,
           {{3150, 2.2, 0.55, 0.0}, {2280, 3.4, 0.40, 1.1}, {4700, 1.3, 0.30, 0.4}, {950, 2.8, 0.18, 0.0}},
           rng);
    // Lever seating a little later: smaller and slightly detuned.
    impact(s, int(0.011 * kRate), 0.32,
           {{3400, 1.8, 0.50, 0.7}, {2600, 2.6, 0.35, 0.2}, {5200, 1.0, 0.25, 1.9}}, rng);

    // Fade to true silence well before the end.
    const int fade0 = int(0.030 * kRate), fade1 = int(0.040 * kRate);
    for (int i = fade0; i < kSamples; ++i)
        s[size_t(i)] *= i >= fade1 ? 0.0 : 0.5 + 0.5 * std::cos(M_PI * (i - fade0) / (fade1 - fade0));

    double peak = 0;
    for (double v : s) peak = std::max(peak, std::abs(v));
    const double scale = 118.0 / peak;  // near full scale, never clipping

    std::vector<uint8_t> o;
    tag(o, "RIFF");
    put32(o, uint32_t(kFileSize - 8));
    tag(o, "WAVE");
    tag(o, "fmt ");
    put32(o, 18);
    put16(o, 1);      // PCM
    put16(o, 1);      // mono
    put32(o, kRate);
    put32(o, kRate);  // bytes per second
    put16(o, 1);      // block align
    put16(o, 8);      // bits per sample
    put16(o, 28);     // extra-size field
    tag(o, "fact");
    put32(o, 4);
    put32(o, kSamples);
    tag(o, "data");
    put32(o, kSamples);
    for (double v : s) {
        long q = 128 + std::lround(v * scale);
        o.push_back(uint8_t(q < 0 ? 0 : q > 255 ? 255 : q));
    }

    if (o.size() != kFileSize) {
        std::fprintf(stderr, "clickgen: produced %zu bytes, expected %zu\n", o.size(), kFileSize);
        return 1;
    }
    std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(o.data()), std::streamsize(o.size()));
    if (!f) {
        std::fprintf(stderr, "clickgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
