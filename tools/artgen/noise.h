// Deterministic randomness: a seeded generator and hash-based value noise.
#pragma once
#include <cstdint>

class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next();              // splitmix64
    double uniform();             // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t s_;
};

// Uniform [0, 1) from integer lattice coordinates and a seed.
double hash01(int x, int y, uint32_t seed);

// Smooth value noise in [0, 1]; cell is the lattice spacing in pixels.
double value_noise(double x, double y, double cell, uint32_t seed);

// Several octaves of value noise, normalised to [0, 1].
double fbm(double x, double y, double cell, int octaves, uint32_t seed);
