// Each routine's call times kept in bounded memory, and judged against the budget.
#include "host/call_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <windows.h>

#include "services.h"

namespace host {
namespace {

// Calls a routine's sample keeps before it halves.
constexpr size_t SAMPLE_MOST = 4096;

double percentile(std::vector<uint64_t> v, double p) {
  if (v.empty()) return 0;
  size_t at = size_t(std::ceil(p * double(v.size()))) - 1;
  at = std::min(at, v.size() - 1);
  std::nth_element(v.begin(), v.begin() + long(at), v.end());
  return double(v[at]) / stamps_per_ms();
}

std::string ms_words(double ms) {
  char text[32];
  if (ms >= 10)
    std::snprintf(text, sizeof text, "%.0f ms", ms);
  else if (ms >= 0.1)
    std::snprintf(text, sizeof text, "%.1f ms", ms);
  else
    std::snprintf(text, sizeof text, "%.0f us", ms * 1000);
  return text;
}

}  // namespace

bool budgeted(CallLabel c) {
  switch (c.routine) {
    case Routine::install:
    case Routine::initialize:
    case Routine::kill: return false;
    case Routine::service: return c.number != SERVICE_SETUP && c.number != SERVICE_RELEASE;
    default: return true;
  }
}

// The processor's time-stamp counter, read in a few cycles: the
// performance counter is a call into the system under wine, which costs a
// frame of a fast gauge more than its routines. Its rate is taken once,
// against the performance counter over 2 ms.
namespace {
inline uint64_t stamp() {
  uint32_t low, high;
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  return uint64_t(high) << 32 | low;
}

double counter_ms() {
  LARGE_INTEGER f, now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) * 1000.0 / double(f.QuadPart);
}
}  // namespace

uint64_t clock_stamp() { return stamp(); }

double stamps_per_ms() {
  static const double rate = [] {
    const double began = counter_ms();
    const uint64_t first = stamp();
    double now;
    while ((now = counter_ms()) - began < 2.0) {
    }
    return double(stamp() - first) / (now - began);
  }();
  return rate;
}

void CallTimes::add(CallLabel call, uint64_t stamps) {
  // The budgets in stamps, taken once: a call costs compares, no division.
  static const uint64_t warning = uint64_t(WARN_P95_MS * stamps_per_ms()), failure = uint64_t(FAIL_P95_MS * stamps_per_ms());
  auto same = [&](const RoutineTimes& r) { return r.call.routine == call.routine && r.call.number == call.number; };
  if (last_ >= routines_.size() || !same(routines_[last_])) {
    last_ = size_t(std::find_if(routines_.begin(), routines_.end(), same) - routines_.begin());
    if (last_ == routines_.size()) {
      routines_.emplace_back();
      routines_.back().call = call;
    }
  }
  RoutineTimes& r = routines_[last_];
  r.past_warning += stamps > warning;
  r.past_failure += stamps > failure;
  if (r.calls++ % r.stride) return;
  if (r.sample.size() == SAMPLE_MOST) {
    for (size_t i = 0; i < SAMPLE_MOST / 2; ++i) r.sample[i] = r.sample[2 * i];
    r.sample.resize(SAMPLE_MOST / 2);
    r.stride *= 2;
    if ((r.calls - 1) % r.stride) return;
  }
  r.sample.push_back(stamps);
}

std::vector<RoutineTime> CallTimes::judged() const {
  std::vector<RoutineTime> out;
  for (const RoutineTimes& r : routines_) {
    RoutineTime t{r.call, r.calls, percentile(r.sample, 0.5), percentile(r.sample, 0.95)};
    if (r.calls >= JUDGED_AFTER_CALLS && budgeted(r.call)) {
      t.fail = r.past_failure * 20 > r.calls;
      t.warn = !t.fail && r.past_warning * 20 > r.calls;
    }
    out.push_back(t);
  }
  return out;
}

bool CallTimes::past_failure() const {
  for (const RoutineTimes& r : routines_)
    if (r.calls >= JUDGED_AFTER_CALLS && budgeted(r.call) && r.past_failure * 20 > r.calls) return true;
  return false;
}

bool CallTimes::past_warning() const {
  for (const RoutineTimes& r : routines_)
    if (r.calls >= JUDGED_AFTER_CALLS && budgeted(r.call) && r.past_warning * 20 > r.calls) return true;
  return false;
}

std::string time_words(const RoutineTime& t) {
  return "the " + label_text(t.call) + " took " + ms_words(t.median_ms) + " at the median and " + ms_words(t.p95_ms) +
         " at the 95th percentile of its " + std::to_string(t.calls) + " call" + (t.calls == 1 ? "" : "s") +
         "; a host's budget is " + ms_words(WARN_P95_MS) + " (a warning past it) and " + ms_words(FAIL_P95_MS) +
         " (a failure past it) at the 95th percentile";
}

}  // namespace host
