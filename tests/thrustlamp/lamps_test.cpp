// The reverser lamps driven through the host: thresholds, lamp tests,
// counters across kill and install, and the frame the host draws.
#include <cmath>
#include <limits>

#include "gauge_fixture.h"

namespace {

using testing_support::GaugeTest;

// Each id names both the lamp's state and its lit bitmap, so the same constant goes to state() and
// shows().
constexpr uint32_t THRUST = 8195;  // upper lamp
constexpr uint32_t UNLOCK = 8192;  // lower lamp
// Lit is zero, so states must be compared with these constants and not used as booleans.
constexpr int LIT = 0;
constexpr int DARK = -1;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Each test starts with the module loaded and then installed. SetUp makes no update itself, so
// tests count updates from their own first call.
class Thrustlamp : public GaugeTest {
 protected:
  void SetUp() override {
    load("thrustlamp");
    host.install();
  }
  // Both points lie well inside the 50 x 50 areas, which start at rows 0 and 106. A failed ASSERT
  // here leaves only the helper; the test itself carries on.
  void press_thrust() { ASSERT_TRUE(host.click(10, 10)); }
  void press_unlock() { ASSERT_TRUE(host.click(10, 120)); }
};

TEST_F(Thrustlamp, LampsFollowVariable163AtTheirThresholds) {
  struct Case {
    double v;
    int thrust, unlock;
  };
  // Both thresholds are inclusive: -1.0 lights the lower lamp and -2000.0 the upper one too. The
  // nextafter row is the closest double above -2000, so it pins the exact boundary. NaN must light
  // both lamps, which a plain v <= -1.0 would not do.
  const Case cases[] = {
      {0.0, DARK, DARK},
      {12345.0, DARK, DARK},
      {INF, DARK, DARK},
      {-0.999, DARK, DARK},
      {-1.0, DARK, LIT},
      {std::nextafter(-2000.0, 0.0), DARK, LIT},
      {-2000.0, LIT, LIT},
      {-1e9, LIT, LIT},
      {-INF, LIT, LIT},
      {NaN, LIT, LIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v = " << c.v);
    host.set_variable(163, c.v);
    host.update();
    EXPECT_EQ(state(THRUST), c.thrust);
    EXPECT_EQ(state(UNLOCK), c.unlock);
  }
}

TEST_F(Thrustlamp, OtherVariablesDoNotMatter) {
  // Low enough to light both lamps if a neighbouring variable were read by mistake.
  host.set_variable(164, -5000.0);
  host.set_variable(162, -5000.0);
  host.update();
  EXPECT_EQ(state(THRUST), DARK);
  EXPECT_EQ(state(UNLOCK), DARK);
}

TEST_F(Thrustlamp, PressLightsTheUpperLampForTenUpdates) {
  press_thrust();
  // Runs past ten to show that the lamp goes dark at update 11 and stays dark.
  for (int call = 1; call <= 12; ++call) {
    host.update();
    EXPECT_EQ(state(THRUST), call <= 10 ? LIT : DARK) << "update " << call;
    EXPECT_EQ(state(UNLOCK), DARK) << "update " << call;
  }
}

TEST_F(Thrustlamp, PressLightsTheLowerLampForTenUpdates) {
  press_unlock();
  for (int call = 1; call <= 12; ++call) {
    host.update();
    EXPECT_EQ(state(UNLOCK), call <= 10 ? LIT : DARK) << "update " << call;
    EXPECT_EQ(state(THRUST), DARK) << "update " << call;
  }
}

// Five updates of the first test are used up before the second press. Ignoring that press would
// darken the lamp at update 6 of the loop, and adding ten to the remainder would leave it lit at
// 11.
TEST_F(Thrustlamp, RepressRestartsTheTestFromTen) {
  press_thrust();
  updates(5);
  press_thrust();
  for (int call = 1; call <= 11; ++call) {
    host.update();
    EXPECT_EQ(state(THRUST), call <= 10 ? LIT : DARK) << "update " << call << " after the second press";
  }
}

TEST_F(Thrustlamp, PressOnALitLampKeepsItLitAfterTheTest) {
  host.set_variable(163, -1.0);
  press_unlock();
  // The test runs out after update 10; from 11 on, only the variable keeps the lamp lit.
  for (int call = 1; call <= 15; ++call) {
    host.update();
    EXPECT_EQ(state(UNLOCK), LIT) << "update " << call;
  }
}

// Coordinate 50 is the first one outside the upper area, row 103 is in the band, and row 156 is
// the first below the lower area (106 + 50).
TEST_F(Thrustlamp, ClicksOutsideTheAreasDoNothing) {
  // Each area is 50 x 50 from its lamp's corner; the rest of a face is not.
  for (auto [x, y] : {std::pair{50, 10}, {10, 50}, {75, 75}, {10, 103}, {10, 156}, {-1, 10}}) {
    EXPECT_FALSE(host.click(x, y)) << x << "," << y;
  }
  EXPECT_TRUE(host.click(49, 49));
  EXPECT_TRUE(host.click(0, 106));
  host.update();
  EXPECT_EQ(state(THRUST), LIT);
  EXPECT_EQ(state(UNLOCK), LIT);
}

TEST_F(Thrustlamp, CountersSurviveKillAndReinstall) {
  press_thrust();
  updates(3);
  host.kill();
  host.install();
  // Three updates were spent before the kill, so seven remain. A cleared counter would fail at 4,
  // a restarted one at 11.
  for (int call = 4; call <= 11; ++call) {
    host.update();
    EXPECT_EQ(state(THRUST), call <= 10 ? LIT : DARK) << "update " << call;
  }
}

TEST_F(Thrustlamp, IdleCountersStayAtZero) {
  updates(1000);
  EXPECT_EQ(state(THRUST), DARK);
  EXPECT_EQ(state(UNLOCK), DARK);
}

TEST_F(Thrustlamp, StateRoutinesAreCalledWithTheIconsOwnVariable) {
  host.set_variable(163, -3.5);
  // Skips the calls recorded before this update.
  size_t mark = host.calls().size();
  host.update();
  int state_calls = 0;
  for (size_t i = mark; i < host.calls().size(); ++i) {
    const host::Call& c = host.calls()[i];
    if (c.name != "state_routine") continue;
    ++state_calls;
    auto* var = reinterpret_cast<HOST_VARIABLE*>(uintptr_t(c.args[1]));
    EXPECT_EQ(var->var_id, 163u);
    EXPECT_EQ(var->value.n, -3.5);
  }
  // One call per lamp; this also keeps the loop from passing without having checked a call.
  EXPECT_EQ(state_calls, 2);
}

TEST_F(Thrustlamp, FrameShowsDarkOrLitFaces) {
  struct Case {
    double v;
    bool thrust_lit, unlock_lit;
  };
  for (const Case& c : {Case{0.0, false, false}, Case{-1.0, false, true}, Case{-2500.0, true, true}}) {
    SCOPED_TRACE(testing::Message() << "v = " << c.v);
    host.set_variable(163, c.v);
    host.draw();
    const host::Frame& f = host.last_drawn();
    ASSERT_EQ(f.width, 100);
    ASSERT_EQ(f.height, 205);
    // Upper face rows 0-99, the band 100-105, the lower face from 106.
    EXPECT_TRUE(c.thrust_lit ? shows(f, 0, 0, 100, 100, THRUST) : shows(f, 0, 0, 100, 100, 4096));
    // The last two arguments are the offset into the background bitmap, which covers the whole
    // frame.
    EXPECT_TRUE(shows(f, 0, 100, 100, 6, 4096, 0, 100));
    // The lower face shows 99 rows, 106 to 204, so the last row of the 100-row lit bitmap falls
    // outside the frame.
    EXPECT_TRUE(c.unlock_lit ? shows(f, 0, 106, 100, 99, UNLOCK) : shows(f, 0, 106, 100, 99, 4096, 0, 106));
  }
}

TEST_F(Thrustlamp, BitmapsAreEightBitFacesOfTheirSizes) {
  struct Case {
    uint32_t id;
    int w, h;
  };
  for (const Case& c : {Case{4096, 100, 205}, Case{8195, 100, 100}, Case{8192, 100, 100}}) {
    const host::Bitmap* b = host.image(c.id);
    ASSERT_NE(b, nullptr) << c.id;
    EXPECT_EQ(b->width, c.w) << c.id;
    EXPECT_EQ(b->height, c.h) << c.id;
  }
  // The faces' colours: blue above, amber below, a black band between.
  auto rgb = [](uint32_t c) { return std::tuple{int(c >> 16), int(c >> 8 & 255), int(c & 255)}; };
  const host::Bitmap* back = host.image(4096);
  // Pixels are indexed as row * width + column. Column 8 lies between the frame and the text, so
  // it samples the plain face colour.
  auto [r1, g1, b1] = rgb(back->palette[back->indices[50 * 100 + 8]]);
  EXPECT_GT(b1, r1) << "upper face is blue";
  auto [r2, g2, b2] = rgb(back->palette[back->indices[103 * 100 + 50]]);
  EXPECT_EQ(r2 + g2 + b2, 0) << "band is black";
  auto [r3, g3, b3] = rgb(back->palette[back->indices[150 * 100 + 8]]);
  EXPECT_GT(r3, b3) << "lower face is amber";
  EXPECT_GT(g3, b3);
  (void)g1;
}

}  // namespace
