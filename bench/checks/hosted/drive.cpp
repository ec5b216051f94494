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
#include "checks/hosted/check_reach.h"
#include "checks/hosted/hosted.h"
#include "host/area_list.h"
#include "checks/hosted/gauge_variables.h"
#include "checks/hosted/flood_rate.h"
#include "checks/hosted/step_record.h"
#include "checks/hosted/thread_watch.h"
#include "checks/hosted/time_budget.h"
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

// Where the lifecycle's faults came from: from each fault's number on,
// the words before it, until the next phase.
struct Phases {
  std::vector<std::pair<size_t, std::string>> from;
  void begin(const host::Host& h, std::string words) { from.push_back({h.faults().size(), std::move(words)}); }
  void report(Findings& out, const host::Host& h) const {
    for (size_t i = 0; i < h.faults().size(); ++i) {
      std::string words;
      for (const auto& [first, w] : from)
        if (first <= i) words = w;
      fail_fault(out, h, i, words);
    }
  }
};

// What a host does as a panel opens, before the gauge's first update and
// right after each install, as scenario steps: the variables install used
// set to 1 (a lamp lit as the panel opens), each click area clicked, a
// frame drawn and a version-800 gauge sent the reset service. A state
// routine or handler that reads what only an update makes is found here.
std::vector<Step> panel_opening(host::Host& h) {
  GaugeVariables used = gauge_variables(h);
  std::vector<Step> steps;
  auto add = [&](Step::Kind kind) -> Step& {
    steps.emplace_back().kind = kind;
    return steps.back();
  };
  for (uint32_t id : used.numbered)
    if (id != 1) {
      Step& s = add(Step::SET);
      s.variable = id;
      s.value = 1;
    }
  for (const std::string& name : used.named) {
    Step& s = add(Step::NAMED);
    s.name = name;
    s.named_value = 0;  // as a host holds a name no one set: the walk moves it
  }
  for (auto [x, y] : click_points(h)) {
    Step& s = add(Step::CLICK);
    s.x = x;
    s.y = y;
  }
  if (h.version_800() || h.header()->draw_routine) add(Step::FRAME);
  if (h.version_800()) add(Step::SERVICE).service = host::SERVICE_RESET;
  return steps;
}

void open_panel_lifecycle(host::Host& h) {
  for (const Step& s : panel_opening(h)) switch (s.kind) {
      case Step::SET: h.set_variable(s.variable, s.value); break;
      case Step::NAMED: h.named(s.name) = s.named_value; break;
      case Step::CLICK: h.click(s.x, s.y); break;
      case Step::FRAME: h.draw(); break;
      default: h.service(s.service); break;
    }
}

}  // namespace

void check_lifecycle(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  // The host itself faults a routine that passes its call on otherwise
  // than a host expects, here as in run: those faults are findings too.
  Phases phases;
  phases.begin(h, "");
  h.install();
  if (!h.areas_registered()) out.fail(FindingId::areas_not_registered, "install did not register the mouse areas");
  phases.begin(h, "as the panel opened, before the first update (variables set, each area clicked, a frame drawn): ");
  open_panel_lifecycle(h);
  phases.begin(h, "");
  // More updates in a row than a flood takes.
  for (int i = 0; i < FLOOD_UPDATES + 2; ++i) h.update();
  reach(h);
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
      out.fail(FindingId::click_no_handler,
               "a click at " + std::to_string(p.x) + "," + std::to_string(p.y) + " reached no handler");
    h.update();
    reach(h);
  }
  if (!h.version_800()) {
    // Routines a version-800 gauge has no counterpart of.
    h.initialize();
    h.query();
    size_t mark = h.calls().size();
    h.generate(0x1234);
    for (size_t i = mark; i < h.calls().size(); ++i)
      if (h.calls()[i].name == "elements_generate" && h.calls()[i].args.size() == 2 && h.calls()[i].args[1] != 0x1234)
        out.fail(FindingId::generate_value, "generate did not pass its value on unchanged");
  } else {
    h.reset();
  }
  h.draw();
  reach(h);
  h.kill();
  reach(h);
  if (h.areas_registered()) out.fail(FindingId::areas_left_registered, "kill left the mouse areas registered");
  // The panel opened again: installed, sent the same before an update.
  if (h.faults().empty()) {
    phases.begin(h, "as the panel opened again, right after install again, before an update: ");
    h.clear_calls();
    h.install();
    open_panel_lifecycle(h);
    phases.begin(h, "");
    h.update();
    h.kill();
  }
  phases.report(out, h);
  for (const StartedThread& t : threads_started()) {
    if (t.at_load) {
      char start[16];
      std::snprintf(start, sizeof start, "0x%x", unsigned(t.start));
      out.fail(FindingId::thread_started,
               std::string("DllMain started a thread at load, its start at offset ") + start +
                   " of the module; a host calls a gauge on its one thread, and this one runs beside every routine "
                   "the checks call, so what they see may differ from run to run");
      continue;
    }
    out.fail(FindingId::thread_started, t.routine + " started a thread through " + t.how +
                                            "; a host calls a gauge on its one thread, and the bench lets this one run "
                                            "only while that routine waits for it");
  }
  judge_times(h, out);
}

void check_allocation(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  AllocationWatch watch;
  // Install and kill may allocate (a sound library does); the hot paths not.
  h.install();
  if (!watch.attach(h.module_handle())) {
    out.fail(FindingId::allocation_unwatched, "cannot read the module's import table to watch its allocations");
    return;
  }
  auto phase = [&](const char* what, auto run) {
    watch.reset();
    run();
    for (auto& [routine, n] : watch.counts())
      out.fail(FindingId::allocation, std::string(what) + " allocated " + std::to_string(n) + " time(s) through " + routine);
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
  judge_times(h, out);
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

// One step of the walk, drawn once: the scenario step that makes its
// calls, which is both recorded and run. A tick is a set of variable 1
// that is said as a tick.
struct WalkStep {
  Step step;
  bool tick = false;
};

// What the walk knows of the gauge as it goes.
struct Walk {
  Walk(host::Host& host, unsigned long long seed) : h(host), seed(seed) {}
  host::Host& h;
  unsigned long long seed;
  bool installed = false;
  GaugeVariables vars;
  std::map<uint32_t, std::vector<StateBoundary>> near;
  bool ticks = false;  // the gauge reads the tick counter, variable 1
  size_t scanned = 0;  // calls already read for variables
  host::Canvas canvas{};
  double tick = 0;
};

// The probing calls the state routines, which may change what the gauge
// does next: recorded too, marked as probing.
std::vector<StateBoundary> probe(host::Host& h, const std::vector<uint32_t>& ids) {
  reach(h);
  record_probing(true);
  std::vector<StateBoundary> found = state_boundaries(h, ids);
  record_probing(false);
  reach_pass_over(h);
  reach_boundaries(found);
  return found;
}

// The first fault, said where the walk met it, as the finding and as
// the repro's failure.
void fail_at(Findings& out, const host::Host& h, const std::string& where) {
  fail_fault(out, h, 0, where);
  record_failure(h.faults()[0], h.fault_kinds()[0]);
}

void take_step(Walk& w, const WalkStep& next);

// The panel's opening (panel_opening) as walk steps, each recorded as it
// is taken, up to the first fault.
void open_panel(Walk& w) {
  for (const Step& s : panel_opening(w.h)) {
    if (!w.h.faults().empty()) return;
    take_step(w, WalkStep{s});
  }
}

// The variables are the gauge's own: those its icons, install and first
// update use, with the places its state routines react to. False when
// the gauge faulted on the way, which `out` then says.
bool start_walk(Walk& w, Findings& out) {
  host::Host& h = w.h;
  check_progress("seed %llu before step 1: install, the panel's opening, an update, probing the state routines\n", w.seed);
  h.install();  // a scenario's own, before its first step
  w.installed = true;
  if (!h.faults().empty()) {
    fail_at(out, h, "seed " + std::to_string(w.seed) + " before step 1 (install): ");
    return false;
  }
  open_panel(w);
  if (!h.faults().empty()) {
    fail_at(out, h, "seed " + std::to_string(w.seed) +
                        " before step 1 (as the panel opened, before the first update: variables set, each area "
                        "clicked, a frame drawn): ");
    return false;
  }
  Step first = step_of(Step::UPDATE);
  first.updates = 1;
  record_step(first);
  h.update();
  w.vars = gauge_variables(h);
  std::vector<StateBoundary> boundaries = probe(h, w.vars.numbered);
  check_progress("seed %llu before step 1: variables %s\n", w.seed, describe(w.vars, boundaries).c_str());
  if (!h.faults().empty()) {
    fail_at(out, h, "seed " + std::to_string(w.seed) + " before step 1 (install, the panel's opening, an update, probing the state routines): ");
    return false;
  }
  for (const StateBoundary& b : boundaries) w.near[b.variable].push_back(b);
  w.ticks = std::count(w.vars.numbered.begin(), w.vars.numbered.end(), 1u) != 0;
  w.scanned = h.calls().size();
  w.canvas = h.canvas();
  w.tick = h.variable(1);
  return true;
}

// Variables a gauge first uses later (in a click handler, say) join in
// once it has used them.
void learn(Walk& w, int step) {
  GaugeVariables seen = gauge_variables(w.h, w.scanned);
  w.scanned = w.h.calls().size();
  GaugeVariables added;
  for (uint32_t id : seen.numbered)
    if (!std::count(w.vars.numbered.begin(), w.vars.numbered.end(), id)) added.numbered.push_back(id);
  for (const std::string& name : seen.named)
    if (!std::count(w.vars.named.begin(), w.vars.named.end(), name)) added.named.push_back(name);
  if (added.numbered.empty() && added.named.empty()) return;
  std::vector<StateBoundary> found = probe(w.h, added.numbered);
  for (const StateBoundary& b : found) w.near[b.variable].push_back(b);
  check_progress("seed %llu after step %d: variables %s\n", w.seed, step, describe(added, found).c_str());
  w.vars.numbered.insert(w.vars.numbered.end(), added.numbered.begin(), added.numbered.end());
  std::sort(w.vars.numbered.begin(), w.vars.numbered.end());
  w.vars.named.insert(w.vars.named.end(), added.named.begin(), added.named.end());
  std::sort(w.vars.named.begin(), w.vars.named.end());
  w.ticks = w.ticks || std::count(added.numbered.begin(), added.numbered.end(), 1u);
}

// The next step, its choice and then its numbers drawn from `rng`, in
// the order a seed has always given them.
WalkStep draw_step(Walk& w, host::Random& rng) {
  WalkStep next;
  Step& st = next.step;
  int choice = int(rng.below(100));
  if (!w.installed) {
    st.kind = Step::INSTALL;
  } else if (choice < 25 && !w.vars.numbered.empty()) {
    st.kind = Step::SET;
    st.variable = w.vars.numbered[rng.below(w.vars.numbered.size())];
    st.value = draw_value(rng, w.near[st.variable]);
  } else if (choice < 35 && w.ticks) {
    // Ticks advance by one mostly, and sometimes jump, stall, run back or wrap.
    static const double moves[] = {1, 1, 1, 0, 9, 1000, -5, 4294967296.0};
    w.tick += moves[rng.below(std::size(moves))];
    st.kind = Step::SET;
    st.variable = 1;
    st.value = w.tick;
    next.tick = true;
  } else if (choice < 45 && !w.vars.named.empty()) {
    st.kind = Step::NAMED;
    st.name = w.vars.named[rng.below(w.vars.named.size())];
    st.named_value = draw_cell(rng);
  } else if (choice >= 45 && choice < 60) {
    st.kind = Step::CLICK;
    auto points = click_points(w.h);
    if (!points.empty() && rng.below(3)) {
      auto p = points[rng.below(points.size())];
      st.x = p.first;
      st.y = p.second;
    } else {
      st.x = int(rng.below(uint64_t(w.canvas.width) + 40)) - 20;
      st.y = int(rng.below(uint64_t(w.canvas.height) + 40)) - 20;
    }
  } else if (choice < 88) {
    st.kind = Step::UPDATE;
    st.updates = 1 + int(rng.below(rng.below(5) ? 3 : 250));
  } else if (choice < 94) {
    st.kind = Step::FRAME;
  } else if (choice < 97 && w.h.version_800()) {
    static const uint32_t services[] = {0, 1, 5, 7, 10, 11, 13, 0x7fffffff, 0xffffffff};
    st.kind = Step::SERVICE;
    st.service = services[rng.below(std::size(services))];
  } else {
    st.kind = Step::KILL;
  }
  return next;
}

// The step as the walk's progress and findings say it: "set 163 -2000",
// "tick 12", "draw"; cut at 159 bytes.
std::string step_words(const WalkStep& next) {
  const Step& st = next.step;
  char what[160];
  switch (st.kind) {
    case Step::INSTALL: std::snprintf(what, sizeof what, "install again"); break;
    case Step::SET:
      if (next.tick)
        std::snprintf(what, sizeof what, "tick %.0f", st.value);
      else
        std::snprintf(what, sizeof what, "set %u %.17g", st.variable, st.value);
      break;
    case Step::NAMED: std::snprintf(what, sizeof what, "named %s %d", st.name.c_str(), st.named_value); break;
    case Step::CLICK: std::snprintf(what, sizeof what, "click %d %d", st.x, st.y); break;
    case Step::UPDATE: std::snprintf(what, sizeof what, "update %d", int(st.updates)); break;
    case Step::FRAME: std::snprintf(what, sizeof what, "draw"); break;
    case Step::SERVICE: std::snprintf(what, sizeof what, "service %u", st.service); break;
    default: std::snprintf(what, sizeof what, "kill"); break;
  }
  return what;
}

// Records the step as the scenario line that makes its calls, before it
// makes them, then makes them.
void take_step(Walk& w, const WalkStep& next) {
  host::Host& h = w.h;
  const Step& st = next.step;
  switch (st.kind) {
    case Step::INSTALL:
      record_step(st);
      h.install();
      w.installed = true;
      break;
    case Step::SET:
      record_step(st);
      h.set_variable(st.variable, st.value);
      break;
    case Step::NAMED:
      // A scenario names a variable in one word.
      if (st.name.find_first_of(" \t\r\n") != std::string::npos || st.name.empty())
        record_unfit("a named variable whose name is not one word");
      else
        record_step(st);
      h.named(st.name) = st.named_value;
      break;
    case Step::CLICK:
      record_step(st);
      h.click(st.x, st.y);
      break;
    case Step::UPDATE:
      record_step(st);
      // A routine past the time budget ends the walk (check_random): the
      // rest of a long run of updates would only cost the same again.
      for (long long i = 0; i < st.updates && !h.call_times().past_failure(); ++i) h.update();
      break;
    case Step::FRAME:
      // A frame step draws through the draw routine where there is one,
      // and composes as a version-800 host does otherwise: the same calls,
      // but for a version-610 gauge without one, whose draw faults here.
      if (h.version_800() || h.header()->draw_routine)
        record_step(st);
      else
        record_unfit("a draw of a version-610 gauge that has no draw routine");
      h.draw();
      break;
    case Step::SERVICE:
      record_step(st);
      h.service(st.service);
      break;
    default:
      record_step(st);
      h.kill();
      w.installed = false;
      break;
  }
}

}  // namespace

namespace {

// The walk, which ends early at a fault; and past the time budget, with
// words that say where.
void walk_randomly(host::Host& h, const CheckOptions& o, Findings& out, std::string& stopped) {
  host::Random rng(o.seed);
  Walk w(h, static_cast<unsigned long long>(o.seed));
  if (!start_walk(w, out)) return;
  const std::string seed = "seed " + std::to_string(w.seed);
  for (int step = 1; step <= o.steps; ++step) {
    if (h.call_times().past_failure()) {
      stopped = "; the random walk stopped there, " +
                (step == 1 ? std::string("before its first step") : "after step " + std::to_string(step - 1)) + " of " +
                std::to_string(o.steps) + ", since each further step would cost as much";
      check_progress("seed %llu before step %d: stopped, a routine is past the time budget\n", w.seed, step);
      break;
    }
    const WalkStep next = draw_step(w, rng);
    const std::string what = step_words(next);
    take_step(w, next);
    reach(h, &next.step);
    // The last step reached is what a crash report shows.
    check_progress("seed %llu step %d: %s\n", w.seed, step, what.c_str());
    if (!h.faults().empty()) return fail_at(out, h, seed + " step " + std::to_string(step) + " (" + what + "): ");
    if (next.step.kind == Step::INSTALL) {
      open_panel(w);
      if (!h.faults().empty())
        return fail_at(out, h, seed + " right after step " + std::to_string(step) +
                                   " (install again), as the panel opened again before an update: ");
    }
    if (w.installed) learn(w, step);  // a killed gauge is not evaluated
    // The calls are read: a long run keeps no log of them.
    h.clear_calls();
    reach_pass_over(h);
    w.scanned = 0;
    if (!h.faults().empty())
      return fail_at(out, h, seed + " after step " + std::to_string(step) +
                                 " (probing the state routines over variables it first used there): ");
  }
  if (w.installed) take_step(w, WalkStep{step_of(Step::KILL)});
  reach(h);
  if (!h.faults().empty()) record_failure(h.faults()[0], h.fault_kinds()[0]);
  report_faults(out, h);
}

}  // namespace

void check_random(const std::string&, host::Host& h, const CheckOptions& o, Findings& out) {
  std::string stopped;
  walk_randomly(h, o, out, stopped);
  judge_times(h, out, stopped);
}

}  // namespace bench
