// Best-of-N timing of two loops run side by side, and the table rows
// every figure is printed as.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace perf {

inline double now_ns() {
  static const double ns_per_tick = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1e9 / double(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) * ns_per_tick;
}

template <class Body>
double ns_per_call(Body& body, long n) {
  double t0 = now_ns();
  for (long i = 0; i < n; ++i) body();
  return (now_ns() - t0) / double(n);
}

struct Pair {
  double measured_ns = 1e300;
  double baseline_ns = 1e300;
  long calls = 0;
  int rounds = 0;
  double ratio() const { return measured_ns / baseline_ns; }
};

constexpr long MAX_CALLS = 10000000;
constexpr int ROUNDS = 11;

// Rounds alternate between the two loops so both see the same machine.
// Slow routines get fewer calls, so a round stays near 40 ms; fast ones
// get at most max_calls.
template <class A, class B>
Pair side_by_side(A measured, B baseline, long max_calls = MAX_CALLS, int rounds = ROUNDS) {
  Pair p;
  // Doubles the count until a run takes 10 ms, then aims at 40 ms a round.
  long n = 1;
  double estimate = ns_per_call(measured, n);
  while (n < max_calls && estimate * double(n) < 10e6) estimate = ns_per_call(measured, n *= 2);
  p.calls = std::clamp(long(40e6 / std::max(estimate, 0.1)), 8L, max_calls);
  p.rounds = rounds;
  // The baseline keeps enough calls to stay above the clock's resolution.
  long baseline_calls = std::max(p.calls, std::min(max_calls, 1000000L));
  for (int r = 0; r < rounds; ++r) {
    p.baseline_ns = std::min(p.baseline_ns, ns_per_call(baseline, baseline_calls));
    p.measured_ns = std::min(p.measured_ns, ns_per_call(measured, p.calls));
  }
  return p;
}

// One markdown table row: figure | measured | baseline | ratio | goal | verdict.
inline std::string text_row(const std::string& figure, const std::string& measured, const std::string& baseline,
                            const std::string& ratio, const std::string& goal, const std::string& verdict) {
  return "| " + figure + " | " + measured + " | " + baseline + " | " + ratio + " | " + goal + " | " + verdict + " |\n";
}

inline std::string head_row_text() {
  return "| figure | measured | baseline | ratio | goal | verdict |\n|---|---|---|---|---|---|\n";
}

inline void row(const std::string& figure, const std::string& measured, const std::string& baseline,
                const std::string& ratio, const std::string& goal, const std::string& verdict) {
  std::fputs(text_row(figure, measured, baseline, ratio, goal, verdict).c_str(), stdout);
  std::fflush(stdout);
}

inline std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// `or_equal`: the goal is "at most", not "under".
inline std::string ratio_text(const std::string& figure, const Pair& p, double goal, const std::string& note = "",
                              bool or_equal = false) {
  bool met = or_equal ? p.ratio() <= goal : p.ratio() < goal;
  return text_row(figure, fmt("%.2f ns", p.measured_ns), fmt("%.2f ns", p.baseline_ns), fmt("%.2fx", p.ratio()),
                  fmt(or_equal ? "<= %gx" : "< %gx", goal),
                  std::string(met ? "met" : "**missed**") + (note.empty() ? "" : "; " + note));
}

inline void ratio_row(const std::string& figure, const Pair& p, double goal, const std::string& note = "",
                      bool or_equal = false) {
  std::fputs(ratio_text(figure, p, goal, note, or_equal).c_str(), stdout);
  std::fflush(stdout);
}

// Each figure group: `dir` holds the modules, `sound_dir` GaugeSound.dll.
int calls_figures(const std::string& dir, const std::string& sound_dir);
int sound_figures(const std::string& dir);
int size_figures(const std::string& dir);
int frame_figures(const std::string& dir, const std::string& sound_dir);

}  // namespace perf
