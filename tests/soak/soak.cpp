/*
 * Turns an action into the short text a failure message quotes, and draws test values that crowd
 * around the thresholds a model names, mixed with special doubles and ordinary numbers.
 */
#include "soak.h"

#include <sstream>

namespace soak {

std::string describe(const Action& a) {
  std::ostringstream s;
  switch (a.kind) {
    case Action::SET: s << "set " << a.variable << " " << a.value; break;
    case Action::NAMED: s << "named " << a.name << " " << a.cell; break;
    case Action::TICK: s << "tick " << a.value; break;
    case Action::CLICK: s << "click " << a.x << " " << a.y; break;
    case Action::UPDATE: s << "update " << a.count; break;
    case Action::DRAW: s << "draw"; break;
    case Action::SERVICE: s << "service " << a.service; break;
    case Action::CYCLE: s << "kill and install"; break;
  }
  return s.str();
}

double boundary_value(host::Random& r, const std::vector<double>& edges) {
  static const double always[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
  // Half the draws go to the edges, a fifth to the special values and the rest to ordinary
  // numbers. With no edges given, their half falls through to the special values.
  uint64_t pick = r.below(10);
  if (pick < 5 && !edges.empty()) {
    double e = edges[r.below(edges.size())];
    // The edge itself, or the next double either side of it.
    switch (r.below(3)) {
      case 0: return e;
      // Around an edge of 0.0 the neighbours are the smallest subnormals, negative and positive.
      case 1: return std::nextafter(e, -INFINITY);
      default: return std::nextafter(e, INFINITY);
    }
  }
  if (pick < 7) return always[r.below(std::size(always))];
  return (r.unit() - 0.5) * 50000.0;
}

}  // namespace soak
