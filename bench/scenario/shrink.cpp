// Delta debugging over a scenario's steps, then simpler values, to a fixed point.
#include "scenario/shrink.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <functional>
#include <string>

namespace bench {
namespace {

struct Shrinker {
  const std::function<bool(const std::vector<Step>&)>& fails;
  long long most_runs;
  long long runs = 0;
  bool bounded = false;
  // What was tried, by a hash of its lines: the lines of a long run
  // would cost a copy a try.
  std::set<size_t> tried = {};

  static std::string text(const std::vector<Step>& steps) {
    std::string t;
    for (const Step& s : steps) t += format_step(s) + "\n";
    return t;
  }

  // Runs a candidate not seen before, within the bound.
  bool tries(const std::vector<Step>& candidate) {
    if (!tried.insert(std::hash<std::string>()(text(candidate))).second) return false;
    if (runs >= most_runs) {
      bounded = true;
      return false;
    }
    ++runs;
    return fails(candidate);
  }

  bool out_of_runs() const { return bounded; }

  // Drops chunks of halving size, then single steps, keeping each drop
  // that still fails.
  bool drop(std::vector<Step>& steps) {
    bool changed = false;
    size_t parts = 2;
    while (!steps.empty() && !out_of_runs()) {
      size_t chunk = (steps.size() + parts - 1) / parts;
      bool dropped = false;
      // From the end: what comes after the steps that matter goes first.
      for (size_t end = steps.size(); end > 0 && !dropped && !out_of_runs();) {
        size_t begin = end >= chunk ? end - chunk : 0;
        std::vector<Step> candidate(steps.begin(), steps.begin() + long(begin));
        candidate.insert(candidate.end(), steps.begin() + long(end), steps.end());
        if (tries(candidate)) {
          steps = std::move(candidate);
          dropped = changed = true;
          parts = std::max<size_t>(parts - 1, 2);
        }
        end = begin;
      }
      if (!dropped) {
        if (chunk <= 1) break;
        parts = std::min(parts * 2, steps.size());
      }
    }
    return changed;
  }

  bool try_step(std::vector<Step>& steps, size_t i, const Step& simpler) {
    std::vector<Step> candidate = steps;
    candidate[i] = simpler;
    if (!tries(candidate)) return false;
    steps = std::move(candidate);
    return true;
  }

  // The smallest magnitude from 0 up to |v| (a whole number) that still
  // fails, by bisection, with the sign of v; `set` puts a magnitude in.
  template <class Set>
  bool bisect(std::vector<Step>& steps, size_t i, double v, Set set) {
    double lo = 0, hi = std::fabs(v);  // lo is taken not to fail
    bool changed = false;
    while (hi - lo > 1 && !out_of_runs()) {
      double mid = std::floor(lo + (hi - lo) / 2);
      Step st = steps[i];
      set(st, std::copysign(mid, v));
      if (try_step(steps, i, st)) {
        hi = mid;
        changed = true;
      } else {
        lo = mid;
      }
    }
    return changed;
  }

  // Simpler numbers for a value: 0, its magnitude, its whole part, fewer
  // digits; the whole number then bisected toward 0.
  template <class Get, class Set>
  bool simplify_number(std::vector<Step>& steps, size_t i, Get get, Set set, bool whole_only) {
    double v = get(steps[i]);
    if (v == 0 && !std::signbit(v)) return false;
    std::vector<double> candidates = {0.0};
    if (std::isfinite(v)) {
      if (v < 0) candidates.push_back(-v);
      if (!whole_only && v != std::trunc(v)) {
        candidates.push_back(std::trunc(v));
        for (int digits = 1; digits < 17; ++digits) {
          char t[40];
          std::snprintf(t, sizeof t, "%.*g", digits, v);
          double r = std::strtod(t, nullptr);
          if (r == v) break;
          candidates.push_back(r);
        }
      }
    } else {
      candidates.push_back(1.0);
    }
    for (double c : candidates) {
      Step st = steps[i];
      set(st, c);
      if (try_step(steps, i, st)) return true;
    }
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) > 1) return bisect(steps, i, v, set);
    return false;
  }

  bool simplify(std::vector<Step>& steps) {
    bool changed = false;
    for (size_t i = 0; i < steps.size() && !out_of_runs(); ++i) {
      Step& s = steps[i];
      switch (s.kind) {
        case Step::UPDATE:
          if (s.updates > 1) {
            Step st = s;
            st.updates = 1;
            if (try_step(steps, i, st))
              changed = true;
            else
              changed |= bisect(steps, i, double(steps[i].updates), [](Step& x, double n) { x.updates = (long long)n; });
          }
          break;
        case Step::SET:
          changed |= simplify_number(
              steps, i, [](const Step& x) { return x.value; }, [](Step& x, double v) { x.value = v; }, false);
          break;
        case Step::NAMED:
          changed |= simplify_number(
              steps, i, [](const Step& x) { return double(x.named_value); },
              [](Step& x, double v) { x.named_value = int32_t(std::fmin(std::fmax(v, -2147483648.0), 2147483647.0)); }, true);
          break;
        case Step::CLICK:
          changed |= simplify_number(
              steps, i, [](const Step& x) { return double(x.x); }, [](Step& x, double v) { x.x = int(std::fmin(v, 32767)); }, true);
          changed |= simplify_number(
              steps, i, [](const Step& x) { return double(x.y); }, [](Step& x, double v) { x.y = int(std::fmin(v, 32767)); }, true);
          break;
        case Step::SERVICE:
          changed |= simplify_number(
              steps, i, [](const Step& x) { return double(x.service); },
              [](Step& x, double v) { x.service = uint32_t(v); }, true);
          break;
        default: break;
      }
    }
    // Updates side by side make the same calls as one: fewer steps.
    for (size_t i = 0; i + 1 < steps.size() && !out_of_runs(); ++i)
      if (steps[i].kind == Step::UPDATE && steps[i + 1].kind == Step::UPDATE &&
          steps[i].updates + steps[i + 1].updates <= MAX_UPDATES) {
        std::vector<Step> candidate = steps;
        candidate[i].updates += candidate[i + 1].updates;
        candidate.erase(candidate.begin() + long(i) + 1);
        if (tries(candidate)) {
          steps = std::move(candidate);
          changed = true;
          --i;
        }
      }
    return changed;
  }
};

}  // namespace

ShrinkResult shrink_steps(std::vector<Step> steps, const std::function<bool(const std::vector<Step>&)>& fails,
                          long long most_runs) {
  Shrinker s{fails, most_runs};
  s.tried.insert(std::hash<std::string>()(Shrinker::text(steps)));  // the caller knows these fail
  for (bool changed = true; changed && !s.out_of_runs();) {
    changed = s.drop(steps);
    changed |= s.simplify(steps);
  }
  return {std::move(steps), s.runs, s.bounded};
}

}  // namespace bench
