// A module that calls a slot the host does not provide gets a fault, and
// the host carries on.
#include <gtest/gtest.h>

#include "host/host.h"
#include "module_files.h"

namespace {

using testing_support::fixture_path;

struct Fixture {
  host::Host h;
  explicit Fixture(const char* name) {
    std::string error;
    EXPECT_TRUE(h.load(fixture_path(name), error)) << error;
    h.install();
  }
  size_t traps() const {
    size_t n = 0;
    for (const host::Call& c : h.calls()) n += c.op && c.name == "trap";
    return n;
  }
};

TEST(Traps, ASoundModuleCallsNoTrap) {
  Fixture f("fault_none");
  f.h.update();
  f.h.click(5, 5);
  f.h.kill();
  EXPECT_TRUE(f.h.faults().empty());
  EXPECT_EQ(f.traps(), 0u);
}

TEST(Traps, TrapInUpdateIsReportedAndTheHostGoesOn) {
  Fixture f("fault_trap_in_update");
  f.h.update();
  f.h.update();
  ASSERT_EQ(f.h.faults().size(), 2u);
  EXPECT_NE(f.h.faults()[0].find("slot 30 (offset 0x78)"), std::string::npos) << f.h.faults()[0];
  // The element update before the trap happened; the gauge can still be killed.
  f.h.kill();
  EXPECT_EQ(f.h.calls().back().name, "elements_kill");
  EXPECT_EQ(f.traps(), 2u);
}

TEST(Traps, TrapInHandlerIsReported) {
  Fixture f("fault_trap_in_handler");
  EXPECT_TRUE(f.h.click(5, 5));
  ASSERT_EQ(f.h.faults().size(), 1u);
  EXPECT_NE(f.h.faults()[0].find("slot 35"), std::string::npos) << f.h.faults()[0];
  f.h.update();
  EXPECT_EQ(f.h.faults().size(), 1u);
}

TEST(Traps, CrashInAStateRoutineIsReportedAndTheHostGoesOn) {
  Fixture f("fault_state_crash");
  f.h.update();
  f.h.update();
  ASSERT_EQ(f.h.faults().size(), 2u);
  EXPECT_NE(f.h.faults()[0].find("crashed: access violation (0xc0000005)"), std::string::npos) << f.h.faults()[0];
  f.h.kill();
  EXPECT_EQ(f.h.calls().back().name, "elements_kill");
}

}  // namespace
