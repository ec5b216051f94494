// How long each routine of the module took, call by call, as a host feels
// it; and the time budget that judges those times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/progress.h"

namespace host {

// The budget of one routine's calls at their 95th percentile. A host of
// the era draws its panel 18 times a second, about 55 ms a frame, for all
// its gauges and the scene: a gauge past 2 ms there takes a share a panel
// of twenty cannot give (a warning); past 20 ms one gauge alone makes the
// frame late (a failure). A correct gauge's routines take microseconds.
constexpr double WARN_P95_MS = 2.0;
constexpr double FAIL_P95_MS = 20.0;
// A percentile of fewer calls says little: a routine is judged once it
// has had this many calls.
constexpr uint64_t JUDGED_AFTER_CALLS = 5;
// The budget is of the routines a host calls each frame or at a user's
// act; install, initialize and kill (a version-800 gauge's set-up and
// release) come when a panel opens or closes, and are timed, not judged.
bool budgeted(CallLabel call);

// One routine's times: every call counted, a sample of them kept (every
// call, then every second, fourth, ... once the sample is full, so that it
// spans the whole run in bounded memory).
struct RoutineTimes {
  CallLabel call;
  uint64_t calls = 0;
  uint32_t stride = 1;
  std::vector<uint64_t> sample;  // in the clock's stamps
  // Calls past each budget, all of them: the 95th percentile is past a
  // budget when more than one call in twenty is.
  uint64_t past_warning = 0, past_failure = 0;
};

// The judgement of one routine's calls.
struct RoutineTime {
  CallLabel call;
  uint64_t calls = 0;
  double median_ms = 0, p95_ms = 0;
  bool warn = false, fail = false;  // past the warning or the failure budget
};

class CallTimes {
 public:
  // A call that took `stamps` of the clock (clock_stamp()).
  void add(CallLabel call, uint64_t stamps);
  void clear() { routines_.clear(); }
  // Each routine called, in the order first called.
  std::vector<RoutineTime> judged() const;
  // Whether any routine is past the failure (or the warning) budget, at
  // the cost of a count or two a routine.
  bool past_failure() const;
  bool past_warning() const;

 private:
  std::vector<RoutineTimes> routines_;
  size_t last_ = 0;  // the routine last added to: the next call is mostly the same
};

// "the update_routine took 100 ms at the median and 101 ms at the 95th
// percentile of its 25 calls; a host's budget is 2.0 ms (a warning past
// it) and 20 ms (a failure past it) at the 95th percentile"
std::string time_words(const RoutineTime& t);

// The host's clock: a count of stamps, read in a few cycles, and how many
// stamps a millisecond has.
uint64_t clock_stamp();
double stamps_per_ms();

}  // namespace host
