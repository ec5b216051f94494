// Checks that drive the gauge as a host does and watch what it calls.
// Every call goes through the host, which sends a version-800 gauge its
// services where a version-610 gauge gets its routines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "checks/hosted/allocation_watch.h"
#include "checks/hosted/hosted.h"
#include "host/area_list.h"
#include "checks/hosted/gauge_variables.h"
#include "checks/hosted/step_record.h"
#include "host/random.h"

namespace bench {
namespace {

// Centres of the click areas the host has.
std::vector<std::pair<int, int>> click_points(const host::Host& h) {
  std::vector<std::pair<int, int>> points;
  host::walk_areas(h, h.installed_areas(), [&](MOUSE_AREA& a, int) {
    if (a.area_kind == AREA_CLICK) points.push_back({a.box_x + a.box_width / 2, a.box_y + a.box_height / 2});
    return true;
  });
  return points;
}

void report_faults(Findings& out, const host::Host& h) {
  for (size_t i = 0; i < h.faults().size(); ++i) fail_fault(out, h, i);
}

}  // namespace

void check_lifecycle(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  // The host itself faults a routine that passes its call on otherwise
  // than a host expects, here as in run: those faults are findings too.
  h.install();
  if (!h.areas_registered()) out.fail(Finding::areas_not_registered, "install did not register the mouse areas");
  for (int i = 0; i < 5; ++i) h.update();
  // Each area once, with an event of its own mask: a left press where it
  // takes one.
  struct Press {
    int x, y;
    uint32_t event;
  };
  std::vector<Press> presses;
  host::walk_areas(h, h.installed_areas(), [&](MOUSE_AREA& a, int) {
    uint32_t event = a.event_mask & AREA_EVENT_CLICK ? AREA_EVENT_CLICK : a.event_mask & (0u - a.event_mask);
    if (a.area_kind == AREA_CLICK && event) presses.push_back({a.box_x + a.box_width / 2, a.box_y + a.box_height / 2, event});
    return true;
  });
  for (const Press& p : presses) {
    if (!h.click(p.x, p.y, p.event))
      out.fail(Finding::click_no_handler,
               "a click at " + std::to_string(p.x) + "," + std::to_string(p.y) + " reached no handler");
    h.update();
  }
  if (!h.version_800()) {
    // Routines a version-800 gauge has no counterpart of.
    h.initialize();
    h.query();
    size_t mark = h.calls().size();
    h.generate(0x1234);
    for (size_t i = mark; i < h.calls().size(); ++i)
      if (h.calls()[i].name == "elements_generate" && h.calls()[i].args.size() == 2 && h.calls()[i].args[1] != 0x1234)
        out.fail(Finding::generate_value, "generate did not pass its value on unchanged");
  } else {
    h.reset();
  }
  h.draw();
  h.kill();
  if (h.areas_registered()) out.fail(Finding::areas_left_registered, "kill left the mouse areas registered");
  report_faults(out, h);
}

void check_allocation(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  AllocationWatch watch;
  // Install and kill may allocate (a sound library does); the hot paths not.
  h.install();
  if (!watch.attach(h.module_handle())) {
    out.fail(Finding::allocation_unwatched, "cannot read the module's import table to watch its allocations");
    return;
  }
  auto phase = [&](const char* what, auto run) {
    watch.reset();
    run();
    for (auto& [routine, n] : watch.counts())
      out.fail(Finding::allocation, std::string(what) + " allocated " + std::to_string(n) + " time(s) through " + routine);
  };
  phase("update (with the state routines)", [&] {
    for (int i = 0; i < 20; ++i) h.update();
  });
  phase("a click handler", [&] {
    for (auto [x, y] : click_points(h)) h.click(x, y);
  });
  phase("draw (with the state routines)", [&] { h.draw(); });
  watch.detach();
  h.kill();
}

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A value for a numbered variable: at or beside a place where the gauge's
// state flips, a special value, or anything over a wide range.
double draw_value(host::Random& rng, const std::vector<StateBoundary>& near) {
  static const double special[] = {0.0,
                                   -0.0,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   INF,
                                   -INF,
                                   std::numeric_limits<double>::max(),
                                   -std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::denorm_min(),
                                   1.0,
                                   -1.0,
                                   4294967295.0,
                                   4294967296.0,
                                   -2147483648.0,
                                   9223372036854775808.0};
  uint64_t kind = near.empty() ? 4 + rng.below(6) : rng.below(10);
  if (kind < 4) {
    const StateBoundary& b = near[rng.below(near.size())];
    switch (rng.below(4)) {
      case 0: return b.below;
      case 1: return b.above;
      default: {
        double spread = std::max(std::abs(b.below), 1.0) * (rng.below(2) ? 1e-6 : 1e-2) * rng.unit();
        return rng.below(2) ? b.below - spread : b.above + spread;
      }
    }
  }
  if (kind < 6) return special[rng.below(std::size(special))];
  if (kind < 8) return (rng.below(2) ? 1 : -1) * std::pow(10.0, -6.0 + 21.0 * rng.unit());
  return double(int64_t(rng.below(200001)) - 100000);
}

int32_t draw_cell(host::Random& rng) {
  static const int32_t special[] = {0, 0, 1, 1, -1, 2, INT32_MIN, INT32_MAX};
  return rng.below(4) ? special[rng.below(std::size(special))] : int32_t(uint32_t(rng.next()));
}

// The shorter of the two sides of a boundary, as few digits as tell it.
std::string shortest(double v) {
  char text[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

// A step of the lifecycle as the scenario line that makes its calls.
Step step_of(Step::Kind kind) {
  Step st;
  st.kind = kind;
  return st;
}

std::string describe(const GaugeVariables& vars, const std::vector<StateBoundary>& boundaries) {
  std::string s;
  for (uint32_t id : vars.numbered) {
    s += (s.empty() ? "" : ", ") + std::to_string(id);
    std::string at;
    for (const StateBoundary& b : boundaries)
      if (b.variable == id) {
        std::string below = shortest(b.below), above = shortest(b.above);
        at += (at.empty() ? "" : " ") + (below.size() < above.size() ? below : above);
      }
    if (!at.empty()) s += " (flips at " + at + ")";
  }
  for (const std::string& name : vars.named) s += (s.empty() ? "" : ", ") + name;
  return s.empty() ? "none" : s;
}

}  // namespace

void check_random(const std::string&, host::Host& h, const CheckOptions& o, Findings& out) {
  host::Random rng(o.seed);
  const auto seed = static_cast<unsigned long long>(o.seed);
  bool installed = false;
  // Each step is recorded as the scenario line that makes its calls,
  // before it makes them.
  auto up = [&] {
    record_step(step_of(Step::INSTALL));
    h.install();
    installed = true;
  };
  auto down = [&] {
    record_step(step_of(Step::KILL));
    h.kill();
    installed = false;
  };
  // The probing calls the state routines, which may change what the gauge
  // does next: recorded too, marked as probing.
  auto probe = [&](const std::vector<uint32_t>& ids) {
    record_probing(true);
    std::vector<StateBoundary> found = state_boundaries(h, ids);
    record_probing(false);
    return found;
  };
  // The variables are the gauge's own: those its icons, install and first
  // update use, with the places its state routines react to.
  check_progress("seed %llu before step 1: install, an update, probing the state routines\n", seed);
  h.install();  // a scenario's own, before its first step
  installed = true;
  Step first = step_of(Step::UPDATE);
  first.updates = 1;
  record_step(first);
  h.update();
  GaugeVariables vars = gauge_variables(h);
  std::vector<StateBoundary> boundaries = probe(vars.numbered);
  check_progress("seed %llu before step 1: variables %s\n", seed, describe(vars, boundaries).c_str());
  if (!h.faults().empty()) {
    fail_fault(out, h, 0, "seed " + std::to_string(o.seed) + " before step 1 (install, an update, probing the state routines): ");
    record_failure(h.faults()[0]);
    return;
  }
  std::map<uint32_t, std::vector<StateBoundary>> near;
  for (const StateBoundary& b : boundaries) near[b.variable].push_back(b);
  bool ticks = std::count(vars.numbered.begin(), vars.numbered.end(), 1u) != 0;
  size_t scanned = h.calls().size();
  // Variables a gauge first uses later (in a click handler, say) join in
  // once it has used them.
  auto learn = [&](int step) {
    GaugeVariables seen = gauge_variables(h, scanned);
    scanned = h.calls().size();
    GaugeVariables added;
    for (uint32_t id : seen.numbered)
      if (!std::count(vars.numbered.begin(), vars.numbered.end(), id)) added.numbered.push_back(id);
    for (const std::string& name : seen.named)
      if (!std::count(vars.named.begin(), vars.named.end(), name)) added.named.push_back(name);
    if (added.numbered.empty() && added.named.empty()) return;
    std::vector<StateBoundary> found = probe(added.numbered);
    for (const StateBoundary& b : found) near[b.variable].push_back(b);
    check_progress("seed %llu after step %d: variables %s\n", seed, step, describe(added, found).c_str());
    vars.numbered.insert(vars.numbered.end(), added.numbered.begin(), added.numbered.end());
    std::sort(vars.numbered.begin(), vars.numbered.end());
    vars.named.insert(vars.named.end(), added.named.begin(), added.named.end());
    std::sort(vars.named.begin(), vars.named.end());
    ticks = ticks || std::count(added.numbered.begin(), added.numbered.end(), 1u);
  };
  const host::Host::Canvas canvas = h.canvas();
  double tick = h.variable(1);

  for (int step = 1; step <= o.steps; ++step) {
    char what[160];
    int choice = int(rng.below(100));
    if (!installed) {
      std::snprintf(what, sizeof what, "install again");
      up();
    } else if (choice < 25 && !vars.numbered.empty()) {
      uint32_t var = vars.numbered[rng.below(vars.numbered.size())];
      double v = draw_value(rng, near[var]);
      std::snprintf(what, sizeof what, "set %u %.17g", var, v);
      Step st = step_of(Step::SET);
      st.variable = var;
      st.value = v;
      record_step(st);
      h.set_variable(var, v);
    } else if (choice < 35 && ticks) {
      // Ticks advance by one mostly, and sometimes jump, stall, run back or wrap.
      static const double moves[] = {1, 1, 1, 0, 9, 1000, -5, 4294967296.0};
      tick += moves[rng.below(std::size(moves))];
      std::snprintf(what, sizeof what, "tick %.0f", tick);
      Step st = step_of(Step::SET);
      st.variable = 1;
      st.value = tick;
      record_step(st);
      h.set_variable(1, tick);
    } else if (choice < 45 && !vars.named.empty()) {
      const std::string& name = vars.named[rng.below(vars.named.size())];
      int32_t v = draw_cell(rng);
      std::snprintf(what, sizeof what, "named %s %d", name.c_str(), v);
      // A scenario names a variable in one word.
      if (name.find_first_of(" \t\r\n") != std::string::npos || name.empty()) {
        record_unfit("a named variable whose name is not one word");
      } else {
        Step st = step_of(Step::NAMED);
        st.name = name;
        st.named_value = v;
        record_step(st);
      }
      h.named(name) = v;
    } else if (choice >= 45 && choice < 60) {
      auto points = click_points(h);
      int x, y;
      if (!points.empty() && rng.below(3)) {
        auto p = points[rng.below(points.size())];
        x = p.first;
        y = p.second;
      } else {
        x = int(rng.below(uint64_t(canvas.width) + 40)) - 20;
        y = int(rng.below(uint64_t(canvas.height) + 40)) - 20;
      }
      std::snprintf(what, sizeof what, "click %d %d", x, y);
      Step st = step_of(Step::CLICK);
      st.x = x;
      st.y = y;
      record_step(st);
      h.click(x, y);
    } else if (choice < 88) {
      int n = 1 + int(rng.below(rng.below(5) ? 3 : 250));
      std::snprintf(what, sizeof what, "update %d", n);
      Step st = step_of(Step::UPDATE);
      st.updates = n;
      record_step(st);
      for (int i = 0; i < n; ++i) h.update();
    } else if (choice < 94) {
      std::snprintf(what, sizeof what, "draw");
      // A frame step draws through the draw routine where there is one,
      // and composes as a version-800 host does otherwise: the same calls,
      // but for a version-610 gauge without one, whose draw faults here.
      if (h.version_800() || h.header()->draw_routine)
        record_step(step_of(Step::FRAME));
      else
        record_unfit("a draw of a version-610 gauge that has no draw routine");
      h.draw();
    } else if (choice < 97 && h.version_800()) {
      static const uint32_t services[] = {0, 1, 5, 7, 10, 11, 13, 0x7fffffff, 0xffffffff};
      uint32_t s = services[rng.below(std::size(services))];
      std::snprintf(what, sizeof what, "service %u", s);
      Step st = step_of(Step::SERVICE);
      st.service = s;
      record_step(st);
      h.service(s);
    } else {
      std::snprintf(what, sizeof what, "kill");
      down();
    }
    // The last step reached is what a crash report shows.
    check_progress("seed %llu step %d: %s\n", seed, step, what);
    if (!h.faults().empty()) {
      fail_fault(out, h, 0, "seed " + std::to_string(o.seed) + " step " + std::to_string(step) + " (" + what + "): ");
      record_failure(h.faults()[0]);
      return;
    }
    if (installed) learn(step);  // a killed gauge is not evaluated
    // The calls are read: a long run keeps no log of them.
    h.clear_calls();
    scanned = 0;
    if (!h.faults().empty()) {
      fail_fault(out, h, 0, "seed " + std::to_string(o.seed) + " after step " + std::to_string(step) +
                                " (probing the state routines over variables it first used there): ");
      record_failure(h.faults()[0]);
      return;
    }
  }
  if (installed) down();
  if (!h.faults().empty()) record_failure(h.faults()[0]);
  report_faults(out, h);
}

}  // namespace bench
