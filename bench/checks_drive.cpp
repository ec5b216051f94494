// Checks that drive the gauge as a host does and watch what it calls.
#include <cmath>
#include <cstdio>
#include <limits>

#include "alloc_hooks.h"
#include "check.h"
#include "random.h"

namespace bench {
namespace {

// Drives a loaded gauge through the host and turns what it does into findings. The header version
// decides whether a check calls services or the separate routines such as install, update and
// kill. The lifecycle check notes a position in the host's call log, runs a routine and reads the
// entries after it. The allocation check counts calls through an import watch instead, and the
// random check mixes seeded actions until the host records a fault.
bool is_version_800(const host::Host& h) { return h.header()->header_version == HEADER_VERSION_800; }

using host::SERVICE_EVALUATE;
using host::SERVICE_RELEASE;
using host::SERVICE_RESET;
using host::SERVICE_SETUP;

// The host operations called since `mark`, names only.
std::vector<std::string> ops_since(const host::Host& h, size_t mark) {
  // `mark` is the log's size before the routine ran, so take it anew before each call to be
  // judged.
  std::vector<std::string> out;
  for (size_t i = mark; i < h.calls().size(); ++i)
    if (h.calls()[i].op) out.push_back(h.calls()[i].name);
  return out;
}

std::string join(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s.empty() ? "nothing" : s;
}

// The element and mouse operations a routine may forward to; key events
// and variable operations may come anywhere.
bool forwarding(const std::string& op) { return op.rfind("elements_", 0) == 0 || op.rfind("mouse_areas_", 0) == 0; }

// Compares the whole list, so a missing, extra, repeated or misordered operation fails. Operations
// that forwarding() doesn't accept are dropped first and never count against the routine.
void expect_ops(Findings& out, const host::Host& h, size_t mark, const char* routine,
                const std::vector<std::string>& want) {
  std::vector<std::string> got;
  for (const std::string& op : ops_since(h, mark))
    if (forwarding(op)) got.push_back(op);
  if (got != want) out.fail(std::string(routine) + " called " + join(got) + "; a host expects " + join(want));
}

// Centres of the click areas the host has.
std::vector<std::pair<int, int>> click_points(const host::Host& h) {
  std::vector<std::pair<int, int>> points;
  MOUSE_AREA* a = is_version_800(h) ? h.header()->mouse_areas : h.installed_areas();
  // The list is the module's own memory and may lack its end, so each entry is checked to lie in
  // the image before it is read, and the walk stops after 64.
  for (int n = 0; a && n < 64 && h.in_image(a + n, sizeof *a) && a[n].area_kind != AREA_LIST_END; ++n)
    if (a[n].area_kind == AREA_CLICK)
      points.push_back({a[n].box_x + a[n].box_width / 2, a[n].box_y + a[n].box_height / 2});
  return points;
}

void report_faults(Findings& out, const host::Host& h) {
  for (const std::string& f : h.faults()) out.fail(f);
}

void lifecycle_610(host::Host& h, Findings& out) {
  size_t mark = h.calls().size();
  h.install();
  // The order is part of the rule: elements first, then the areas installed, then registered.
  expect_ops(out, h, mark, "install", {"elements_install", "mouse_areas_install", "mouse_areas_register"});
  if (!h.areas_registered()) out.fail("install did not register the mouse areas");
  for (int i = 0; i < 5; ++i) {
    // Taken again for every update, so each of the five must forward exactly one elements_update.
    mark = h.calls().size();
    h.update();
    expect_ops(out, h, mark, "update", {"elements_update"});
  }
  for (auto [x, y] : click_points(h)) {
    mark = h.calls().size();
    if (!h.click(x, y)) out.fail("a click at " + std::to_string(x) + "," + std::to_string(y) + " reached no handler");
    // An empty list means the handler may forward no element or mouse operation. The update after
    // it runs so that a fault caused by the click's new state can still show.
    expect_ops(out, h, mark, "a click handler", {});
    h.update();
  }
  struct {
    const char* routine;
    void (*call)(host::Host&);
    const char* op;
  } plain[] = {
      {"initialize", [](host::Host& x) { x.initialize(); }, "elements_initialize"},
      {"query", [](host::Host& x) { x.query(); }, "elements_query"},
      {"generate", [](host::Host& x) { x.generate(0x1234); }, "elements_generate"},
      {"draw", [](host::Host& x) { x.draw(); }, "elements_draw"},
  };
  for (auto& p : plain) {
    mark = h.calls().size();
    p.call(h);
    expect_ops(out, h, mark, p.routine, {p.op});
  }
  for (size_t i = mark; i < h.calls().size(); ++i)
    if (h.calls()[i].name == "elements_generate" && h.calls()[i].args.size() == 2 && h.calls()[i].args[1] != 0x1234)
      out.fail("generate did not pass its value on unchanged");
  mark = h.calls().size();
  h.kill();
  // The areas must be unregistered before the elements are killed.
  expect_ops(out, h, mark, "kill", {"mouse_areas_unregister", "elements_kill"});
  if (h.areas_registered()) out.fail("kill left the mouse areas registered");
}

void lifecycle_800(host::Host& h, Findings& out) {
  size_t mark = h.calls().size();
  // The second evaluate runs the gauge after a reset, before release ends the sequence.
  for (uint32_t s : {SERVICE_SETUP, SERVICE_EVALUATE, SERVICE_RESET, SERVICE_EVALUATE, SERVICE_RELEASE}) h.service(s);
  for (const std::string& op : ops_since(h, mark))
    if (forwarding(op)) out.fail("a version-800 gauge called " + op + "; it must use only the variable operations");
}

}  // namespace

void check_lifecycle(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  if (is_version_800(h))
    lifecycle_800(h, out);
  else
    lifecycle_610(h, out);
  // Comes last, so it gathers the faults of the whole sequence.
  report_faults(out, h);
}

void check_allocation(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  AllocationWatch watch;
  bool v800 = is_version_800(h);
  // Install and kill may allocate (a sound library does); the hot paths not.
  if (v800)
    h.service(SERVICE_SETUP);
  else
    h.install();
  // Attached after setup or install, and detached before release or kill, so only the phases
  // between are counted.
  if (!watch.attach(h.module_handle())) {
    out.fail("cannot read the module's import table to watch its allocations");
    return;
  }
  // Counts are cleared before each phase, so a finding names the phase that allocated. One
  // allocation in each of the 20 updates is reported as 20 times.
  auto phase = [&](const char* what, auto run) {
    watch.reset();
    run();
    for (auto& [routine, n] : watch.counts())
      out.fail(std::string(what) + " allocated " + std::to_string(n) + " time(s) through " + routine);
  };
  phase("update (with the state routines)", [&] {
    for (int i = 0; i < 20; ++i) v800 ? h.service(SERVICE_EVALUATE) : h.update();
  });
  phase("a click handler", [&] {
    for (auto [x, y] : click_points(h)) h.click(x, y);
  });
  // The cast discards frame()'s result, since both arms of the conditional must be void.
  phase("draw (with the state routines)", [&] { v800 ? (void)h.frame() : h.draw(); });
  watch.detach();
  if (v800)
    h.service(SERVICE_RELEASE);
  else
    h.kill();
}

void check_random(const std::string&, host::Host& h, const CheckOptions& o, Findings& out) {
  // Edge values: both zeros, pairs on either side of a step such as 2.999 and 3.0, numbers too
  // large for an integer, NaN and the infinities.
  static const double values[] = {0.0, -0.0, 1.0, -1.0, 2.999, 3.0, 16000.0, 16000.5, -12.0, 3500.0, -2000.0,
                                  -1999.99, 1e308, -1e308, 4294967295.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
  static const uint32_t variables[] = {1, 163, 328, 332, 341, 614};
  static const char* const names[] = {"windshield_anti_ice", "windshield_anti_fog"};
  bool v800 = is_version_800(h);
  // Every choice below draws from this one generator, so the seed replays a run. Adding, removing
  // or moving a draw changes what an old seed does.
  host::Random rng(o.seed);
  double tick = 0;
  bool installed = false;
  auto up = [&] {
    v800 ? h.service(SERVICE_SETUP) : h.install();
    installed = true;
  };
  auto down = [&] {
    v800 ? h.service(SERVICE_RELEASE) : h.kill();
    installed = false;
  };
  up();
  for (int step = 1; step <= o.steps; ++step) {
    char what[128];
    // Drawn even when the gauge is not installed and the step can only install it again.
    int choice = int(rng.below(100));
    if (!installed) {
      std::snprintf(what, sizeof what, "install again");
      up();
    } else if (choice < 25) {
      uint32_t var = variables[rng.below(std::size(variables))];
      // Three times in four a table value; otherwise a spread around zero, where a unit() of 0.75
      // gives 10000.
      double v = rng.below(4) ? values[rng.below(std::size(values))] : (rng.unit() - 0.5) * 40000.0;
      std::snprintf(what, sizeof what, "set %u %g", var, v);
      h.set_variable(var, v);
    } else if (choice < 35) {
      // Ticks advance by one mostly, and sometimes jump, stall, run back or wrap.
      static const double moves[] = {1, 1, 1, 0, 9, 1000, -5, 4294967296.0};
      tick += moves[rng.below(std::size(moves))];
      std::snprintf(what, sizeof what, "tick %.0f", tick);
      h.set_variable(1, tick);
    } else if (choice < 45) {
      const char* name = names[rng.below(2)];
      // Gives -1, 0, 1 or 2, so values beyond a plain on and off are tried too.
      int32_t v = int32_t(rng.below(4)) - 1;
      std::snprintf(what, sizeof what, "named %s %d", name, v);
      h.named(name) = v;
    } else if (choice < 60) {
      auto points = click_points(h);
      int x, y;
      // Two clicks in three hit the centre of an area when there are any; the rest land anywhere
      // from -20 to 379 across and -20 to 279 down, so some miss or fall at negative positions.
      if (!points.empty() && rng.below(3)) {
        auto p = points[rng.below(points.size())];
        x = p.first;
        y = p.second;
      } else {
        x = int(rng.below(400)) - 20;
        y = int(rng.below(300)) - 20;
      }
      std::snprintf(what, sizeof what, "click %d %d", x, y);
      h.click(x, y);
    } else if (choice < 88) {
      // Usually 1 to 3 updates; one time in five the run may be as long as 250.
      int n = 1 + int(rng.below(rng.below(5) ? 3 : 250));
      std::snprintf(what, sizeof what, "update %d", n);
      for (int i = 0; i < n; ++i) v800 ? h.service(SERVICE_EVALUATE) : h.update();
    } else if (choice < 94) {
      std::snprintf(what, sizeof what, "draw");
      v800 ? (void)h.frame() : h.draw();
    } else if (choice < 97 && v800) {
      static const uint32_t services[] = {0, 1, 5, 7, 10, 11, 13, 0x7fffffff, 0xffffffff};
      uint32_t s = services[rng.below(std::size(services))];
      std::snprintf(what, sizeof what, "service %u", s);
      h.service(s);
    } else {
      std::snprintf(what, sizeof what, "kill");
      down();
    }
    // The last step reached is what a crash report shows.
    std::printf("@ seed %llu step %d: %s\n", static_cast<unsigned long long>(o.seed), step, what);
    // Stops at the first step after which a fault is on record, and names the seed and step needed
    // to replay it.
    if (!h.faults().empty()) {
      out.fail("seed " + std::to_string(o.seed) + " step " + std::to_string(step) + " (" + what +
               "): " + h.faults()[0]);
      return;
    }
  }
  // Skipped when the last step was already a kill, so a gauge is not taken down twice. The report
  // after it catches a fault raised by this final call, which no step would show.
  if (installed) down();
  report_faults(out, h);
}

}  // namespace bench
