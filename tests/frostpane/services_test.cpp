// The frost condition, the reset, unknown services and the host's cycle,
// driven through the host with GaugeSound findable.
#include <cmath>
#include <cstring>
#include <limits>

#include "frostpane_fixture.h"

namespace {

using namespace frostpane_tests;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Installs the gauge with the full GaugeSound build before each test, so the named variables are
// already bound when the body starts.
class Services : public Frostpane {
 protected:
  void SetUp() override {
    Frostpane::SetUp();
    host.install();
  }
  // Frost shown after one evaluation.
  void frost() {
    // Both readings lie well beyond their limits and both cells are off, so one evaluation must
    // bring the frost. Tests call this to start from a known frosted state.
    weather(-20.0, 4000.0);
    cells(0, 0);
    host.update();
    ASSERT_EQ(shown(), 1.0);
  }
};

// Frost needs variable 341 below -12, variable 614 above 3500 and both cells at zero. The limits
// are strict: -12.0 and 3500.0 give none, while the next double beyond each does. NaN fails either
// comparison, so it gives no frost, and a cell of -1 or 2 counts as on just as 1 does.
TEST_F(Services, FrostFollowsTheFourConditionsAtEachEvaluation) {
  struct Case {
    double low, high;
    int32_t ice, fog;
    bool frost;
  };
  // In this order, so that frost comes and goes from one evaluation to the next.
  const Case cases[] = {
      {-20.0, 4000.0, 0, 0, true},
      {-12.0, 4000.0, 0, 0, false},
      {std::nextafter(-12.0, -INF), 4000.0, 0, 0, true},
      {-20.0, 3500.0, 0, 0, false},
      {-20.0, std::nextafter(3500.0, INF), 0, 0, true},
      {NaN, 4000.0, 0, 0, false},
      {-INF, INF, 0, 0, true},
      {-20.0, NaN, 0, 0, false},
      {-20.0, 4000.0, 1, 0, false},
      {-20.0, 4000.0, 0, 0, true},
      {-20.0, 4000.0, -1, 0, false},
      {-20.0, 4000.0, 0, 2, false},
      {-20.0, 4000.0, 0, -1, false},
      {-20.0, 4000.0, 1, 1, false},
      {-20.0, 4000.0, 2, 0, false},
      {-20.0, 4000.0, 0, 1, false},
      {0.0, 0.0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "341 = " << c.low << ", 614 = " << c.high << ", cells " << c.ice << ","
                                    << c.fog);
    weather(c.low, c.high);
    cells(c.ice, c.fog);
    host.update();
    // Checks the state the host holds for the icon as well as the routine's direct answer, since
    // the two are obtained in different ways.
    EXPECT_EQ(state(ICE), c.frost ? 1 : 0);
    EXPECT_EQ(shown(), c.frost ? 1.0 : 0.0);
  }
}

// Changing the inputs alone leaves the shown value as it was; the next update makes it follow.
TEST_F(Services, FrostChangesOnlyAtEvaluationAndReset) {
  weather(-20.0, 4000.0);
  EXPECT_EQ(shown(), 0.0);
  host.update();
  EXPECT_EQ(shown(), 1.0);
  weather(0.0, 0.0);
  cells(1, 1);
  EXPECT_EQ(shown(), 1.0) << "no evaluation since";
  host.update();
  EXPECT_EQ(shown(), 0.0);
}

TEST_F(Services, StateRoutineReturnsExactlyZeroOrOneWhateverItsArgument) {
  // The argument carries the id of a variable the frost depends on and a very cold value, so a
  // routine that read its argument would betray itself while the frost is off.
  HOST_VARIABLE junk{};
  junk.var_id = 341;
  junk.value.n = -99.0;
  HOST_VARIABLE* embedded = &icon()->state_variable;
  const double plus_zero = 0.0;
  for (bool on : {false, true}) {
    if (on) frost();
    for (HOST_VARIABLE* argument : {static_cast<HOST_VARIABLE*>(nullptr), embedded, &junk}) {
      double v = shown(argument);
      double want = on ? 1.0 : 0.0;
      // Compares the bytes because == treats -0.0 and 0.0 as equal. The first pass runs before any
      // evaluation and the second after frost().
      EXPECT_EQ(std::memcmp(&v, on ? &want : &plus_zero, sizeof v), 0) << v;
    }
  }
}

// The weather stays cold throughout. The frost therefore returns at the next update, which it
// could not do if the reset had left the cells at 1 and 2. The second reset must leave 5 and -1
// alone.
TEST_F(Services, OnlyTheFirstResetClearsTheFrostAndBothCells) {
  frost();
  cells(1, 2);
  host.reset();
  EXPECT_EQ(shown(), 0.0) << "frost removed at once";
  EXPECT_EQ(host.named(ANTI_ICE), 0);
  EXPECT_EQ(host.named(ANTI_FOG), 0);
  host.update();
  EXPECT_EQ(shown(), 1.0) << "cells off again, so frost at the next evaluation";
  cells(5, -1);
  host.reset();
  EXPECT_EQ(shown(), 1.0) << "a later reset does nothing";
  EXPECT_EQ(host.named(ANTI_ICE), 5);
  EXPECT_EQ(host.named(ANTI_FOG), -1);
}

// The reset is spent even when there was no frost to remove, so the later one leaves the frost in
// place.
TEST_F(Services, ResetBeforeAnyEvaluationUsesUpTheReset) {
  cells(3, 4);
  host.reset();
  EXPECT_EQ(host.named(ANTI_ICE), 0);
  EXPECT_EQ(host.named(ANTI_FOG), 0);
  frost();
  host.reset();
  EXPECT_EQ(shown(), 1.0);
}

// Kill and install do not reload the module, so the spent reset stays spent.
TEST_F(Services, NoResetAfterASecondSetUp) {
  host.reset();
  host.kill();
  host.install();
  frost();
  cells(1, 1);
  host.reset();
  EXPECT_EQ(shown(), 1.0);
  EXPECT_EQ(host.named(ANTI_ICE), 1);
}

TEST_F(Services, SetUpBindsTheNamesAndEvaluationRefreshesBothVariables) {
  // Set-up already ran in SetUp: look at its calls.
  std::vector<host::Call> setup = ops();
  ASSERT_EQ(setup.size(), 2u);
  const char* names[] = {ANTI_ICE, ANTI_FOG};
  HOST_VARIABLE* bound[2];
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(setup[i].name, "variable_init_by_name");
    // The recorded arguments are 32-bit words: the first is the address of the record to bind, the
    // second that of the name.
    EXPECT_STREQ(reinterpret_cast<const char*>(uintptr_t(setup[i].args[1])), names[i]);
    bound[i] = reinterpret_cast<HOST_VARIABLE*>(uintptr_t(setup[i].args[0]));
    // Binding points the record at the host's own cell, so the value the gauge reads there is the
    // one cells() writes.
    EXPECT_EQ(bound[i]->var_data, &host.named(names[i]));
  }
  // Two names bound to one record would leave just the second in effect.
  EXPECT_NE(bound[0], bound[1]);

  size_t mark = host.calls().size();
  host.update();
  std::vector<host::Call> evaluation = ops(mark);
  ASSERT_EQ(evaluation.size(), 2u);
  auto* header = reinterpret_cast<uint8_t*>(host.header());
  const struct {
    uint32_t var_id, offset;
  } refreshed[] = {{341, 200}, {614, 228}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(evaluation[i].name, "variable_refresh");
    auto* v = reinterpret_cast<HOST_VARIABLE*>(uintptr_t(evaluation[i].args[0]));
    EXPECT_EQ(v->var_id, refreshed[i].var_id);
    // Ties the refreshed records to fixed offsets, 200 and 228 from the loaded header, which are
    // the ones the file holds ids 341 and 614 at.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(v), header + refreshed[i].offset) << "behind the header";
  }
}

TEST_F(Services, UnknownServicesDoNothingNotEvenTheSoundLookUp) {
  // Leaves out 4, 6, 10 and 12, the numbers of the services sent by install, update, reset and
  // kill. Neighbours such as 5, 7, 9, 11 and 13 are in, as are values around the signed limit and
  // the top of the range.
  const uint32_t unknown[] = {0, 1, 2, 3, 5, 7, 8, 9, 11, 13, 14, 16, 0x100, 0x7fffffff, 0x80000000, 0xfffffffe,
                              0xffffffff};
  frost();
  // A service that evaluated, reset or released would now change these.
  weather(0.0, 0.0);
  // An evaluation would now remove the frost, and a reset would turn 7 and 8 into 0.
  cells(7, 8);
  size_t mark = host.calls().size();
  size_t library_mark = library_calls().size();
  for (uint32_t n : unknown) {
    SCOPED_TRACE(n);
    host.service(n);
    EXPECT_EQ(shown(), 1.0);
    EXPECT_EQ(host.named(ANTI_ICE), 7);
    EXPECT_EQ(host.named(ANTI_FOG), 8);
  }
  EXPECT_TRUE(op_names(mark).empty());
  EXPECT_EQ(library_calls().size(), library_mark);
  // If one of the numbers had been taken for a reset, the single reset would be gone and the 7
  // would stay.
  host.reset();
  EXPECT_EQ(host.named(ANTI_ICE), 0) << "the reset is still unused";
}

// Before set-up the named records are unbound: evaluation reads no cell
// (so shows no frost) and a reset writes none.
TEST_F(Frostpane, ServicesBeforeSetUpTouchNoUnboundCell) {
  weather(-20.0, 4000.0);
  cells(0, 0);
  host.update();
  EXPECT_EQ(shown(), 0.0) << "unbound cells count as on";
  cells(7, 7);
  host.reset();
  EXPECT_EQ(host.named(ANTI_ICE), 7);
  EXPECT_EQ(host.named(ANTI_FOG), 7);
  // Reading or writing through an unbound record would show up here as a fault.
  EXPECT_TRUE(host.faults().empty());
  cells(0, 0);
  host.install();
  host.update();
  EXPECT_EQ(shown(), 1.0) << "bound now";
  host.reset();
  EXPECT_EQ(shown(), 1.0) << "the early reset used up the one reset";
}

// Checks, for each host action, which service number reaches the gauge, whether the icon is asked
// for its state, and whether the mouse areas are registered afterwards.
TEST_F(Frostpane, HostSendsItsServiceCycle) {
  struct Step {
    const char* what;
    void (*act)(host::Host&);
    uint32_t service;
    bool registered;
  };
  const Step steps[] = {
      {"install", [](host::Host& h) { h.install(); }, 4, true},
      {"update", [](host::Host& h) { h.update(); }, 6, true},
      {"draw", [](host::Host& h) { h.draw(); }, 6, true},
      {"frame", [](host::Host& h) { (void)h.frame(); }, 6, true},
      {"reset", [](host::Host& h) { h.reset(); }, 10, true},
      {"service 77", [](host::Host& h) { h.service(77); }, 77, true},
      {"kill", [](host::Host& h) { h.kill(); }, 12, false},
  };
  EXPECT_FALSE(host.areas_registered());
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    size_t mark = host.calls().size();
    s.act(host);
    std::vector<const host::Call*> routines;
    // The call list mixes gauge routines with the operations the gauge asks of the host. Entries
    // marked op are the latter and are skipped.
    for (size_t i = mark; i < host.calls().size(); ++i)
      if (!host.calls()[i].op) routines.push_back(&host.calls()[i]);
    ASSERT_FALSE(routines.empty());
    EXPECT_EQ(routines[0]->name, "event_routine");
    // The arguments are the header, the service number and 0. Service 77 arrives as 77, so the
    // host does not filter numbers.
    EXPECT_EQ(routines[0]->args, (std::vector<uint32_t>{testing_support::word(host.header()), s.service, 0}));
    bool evaluates = s.service == 6;
    // The icon's state is taken after the evaluation, never before it.
    EXPECT_EQ(routines.size(), evaluates ? 2u : 1u);
    if (evaluates && routines.size() == 2) {
      EXPECT_EQ(routines[1]->name, "state_routine");
    }
    EXPECT_EQ(host.areas_registered(), s.registered);
    // After kill the areas are no longer registered, so the installed list is compared only for
    // the other steps.
    if (s.registered) {
      EXPECT_EQ(host.installed_areas(), host.header()->mouse_areas);
    }
    EXPECT_FALSE(host.click(10, 10)) << "no click areas";
  }
}

// Draws without and then with frost. The high reading is the same in both rounds, so the low one
// decides, and draw needs no update before it because it sends the evaluation service itself.
TEST_F(Services, FrameHoldsTheBackgroundAndTheIconBesideIt) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "frost" : "no frost");
    weather(on ? -20.0 : 0.0, 4000.0);
    host.draw();
    const host::Frame& f = host.last_drawn();
    // The frame reaches as far as the icon does, 336 + 329 = 665 wide and 147 + 205 = 352 high.
    ASSERT_EQ(f.width, 336 + 329);
    ASSERT_EQ(f.height, 147 + 205);
    EXPECT_TRUE(shows(f, 0, 0, 329, 205, BACKGROUND));
    EXPECT_TRUE(shows(f, 336, 147, 329, 205, on ? FROST : ICE));
    // The first point lies in the gap between column 328 and column 336, the second below the
    // background and left of the icon, the third above the icon.
    for (auto [x, y] : {std::pair{332, 100}, {100, 300}, {600, 50}})
      EXPECT_EQ(f.pixel(x, y), 0u) << "outside both boxes " << x << "," << y;
  }
}

}  // namespace
