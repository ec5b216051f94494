// Comparisons of a float with a constant, made on its bit pattern. On a
// Pentium an x87 compare reaches the CPU's flags only through the status
// word (FNSTSW), which costs more than the rest of a lamp's routine;
// integer compares do not. Each gives exactly what the float comparison
// gives, for every value: both zeros, the infinities, and NaN, with which
// every comparison is false.
//
// The patterns of non-negative floats order as their values do, below the
// infinity's pattern; NaNs lie above it; every negative float, -0.0 too,
// has the sign bit, above all of those. An unsigned difference then tests a
// range in one compare.
#pragma once

#include <stdint.h>

constexpr uint64_t DOUBLE_SIGN = 0x8000000000000000ull;
constexpr uint64_t DOUBLE_INFINITY = 0x7FF0000000000000ull;
constexpr uint32_t FLOAT_INFINITY = 0x7F800000u;

inline uint64_t bits_of(const double& v) {
  uint64_t b;
  __builtin_memcpy(&b, &v, sizeof b);
  return b;
}
inline uint32_t bits_of(const float& v) {
  uint32_t b;
  __builtin_memcpy(&b, &v, sizeof b);
  return b;
}
constexpr uint64_t pattern(double c) { return __builtin_bit_cast(uint64_t, c); }
constexpr uint32_t pattern(float c) { return __builtin_bit_cast(uint32_t, c); }

// v > 0.0: the patterns 1 up to the infinity's.
constexpr bool above_zero(uint64_t b) { return b - 1 < DOUBLE_INFINITY; }
constexpr bool above_zero(uint32_t b) { return b - 1 < FLOAT_INFINITY; }

// v >= c, for c > 0: from c's pattern up to the infinity's.
constexpr bool at_least(uint64_t b, double c) { return b - pattern(c) <= DOUBLE_INFINITY - pattern(c); }
constexpr bool at_least(uint32_t b, float c) { return b - pattern(c) <= FLOAT_INFINITY - pattern(c); }

// lo <= v <= hi, for 0 < lo <= hi.
constexpr bool within(uint64_t b, double lo, double hi) { return b - pattern(lo) <= pattern(hi) - pattern(lo); }

// The halves of a double in memory, read one at a time, so that a test
// the high word settles never loads the low one.
inline uint32_t high_word(const double& v) {
  uint32_t w;
  __builtin_memcpy(&w, reinterpret_cast<const char*>(&v) + 4, sizeof w);
  return w;
}
inline uint32_t low_word(const double& v) {
  uint32_t w;
  __builtin_memcpy(&w, &v, sizeof w);
  return w;
}

// lo <= v <= hi, for 0 < lo <= hi <= infinity given as patterns whose low
// word is zero, as round constants' are: the high word decides everywhere
// but at hi's own high word, where only a zero low word is not above hi.
template <uint64_t LO, uint64_t HI>
inline bool within_high_word(const double& v) {
  static_assert(uint32_t(LO) == 0 && uint32_t(HI) == 0, "a bound's low word is not zero");
  static_assert(LO - 1 < HI && HI <= DOUBLE_INFINITY, "bounds out of order or not positive");
  constexpr uint32_t lo = uint32_t(LO >> 32), span = uint32_t(HI >> 32) - lo;
  const uint32_t d = high_word(v) - lo;
  return d < span || (d == span && low_word(v) == 0);
}

// v > c, for c < 0: every non-negative value up to the infinity, and the
// negative ones nearer zero than c (below c's pattern among the signed).
constexpr bool above_negative(uint64_t b, double c) {
  return b <= DOUBLE_INFINITY || b - DOUBLE_SIGN < pattern(c) - DOUBLE_SIGN;
}
