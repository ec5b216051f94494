// The door and slat lamps driven through the host, which evaluates the
// icons inside elements_update, before the module's counting step.
#include <bit>
#include <cmath>
#include <limits>

#include "gauge_fixture.h"

namespace {

using testing_support::GaugeTest;

// Checks when the two lamps light by setting variables 328 and 332 or clicking, then reading icon
// states or the drawn frame. The slat lamp follows its variable directly. The door lamp goes
// through phases: an update at rest refills a hold of 200, values from 3 to 16000 light it, and
// above 16000 it stays lit only while the hold lasts. A press lights either lamp for ten updates.
// The tests see the hold only through the lamp, so leave_hold brings it to a known count and
// hold_left measures it by using it up.
constexpr uint32_t DOOR = 8195;  // upper lamp, variable 332
constexpr uint32_t SLAT = 8192;  // lower lamp, variable 328
constexpr int LIT = 0;
constexpr int DARK = -1;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double TRAVEL = 20000.0;  // door value past the hold threshold

class Hatchlamp : public GaugeTest {
 protected:
  void SetUp() override {
    load("hatchlamp");
    host.install();
  }
  void door(double v) { host.set_variable(332, v); }
  void slat(double v) { host.set_variable(328, v); }
  // Both points lie inside the 50 x 50 click areas: the upper one starts at y 0, the lower one at
  // y 106, so y 120 is 14 rows into it.
  void press_door() { ASSERT_TRUE(host.click(10, 10)); }
  void press_slat() { ASSERT_TRUE(host.click(10, 120)); }

  // One update at rest arms the hold, then updates above 16000 spend it.
  void leave_hold(int left) {
    // Takes 0 to 200: leave_hold(150) refills the hold to 200, then makes 200 - 150 = 50 updates
    // at 20000. The door variable stays at TRAVEL afterwards, which several tests rely on.
    door(0.0);
    host.update();
    door(TRAVEL);
    updates(200 - left);
  }
  // Spends what is left of the hold: the lit updates above 16000.
  int hold_left() {
    door(TRAVEL);
    int lit = 0;
    // A lamp that never goes dark gives 251, which no expected count can match. The dark update
    // that ends the loop is not counted. Measuring empties the hold, and updates lit by a running
    // press would be counted too, so presses must have run out first.
    for (; lit <= 250; ++lit) {
      host.update();
      if (state(DOOR) == DARK) break;
    }
    return lit;
  }
};

TEST_F(Hatchlamp, SlatLampLightsAbove0Only) {
  struct Case {
    double v;
    int lamp;
  };
  // The smallest denormal must light the lamp: rounded to 32 bits it would become 0.0 and stay
  // dark, so this variable has to be compared at full double width.
  const Case cases[] = {
      {0.0, DARK},  {-0.0, DARK}, {0.001, LIT},  {std::numeric_limits<double>::denorm_min(), LIT},
      {-5.0, DARK}, {NaN, DARK},  {INF, LIT},    {-INF, DARK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v(328) = " << c.v);
    slat(c.v);
    host.update();
    EXPECT_EQ(state(SLAT), c.lamp);
    EXPECT_EQ(state(DOOR), DARK);
  }
}

TEST_F(Hatchlamp, DoorLampPhasesAndTheHoldCount) {
  // The hold count before the update, the door value, the lamp in that
  // update, and the count left afterwards.
  struct Case {
    int before;
    double v;
    int lamp;
    int after;
  };
  // The rows separate two comparisons at 16000. Counting works on the value rounded to 32 bits,
  // where neighbours are about 0.001 apart, so 15999.9999 spends one and 15999.99 does not.
  // Lighting uses the full double: with no hold left, 16000.0 is lit and the next double above it
  // is dark.
  const Case cases[] = {
      {150, 0.0, DARK, 200},
      {150, -7.0, DARK, 200},
      {150, NaN, DARK, 200},
      {150, 1e-50, DARK, 200},  // above 0, but 0.0 once rounded to 32 bits
      {150, 1.5, DARK, 150},
      {150, 2.999, DARK, 150},
      {150, 3.0, LIT, 150},
      {150, 8000.0, LIT, 150},
      {150, 15999.99, LIT, 150},
      {150, 15999.9999, LIT, 149},  // rounds to 16000.0 in 32 bits
      {150, 16000.0, LIT, 149},
      {150, std::nextafter(16000.0, INF), LIT, 149},
      {150, 1e300, LIT, 149},
      {150, INF, LIT, 149},
      {1, TRAVEL, LIT, 0},
      {0, TRAVEL, DARK, 0},
      {0, INF, DARK, 0},
      {0, 16000.0, LIT, 0},
      {0, 8000.0, LIT, 0},
      {0, 2.999, DARK, 0},
      {0, 0.0, DARK, 200},
      // Values that share a bound's high word and differ in the low one.
      {0, std::nextafter(16000.0, INF), DARK, 0},
      {0, std::nextafter(16000.0, 0.0), LIT, 0},
      {0, std::nextafter(3.0, 0.0), DARK, 0},
      {150, std::bit_cast<double>(uint64_t{0x7FF0000000000001}), DARK, 200},  // NaN beside the infinity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.before << ", v(332) = " << c.v);
    // Refilling first makes each row independent of the one before. The lamp has to be read before
    // hold_left, whose own updates change both the lamp and the count.
    leave_hold(c.before);
    door(c.v);
    host.update();
    EXPECT_EQ(state(DOOR), c.lamp);
    EXPECT_EQ(hold_left(), c.after);
  }
}

TEST_F(Hatchlamp, DoorHoldLasts200UpdatesAfterARestAtZero) {
  door(0.0);
  host.update();
  EXPECT_EQ(state(DOOR), DARK);
  door(TRAVEL);
  for (int call = 1; call <= 400; ++call) {
    host.update();
    ASSERT_EQ(state(DOOR), call <= 200 ? LIT : DARK) << "update " << call << " above 16000";
  }
}

TEST_F(Hatchlamp, DoorAbove16000FromLoadStaysDark) {
  door(TRAVEL);
  host.draw();  // the state routine runs before any update
  EXPECT_EQ(state(DOOR), DARK);
  // A module that started with a full hold would be lit for the first 200 of these updates; the
  // hold is filled only by an update at rest, and none has happened.
  for (int call = 1; call <= 300; ++call) {
    host.update();
    ASSERT_EQ(state(DOOR), DARK) << "update " << call;
  }
}

TEST_F(Hatchlamp, StopAtOneAndAHalfKeepsTheCountLeft) {
  leave_hold(150);
  door(1.5);
  // 300 updates are more than a full hold, so if 1.5 spent the count at all, nothing would be left
  // to measure.
  for (int call = 1; call <= 300; ++call) {
    host.update();
    ASSERT_EQ(state(DOOR), DARK) << "update " << call << " at 1.5";
  }
  EXPECT_EQ(hold_left(), 150);
}

TEST_F(Hatchlamp, EachPressLightsItsLampForTenUpdates) {
  struct Case {
    const char* name;
    int x, y;
    uint32_t pressed, other;
  };
  for (const Case& c : {Case{"door", 10, 10, DOOR, SLAT}, Case{"slat", 10, 120, SLAT, DOOR}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host.click(c.x, c.y));
    for (int call = 1; call <= 12; ++call) {
      host.update();
      EXPECT_EQ(state(c.pressed), call <= 10 ? LIT : DARK) << "update " << call;
      EXPECT_EQ(state(c.other), DARK) << "update " << call;
    }
    // A second press while the test runs starts it again from ten.
    ASSERT_TRUE(host.click(c.x, c.y));
    updates(5);
    ASSERT_TRUE(host.click(c.x, c.y));
    // Five of the first ten are still unspent at the second press. Adding to them would light 15
    // updates and fail at call 11; ignoring the press would go dark at call 6.
    for (int call = 1; call <= 11; ++call) {
      host.update();
      EXPECT_EQ(state(c.pressed), call <= 10 ? LIT : DARK) << "update " << call << " after the second press";
    }
  }
}

TEST_F(Hatchlamp, DoorPressAfterTheHoldRanOutLeavesItAtZero) {
  leave_hold(0);
  host.update();
  ASSERT_EQ(state(DOOR), DARK);
  press_door();
  // The door variable is still at TRAVEL, so only the press can light the lamp. Darkness from call
  // 11 on shows that a press does not refill the hold.
  for (int call = 1; call <= 300; ++call) {
    host.update();
    ASSERT_EQ(state(DOOR), call <= 10 ? LIT : DARK) << "update " << call << " above 16000";
  }
}

TEST_F(Hatchlamp, ClicksOutsideTheAreasDoNothing) {
  // Each area is 50 x 50 from its lamp's corner; the rest of a face is not.
  for (auto [x, y] : {std::pair{50, 10}, {10, 50}, {75, 75}, {10, 103}, {10, 156}, {50, 120}, {-1, 10}}) {
    EXPECT_FALSE(host.click(x, y)) << x << "," << y;
  }
  // An accepted press would show in this update, so the dark lamps confirm that none of the
  // refused clicks started a counter.
  host.update();
  EXPECT_EQ(state(DOOR), DARK);
  EXPECT_EQ(state(SLAT), DARK);
  EXPECT_TRUE(host.click(49, 49));
  EXPECT_TRUE(host.click(0, 106));
  host.update();
  EXPECT_EQ(state(DOOR), LIT);
  EXPECT_EQ(state(SLAT), LIT);
}

TEST_F(Hatchlamp, CountersSurviveKillAndReinstall) {
  leave_hold(150);
  press_door();
  press_slat();
  updates(3);
  host.kill();
  host.install();
  door(1.5);  // neither lit by value nor counting the hold
  // Numbering goes on from the three updates before the kill, so a press counter reset by the
  // reinstall would still be lit at call 11.
  for (int call = 4; call <= 11; ++call) {
    host.update();
    EXPECT_EQ(state(DOOR), call <= 10 ? LIT : DARK) << "update " << call;
    EXPECT_EQ(state(SLAT), call <= 10 ? LIT : DARK) << "update " << call;
  }
  // The three updates before the kill ran at TRAVEL and took the hold from 150 to 147; those at
  // 1.5 took nothing.
  EXPECT_EQ(hold_left(), 147);
}

TEST_F(Hatchlamp, StateRoutinesAreGivenTheIconsOwnVariables) {
  door(8000.0);
  slat(-2.0);
  size_t mark = host.calls().size();
  host.update();
  std::vector<uint32_t> ids;
  for (size_t i = mark; i < host.calls().size(); ++i) {
    const host::Call& c = host.calls()[i];
    if (c.name != "state_routine") continue;
    // The log holds the argument as an integer, so the variable is read here, after the update.
    // Its value is still the one set above because nothing has changed it since.
    auto* var = reinterpret_cast<HOST_VARIABLE*>(uintptr_t(c.args[1]));
    ids.push_back(var->var_id);
    EXPECT_EQ(var->value.n, var->var_id == 332 ? 8000.0 : -2.0);
  }
  EXPECT_THAT(ids, testing::UnorderedElementsAre(332u, 328u));
}

TEST_F(Hatchlamp, FrameShowsDarkOrLitFaces) {
  struct Case {
    double v328, v332;
    bool door_lit, slat_lit;
  };
  // The columns swap order: variable 328 comes first but drives slat_lit, the last flag. In the
  // second row 0.5 in 328 lights the slat lamp only.
  const Case cases[] = {{0.0, 0.0, false, false}, {0.5, 0.0, false, true}, {0.0, 8000.0, true, false},
                        {1.0, 3.0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v(328) = " << c.v328 << ", v(332) = " << c.v332);
    slat(c.v328);
    door(c.v332);
    host.draw();
    const host::Frame& f = host.last_drawn();
    ASSERT_EQ(f.width, 100);
    ASSERT_EQ(f.height, 205);
    // Upper face rows 0-99, the band 100-105, the lower face from 106.
    EXPECT_TRUE(c.door_lit ? shows(f, 0, 0, 100, 100, DOOR) : shows(f, 0, 0, 100, 100, 4096));
    EXPECT_TRUE(shows(f, 0, 100, 100, 6, 4096, 0, 100));
    // The slat bitmap has 100 rows, but from row 106 only 99 fit in a frame of 205.
    EXPECT_TRUE(c.slat_lit ? shows(f, 0, 106, 100, 99, SLAT) : shows(f, 0, 106, 100, 99, 4096, 0, 106));
  }
}

TEST_F(Hatchlamp, BitmapsAreAmberAboveAndBlueBelow) {
  struct Case {
    uint32_t id;
    int w, h;
  };
  for (const Case& c : {Case{4096, 100, 205}, Case{DOOR, 100, 100}, Case{SLAT, 100, 100}}) {
    const host::Bitmap* b = host.image(c.id);
    ASSERT_NE(b, nullptr) << c.id;
    EXPECT_EQ(b->width, c.w) << c.id;
    EXPECT_EQ(b->height, c.h) << c.id;
  }
  struct Rgb {
    int r, g, b;
  };
  // The null checks above end the test on failure, so the same three ids can be dereferenced here.
  auto at = [&](uint32_t id, int x, int y) {
    const host::Bitmap* b = host.image(id);
    uint32_t c = b->palette[b->indices[size_t(y) * b->width + x]];
    return Rgb{int(c >> 16), int(c >> 8 & 255), int(c & 255)};
  };
  // A point of each face clear of frame and lettering.
  Rgb door_dark = at(4096, 8, 50), door_lit = at(DOOR, 8, 50);
  // Row 156 of the background is row 50 of the lower face, which starts at 106, so both samples
  // show the same point.
  Rgb slat_dark = at(4096, 8, 156), slat_lit = at(SLAT, 8, 50);
  Rgb band = at(4096, 50, 103);
  for (Rgb amber : {door_dark, door_lit}) {
    EXPECT_GT(amber.r, amber.b);
    EXPECT_GT(amber.g, amber.b);
  }
  for (Rgb blue : {slat_dark, slat_lit}) {
    EXPECT_GT(blue.b, blue.r);
    EXPECT_GT(blue.b, blue.g);
  }
  EXPECT_GT(door_lit.r + door_lit.g + door_lit.b, door_dark.r + door_dark.g + door_dark.b) << "lit is brighter";
  EXPECT_GT(slat_lit.r + slat_lit.g + slat_lit.b, slat_dark.r + slat_dark.g + slat_dark.b) << "lit is brighter";
  EXPECT_EQ(band.r + band.g + band.b, 0) << "band is black";
}

}  // namespace
