// The variables a gauge uses, read from its icons and its calls, and where its icons flip.
#include "checks/hosted/gauge_variables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "checks/hosted/step_record.h"

namespace bench {
namespace {

HOST_VARIABLE* variable_at(const host::Host& h, uint32_t address) {
  auto* v = reinterpret_cast<HOST_VARIABLE*>(uintptr_t(address));
  return h.in_image(v, sizeof *v) ? v : nullptr;
}

std::string text_at(const host::Host& h, uint32_t address) {
  return h.text_at(reinterpret_cast<const char*>(uintptr_t(address)));
}

// Doubles in order as integers, so that bisection ends on two neighbours
// whatever their magnitude: -0 and 0 share a key.
int64_t order_key(double d) {
  int64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits >= 0 ? bits : -(bits & std::numeric_limits<int64_t>::max());
}

double from_key(int64_t key) {
  int64_t bits = key >= 0 ? key : (-key) | std::numeric_limits<int64_t>::min();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Probe points: 0, then 1, 2 and 5 times every power of ten from 1e-3 to
// 1e15 on both sides, the largest doubles and the infinities.
std::vector<double> probe_values() {
  std::vector<double> v = {0.0, std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()};
  for (int e = -3; e <= 15; ++e)
    for (double m : {1.0, 2.0, 5.0}) v.push_back(m * std::pow(10.0, e));
  size_t positive = v.size();
  for (size_t i = 1; i < positive; ++i) v.push_back(-v[i]);
  std::sort(v.begin(), v.end());
  return v;
}

// What the host would draw, as far as a variable can change it.
using Look = std::vector<std::pair<int, bool>>;

}  // namespace

GaugeVariables gauge_variables(host::Host& h, size_t from_call) {
  std::set<uint32_t> numbered;
  std::set<std::string> named;
  for (const host::ElementView& v : h.elements())
    if (v.element->element_kind == ICON_ELEMENT_KIND)
      if (uint32_t id = host::icon_parts(h.header(), v.element).variable->var_id) numbered.insert(id);
  for (size_t i = from_call; i < h.calls().size(); ++i) {
    const host::Call& c = h.calls()[i];
    if (!c.op) continue;
    if (c.name == "variable_refresh" && c.args.size() == 1) {
      if (HOST_VARIABLE* v = variable_at(h, c.args[0]); v && v->var_id) numbered.insert(v->var_id);
    } else if (c.name == "variable_init_by_name" && c.args.size() == 2) {
      if (std::string name = text_at(h, c.args[1]); !name.empty()) named.insert(name);
    }
  }
  return {{numbered.begin(), numbered.end()}, {named.begin(), named.end()}};
}

std::vector<StateBoundary> state_boundaries(host::Host& h, const std::vector<uint32_t>& variables) {
  std::vector<StateBoundary> found;
  if (!h.loaded() || variables.empty()) return found;
  std::map<uint32_t, double> saved;
  for (uint32_t id : variables) saved[id] = h.variable(id);
  const size_t faults = h.faults().size();
  // What probing does to the gauge is recorded as scenario steps, for a
  // repro whose failure it takes part in.
  auto set = [&](uint32_t id, double value) {
    Step st;
    st.kind = Step::SET;
    st.variable = id;
    st.value = value;
    record_step(st);
    h.set_variable(id, value);
  };
  auto evaluate = [&] {
    Step st;
    st.kind = Step::EVALUATE;
    record_step(st);
    h.evaluate();
  };
  auto look = [&](uint32_t id, double value) {
    set(id, value);
    evaluate();
    Look out;
    for (const host::ElementView& v : h.elements()) out.push_back({v.state, v.hidden});
    return out;
  };
  auto faulted = [&] { return h.faults().size() > faults; };
  const std::vector<double> probes = probe_values();
  std::set<std::pair<uint32_t, int64_t>> seen;
  // Enough for any threshold a gauge writes; a state routine that flips
  // at every step would otherwise make this run long.
  const size_t most_per_variable = 64;

  for (uint32_t id : variables) {
    size_t of_this = 0;
    for (int context = 0; context < 3 && !faulted() && of_this < most_per_variable; ++context) {
      for (uint32_t other : variables)
        if (other != id) set(other, context == 0 ? saved[other] : context == 1 ? 1e9 : -1e9);
      Look lo_look = look(id, probes[0]);
      for (size_t i = 1; i < probes.size() && !faulted() && of_this < most_per_variable; ++i) {
        Look hi_look = look(id, probes[i]);
        if (hi_look != lo_look) {
          int64_t lo = order_key(probes[i - 1]), hi = order_key(probes[i]);
          Look at_lo = lo_look;
          while (hi - lo > 1 && !faulted()) {
            int64_t mid = lo + (hi - lo) / 2;
            if (look(id, from_key(mid)) == at_lo)
              lo = mid;
            else
              hi = mid;
          }
          if (!faulted() && seen.insert({id, lo}).second) {
            found.push_back({id, from_key(lo), from_key(hi)});
            ++of_this;
          }
        }
        lo_look = std::move(hi_look);
      }
    }
    for (uint32_t v : variables) set(v, saved[v]);
  }
  for (auto& [id, value] : saved) set(id, value);
  if (!faulted()) evaluate();
  std::sort(found.begin(), found.end(), [](const StateBoundary& a, const StateBoundary& b) {
    return a.variable != b.variable ? a.variable < b.variable : order_key(a.below) < order_key(b.below);
  });
  return found;
}

}  // namespace bench
