// The host variables a loaded gauge uses, found from the module itself
// rather than from any list of gauges, and the values at which its icons
// react to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace bench {

struct GaugeVariables {
  std::vector<uint32_t> numbered;  // host variable numbers, ascending, no 0
  std::vector<std::string> named;  // names bound by variable_init_by_name, ascending
};

// The icons' state variables (either header version), and the variables
// the gauge refreshed or bound by name in the calls the host has logged
// from `from_call` on. A gauge refreshes some only while updating or
// handling a click, so call this after install and an update or two, and
// again with the log's old length to learn what later calls added;
// clear_calls() forgets what the log showed.
GaugeVariables gauge_variables(host::Host& h, size_t from_call = 0);

// A place where some icon's state (or an element's HIDE_ELEMENT bit)
// changes as one numbered variable moves: the state at `below` differs from
// the state at `above`, the next double up.
struct StateBoundary {
  uint32_t variable = 0;
  double below = 0;
  double above = 0;
};

// Finds the boundaries by probing: each variable in turn is set to values
// from -inf to inf, with the others held at their current values, all high
// and all low, and the host evaluates the gauge as it does before a frame;
// where two neighbouring values give different states, bisection finds the
// two adjacent doubles between which the state flips. The gauge's state
// routines (and a version-800 gauge's evaluation service) run many times,
// so whatever a gauge counts or latches in them moves; the variables get
// back their values and the gauge is evaluated once more with them. Probing stops at the first host fault, which stays in
// h.faults(). Boundaries come sorted by variable, then value.
std::vector<StateBoundary> state_boundaries(host::Host& h, const std::vector<uint32_t>& variables);

}  // namespace bench
