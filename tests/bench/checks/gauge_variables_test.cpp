// The variables a gauge uses and the values its icons react to, found from
// the module alone: the same answers for our gauges as their own records
// give, and for a fixture whose variables no other gauge has.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "checks/hosted/gauge_variables.h"
#include "module_files.h"

namespace {

using testing_support::fixture_path;
using testing_support::module_path;

constexpr double INF = std::numeric_limits<double>::infinity();

double up(double v) { return std::nextafter(v, INF); }
double down(double v) { return std::nextafter(v, -INF); }

struct Case {
  std::string path;
  std::vector<uint32_t> numbered;
  std::vector<std::string> named;
  std::vector<bench::StateBoundary> boundaries;
};

std::vector<Case> cases() {
  return {
      {module_path("thrustlamp"), {163}, {}, {{163, -2000.0, up(-2000.0)}, {163, -1.0, up(-1.0)}}},
      // The door lamp's first update at rest arms its hold, which keeps it
      // lit past 16000: as the gauge stands, 3 is its only boundary.
      {module_path("hatchlamp"), {328, 332}, {}, {{328, 0.0, std::numeric_limits<double>::denorm_min()}, {332, down(3.0), 3.0}}},
      {module_path("flipswitch"), {1}, {}, {}},
      {module_path("frostpane"),
       {341, 614},
       {"windshield_anti_fog", "windshield_anti_ice"},
       {{341, down(-12.0), -12.0}, {614, 3500.0, up(3500.0)}}},
      {fixture_path("own_variables"), {200, 777}, {"foreign_switch"}, {{200, 42.5, up(42.5)}}},
      {fixture_path("own_variables_800"), {300, 301}, {"foreign_mode"}, {{300, down(-7.0), -7.0}}},
  };
}

TEST(GaugeVariables, FoundFromTheModuleAfterInstallAndAnUpdate) {
  for (const Case& c : cases()) {
    host::Host h;
    std::string error;
    ASSERT_TRUE(h.load(c.path, error)) << error;
    h.install();
    h.update();
    bench::GaugeVariables v = bench::gauge_variables(h);
    EXPECT_EQ(v.numbered, c.numbered) << c.path;
    EXPECT_EQ(v.named, c.named) << c.path;
    EXPECT_TRUE(h.faults().empty()) << c.path << ": " << h.faults()[0];
    h.kill();
  }
}

TEST(GaugeVariables, BoundariesAreWhereTheStateFlips) {
  for (const Case& c : cases()) {
    host::Host h;
    std::string error;
    ASSERT_TRUE(h.load(c.path, error)) << error;
    h.install();
    h.update();
    for (uint32_t id : c.numbered) h.set_variable(id, 0.25);
    std::vector<bench::StateBoundary> found = bench::state_boundaries(h, bench::gauge_variables(h).numbered);
    ASSERT_EQ(found.size(), c.boundaries.size()) << c.path;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].variable, c.boundaries[i].variable) << c.path << " #" << i;
      EXPECT_EQ(found[i].below, c.boundaries[i].below) << c.path << " #" << i;
      EXPECT_EQ(found[i].above, c.boundaries[i].above) << c.path << " #" << i;
    }
    // The probing leaves the variables as it found them.
    for (uint32_t id : c.numbered) EXPECT_EQ(h.variable(id), 0.25) << c.path << " variable " << id;
    EXPECT_TRUE(h.faults().empty()) << c.path << ": " << h.faults()[0];
    h.kill();
  }
}

TEST(GaugeVariables, ProbingStopsAtAFault) {
  host::Host h;
  std::string error;
  ASSERT_TRUE(h.load(fixture_path("fault_state_crash"), error)) << error;
  h.install();
  EXPECT_TRUE(bench::state_boundaries(h, {163}).empty());
  ASSERT_EQ(h.faults().size(), 1u);
  EXPECT_NE(h.faults()[0].find("crashed: access violation"), std::string::npos) << h.faults()[0];
}

}  // namespace
