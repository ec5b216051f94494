// The standard routines' forwarding and call order, seen through a real
// version-610 module.
#include "gauge_fixture.h"

namespace {

using testing_support::GaugeTest;
using testing_support::word;
using ::testing::ElementsAre;

// Loads the thrustlamp gauge before each test and turns the root element and the installed mouse
// areas into 32-bit words, the form in which recorded call arguments are compared.
class Lifecycle : public GaugeTest {
 protected:
  void SetUp() override { load("thrustlamp"); }
  uint32_t root() { return word(host.root()); }
  uint32_t areas() { return word(host.installed_areas()); }
};

// Runs on the state that loading alone leaves. The empty call list proves that the table address
// did not get there through a gauge routine.
TEST_F(Lifecycle, TableAddressIsWrittenBeforeAnyRoutine) {
  EXPECT_EQ(host.import_table()[0].import_table, host.panels_table());
  EXPECT_EQ(host.import_table()[0].import_id, 0x0Fu);
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(Lifecycle, InstallGoesElementsThenAreasThenRegister) {
  host.install();
  auto calls = ops();
  ASSERT_THAT(op_names(), ElementsAre("elements_install", "mouse_areas_install", "mouse_areas_register"));
  // Both arguments come from the host: its root element and the handle of the loaded module.
  EXPECT_THAT(calls[0].args, ElementsAre(root(), word(host.module_handle())));
  auto* background = reinterpret_cast<STATIC_ELEMENT*>(host.root());
  // Stops here on null, because the next step adds 4 to this pointer and would otherwise compare
  // against the meaningless address 4.
  ASSERT_NE(background->image_data, nullptr);
  // The host record's address plus 4, not the address of the field.
  uint32_t record_plus_4 = word(background->image_data) + 4;
  EXPECT_THAT(calls[1].args, ElementsAre(areas(), word(host.header()), record_plus_4));
  EXPECT_THAT(calls[2].args, ElementsAre(areas(), word(host.header())));
  EXPECT_TRUE(host.areas_registered());
}

TEST_F(Lifecycle, KillUnregistersBeforeKillingTheElements) {
  host.install();
  // Remembers how many calls are recorded so far, so that ops(mark) leaves out the three calls
  // install made.
  size_t mark = host.calls().size();
  host.kill();
  auto calls = ops(mark);
  ASSERT_THAT(op_names(mark), ElementsAre("mouse_areas_unregister", "elements_kill"));
  EXPECT_THAT(calls[0].args, ElementsAre(areas(), word(host.header())));
  EXPECT_THAT(calls[1].args, ElementsAre(root()));
  EXPECT_FALSE(host.areas_registered());
}

// Runs each routine once on an installed gauge. The values 0 and 0xFFFFFFFF check that generate
// passes on both ends of the 32-bit range as they are.
TEST_F(Lifecycle, PlainRoutinesPassTheRootAloneAndGeneratePassesItsValue) {
  host.install();
  struct Case {
    const char* op;
    void (*call)(host::Host&);
    std::vector<uint32_t> extra;
  };
  const Case cases[] = {
      {"elements_query", [](host::Host& h) { h.query(); }, {}},
      {"elements_initialize", [](host::Host& h) { h.initialize(); }, {}},
      {"elements_update", [](host::Host& h) { h.update(); }, {}},
      {"elements_draw", [](host::Host& h) { h.draw(); }, {}},
      {"elements_generate", [](host::Host& h) { h.generate(0xDEADBEEF); }, {0xDEADBEEF}},
      {"elements_generate", [](host::Host& h) { h.generate(0); }, {0}},
      {"elements_generate", [](host::Host& h) { h.generate(0xFFFFFFFF); }, {0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    size_t mark = host.calls().size();
    c.call(host);
    auto calls = ops(mark);
    // Must be an assertion, since calls[0] is read next and an empty list has no such entry.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, c.op);
    // The root comes first and the extra values follow. For generate(0xDEADBEEF) the expected list
    // is the root, then 0xDEADBEEF; for draw it is the root alone.
    std::vector<uint32_t> want{root()};
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(calls[0].args, want);
  }
}

// Clicks the same point before install, after it, after kill and after a second install, so the
// registration state is what makes the answer change.
TEST_F(Lifecycle, ClicksReachHandlersOnlyWhileAreasAreRegistered) {
  EXPECT_FALSE(host.click(10, 10)) << "before install";
  host.install();
  EXPECT_TRUE(host.click(10, 10));
  host.kill();
  EXPECT_FALSE(host.click(10, 10)) << "after kill";
  host.install();
  EXPECT_TRUE(host.click(10, 10)) << "after a second install";
}

TEST_F(Lifecycle, ReinstallRepeatsTheSameCalls) {
  host.install();
  host.kill();
  size_t mark = host.calls().size();
  host.install();
  EXPECT_THAT(op_names(mark), ElementsAre("elements_install", "mouse_areas_install", "mouse_areas_register"));
}

}  // namespace
