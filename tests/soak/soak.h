// Model-based soak: a seeded random driver feeds the same steps to a
// built module, through the host, and to a reference model written from
// the gauge's tables, and compares them after every step. A failure names
// its seed and step; SOAK_SEED and SOAK_STEPS replay it.
#pragma once

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gauge_fixture.h"
#include "host/random.h"

namespace soak {

struct Action {
  enum Kind { SET, NAMED, TICK, CLICK, UPDATE, DRAW, SERVICE, CYCLE } kind = UPDATE;
  uint32_t variable = 0;
  double value = 0;
  std::string name;
  int32_t cell = 0;
  int x = 0, y = 0;
  int count = 1;
  uint32_t service = 0;
};

std::string describe(const Action& a);

// Values from the edges the gauges test against, NaN and infinities
// included, and now and then any value.
double boundary_value(host::Random& r, const std::vector<double>& edges);

inline uint64_t seed() {
  const char* s = std::getenv("SOAK_SEED");
  return s ? std::strtoull(s, nullptr, 0) : 20261222;
}

inline int steps() {
  const char* s = std::getenv("SOAK_STEPS");
  return s ? std::atoi(s) : 100000;
}

// Each Model gives: Action next(Random&), void apply(host::Host&, const
// Action&) on both sides, and std::string differs(host::Host&) that is
// empty while the module and the model agree.
template <class Model>
void run(host::Host& h, Model& model) {
  host::Random rng(seed());
  int n = steps();
  for (int step = 1; step <= n; ++step) {
    Action a = model.next(rng);
    model.apply(h, a);
    std::string d = model.differs(h);
    if (!d.empty() || !h.faults().empty()) {
      ADD_FAILURE() << "seed " << seed() << " step " << step << " (" << describe(a) << "): "
                    << (d.empty() ? "host fault: " + h.faults()[0] : d)
                    << "\nreplay with SOAK_SEED=" << seed() << " SOAK_STEPS=" << step;
      return;
    }
    if (h.calls().size() > 100000) h.clear_calls();
  }
}

}  // namespace soak
