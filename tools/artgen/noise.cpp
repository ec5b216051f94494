/*
 * Supplies repeatable pseudo-random numbers and smooth noise. Rng advances its state on each draw,
 * so results depend on call order; hash01 depends only on its arguments, and value_noise and fbm
 * build on it.
 */
#include "noise.h"

#include <cmath>

uint64_t Rng::next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, which a double holds exactly, so the result stays below 1.
double Rng::uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

double hash01(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return double(h) * (1.0 / 4294967296.0);
}

double value_noise(double x, double y, double cell, uint32_t seed) {
    double fx = x / cell, fy = y / cell;
    // floor, not truncation, keeps cells even across zero: -0.5 belongs to cell -1.
    int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fbm(double x, double y, double cell, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * value_noise(x, y, cell, seed + uint32_t(i) * 101u);
        norm += amp;
        amp *= 0.5;
        cell *= 0.5;
    }
    // Dividing by the summed weights (1.5 for two octaves) keeps the range; octaves must be at
    // least 1.
    return sum / norm;
}
