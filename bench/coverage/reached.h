// What runs of a gauge reached, and what they found the gauge to use: the
// content of a coverage file, taken from a run's trace and the probe of
// its state routines, and merged across runs.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "coverage/parts.h"

namespace bench {

// A place where an icon's state flips as `variable` moves from `below` to
// `above` (the next double up), and whether a run moved it across.
struct Crossing {
  uint32_t variable = 0;
  double below = 0, above = 0;
  bool up = false, down = false;
};

struct Reached {
  std::map<uint32_t, std::set<int>> shown;  // icon (its first image) -> states shown, -1 hidden
  std::map<int, uint32_t> clicked;          // area index -> the events its handler was sent
  std::vector<Crossing> crossings;          // sorted by variable, then value
  std::set<uint32_t> services;              // sent to a version-800 gauge
  std::set<std::string> sounds;             // played, upper case
  std::set<std::pair<uint32_t, uint32_t>> keys;  // key events sent, with their parameters
  std::set<uint32_t> used, set;             // numbered variables the gauge uses; those a run set
  std::set<std::string> named_used, named_set;
  // The click areas as the loaded gauge holds them: a version-610 gauge
  // hands its list over only once installed, so its file cannot tell them.
  std::map<int, AreaPart> areas;
  // Each numbered variable's moves (from, to) by set steps, so that a
  // flip point one run's probe found counts as crossed by another run.
  std::map<uint32_t, std::set<std::pair<double, double>>> moves;
};

// Adds `more` to `into`: every set joined, crossings by their place.
void merge(Reached& into, const Reached& more);

// The probe's findings at the end of a run, before the trace is read.
struct Probed {
  std::vector<uint32_t> variables;  // the numbered ones the gauge uses
  std::vector<Crossing> boundaries;  // up and down false
  std::vector<AreaPart> areas;
};

// What a run reached, from its trace (run --trace's JSON lines) and what
// the probe found; the numbered variables start at 0, and a set line's
// "from", where it has one, says the value it moved from. A line that is no
// JSON object is passed over: the trace is the bench's own.
Reached reached_from_trace(const std::string& trace, const Probed& probed);

}  // namespace bench
