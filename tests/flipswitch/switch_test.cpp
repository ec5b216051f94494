// The spring-return switch through the host: presses, ticks, key events
// and the lever the host draws. Without a sound device the switch works
// just the same, silently.
#include <cmath>
#include <limits>

#include "gauge_fixture.h"

namespace {

using testing_support::GaugeTest;

constexpr uint32_t LEVER_DOWN = 8195;  // paneloff
constexpr uint32_t LEVER_UP = 8192;    // panelon
constexpr uint32_t KEY = 65910;

// Each test starts with the switch loaded and installed, so a test that wants to see an install
// must kill it first.
class Flipswitch : public GaugeTest {
 protected:
  void SetUp() override {
    load("flipswitch");
    host.install();
  }
  bool hidden(uint32_t id) { return element(id)->image_flags & HIDE_ELEMENT; }
  // Both levers' hide flags are read, because a swap that changed only one would show two levers
  // or none. The expectation records that failure but still returns a position, so the test goes
  // on.
  bool up() {
    bool u = !hidden(LEVER_UP), d = !hidden(LEVER_DOWN);
    EXPECT_NE(u, d) << "exactly one lever shows";
    return u;
  }
  // This only changes the variable; the switch acts on it at the next click or update.
  void tick(double t) { host.set_variable(1, t); }
  void press_at(double t) {
    tick(t);
    // The point lies inside the 40 x 60 mouse area. A failed assert leaves only this helper, not
    // the test that called it.
    ASSERT_TRUE(host.click(20, 30));
  }
  void update_at(double t) {
    tick(t);
    host.update();
  }
  size_t keys() const { return host.key_events().size(); }
};

TEST_F(Flipswitch, StartsDownAndUpdatesChangeNothing) {
  EXPECT_FALSE(up());
  // With no press pending, neither a tick of 0 nor the largest 32-bit tick, nor a jump back to
  // 100, may move the lever.
  for (double t : {0.0, 9.0, 4294967295.0, 100.0}) {
    update_at(t);
    EXPECT_FALSE(up());
  }
  EXPECT_EQ(keys(), 0u);
}

TEST_F(Flipswitch, PressThrowsTheLeverUpAndSendsOneKeyEvent) {
  press_at(100);
  EXPECT_TRUE(up());
  ASSERT_EQ(keys(), 1u);
  EXPECT_EQ(host.key_events()[0].event, KEY);
  EXPECT_EQ(host.key_events()[0].parameter, 0u);
  press_at(101);
  EXPECT_TRUE(up());
  EXPECT_EQ(keys(), 2u) << "a press while up sends the event again";
}

// Each case: presses and updates at ticks, in order; the lever's position
// after each step.
TEST_F(Flipswitch, SpringsBackNineTicksAfterTheLastPress) {
  struct Step {
    char what;  // 'p' press, 'u' update
    double tick;
    bool up_after;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The rows fit one rule: cut both ticks to whole numbers, subtract the press from the update
  // modulo 2^32, and the lever stays up while the result is below 9. A press at 4294967290 and an
  // update at 4294967296 give 6, so it stays; 4294967299 gives 9, so it drops. An update at 99
  // after a press at 100 wraps to a huge difference and drops too.
  const Case cases[] = {
      {"press at 100 drops at 109",
       {{'p', 100, true}, {'u', 101, true}, {'u', 105, true}, {'u', 108, true}, {'u', 109, false}, {'u', 110, false}}},
      {"re-press at 105 moves the drop to 114",
       {{'p', 100, true}, {'u', 105, true}, {'p', 105, true}, {'u', 109, true}, {'u', 113, true}, {'u', 114, false}}},
      {"a counter that jumps past the due tick still drops",
       {{'p', 100, true}, {'u', 107, true}, {'u', 108, true}, {'u', 110, false}}},
      {"a counter that runs backwards drops",
       {{'p', 100, true}, {'u', 99, false}}},
      {"a counter reset to 0 drops", {{'p', 5000, true}, {'u', 0, false}}},
      {"108.99 counts as 108, 109.0 drops",
       {{'p', 100.9, true}, {'u', 108.99, true}, {'u', 109.0, false}}},
      {"an update at the press tick keeps it up", {{'p', 100, true}, {'u', 100, true}, {'u', 100.5, true}}},
      {"the due tick wraps past 2^32",
       {{'p', 4294967290.0, true}, {'u', 4294967295.0, true}, {'u', 4294967296.0, true}, {'u', 4294967299.0, false}}},
      // Ticks read from the high word alone and ticks that need both words.
      {"across 2^21", {{'p', 2097151.5, true}, {'u', 2097159.9, true}, {'u', 2097160.0, false}}},
      {"0.5 reads as 0", {{'p', 0.5, true}, {'u', 8.9, true}, {'u', 9.0, false}}},
      {"-5.5 reads as -5", {{'p', -5.5, true}, {'u', 3.0, true}, {'u', 4.0, false}}},
      {"2^53 + 2 and on", {{'p', 9007199254740994.0, true}, {'u', 9007199254741002.0, true}, {'u', 9007199254741004.0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Start every case from the lever down.
    update_at(1e6);
    // A case may end with the lever up. The two ticks are a million apart, so at most one of them
    // can fall within nine ticks of the last press, and the other drops the lever.
    update_at(2e6);
    ASSERT_FALSE(up());
    for (const Step& s : c.steps) {
      if (s.what == 'p')
        press_at(s.tick);
      else
        update_at(s.tick);
      EXPECT_EQ(up(), s.up_after) << s.what << " at " << s.tick;
    }
  }
}

TEST_F(Flipswitch, OneKeyEventPerPressAndNoneFromTheSpringBack) {
  press_at(10);
  // The lever drops at 19 in this run, and the later updates find it already down. Neither may add
  // a key event to the one from the press.
  for (double t = 11; t <= 30; ++t) update_at(t);
  press_at(40);
  update_at(49);
  EXPECT_EQ(keys(), 2u);
  for (const host::KeyEvent& k : host.key_events()) {
    EXPECT_EQ(k.event, KEY);
    EXPECT_EQ(k.parameter, 0u);
  }
}

TEST_F(Flipswitch, TheTickIsRefreshedRightBeforeEachRead) {
  press_at(7);
  update_at(8);
  // The whole call log is counted, back to the load, so two refreshes also means that loading and
  // installing made none.
  int refreshes = 0;
  for (const host::Call& c : host.calls())
    if (c.op && c.name == "variable_refresh") {
      ++refreshes;
      // The call's argument is the address of the variable's record, which is read here directly,
      // so the module must still be loaded.
      auto* v = reinterpret_cast<HOST_VARIABLE*>(uintptr_t(c.args[0]));
      EXPECT_EQ(v->var_id, 1u);
    }
  EXPECT_EQ(refreshes, 2) << "one for the press, one for the update";
}

TEST_F(Flipswitch, SpringBackComesBeforeTheElementUpdate) {
  press_at(100);
  tick(109);
  // The mark is taken after the tick is set, so the list below holds only what the update itself
  // called.
  size_t mark = host.calls().size();
  host.update();
  // The levers swap first, so the element update already sees the lever down.
  EXPECT_EQ(op_names(mark), (std::vector<std::string>{"variable_refresh", "elements_update"}));
  EXPECT_FALSE(up());
}

TEST_F(Flipswitch, PendingSpringBackSurvivesKillAndInstall) {
  press_at(100);
  host.kill();
  host.install();
  EXPECT_TRUE(up()) << "kill and install leave the lever as it is";
  // The count still runs from the press at 100: 108 is eight ticks on and 109 is nine. An install
  // that forgot the press or restarted the count would fail one of the two.
  update_at(108);
  EXPECT_TRUE(up());
  update_at(109);
  EXPECT_FALSE(up());
}

TEST_F(Flipswitch, InstallAndKillForwardAsTheHostExpects) {
  // SetUp has already installed the switch, so it is killed first and the mark then catches one
  // full install.
  host.kill();
  size_t mark = host.calls().size();
  host.install();
  EXPECT_EQ(op_names(mark),
            (std::vector<std::string>{"elements_install", "mouse_areas_install", "mouse_areas_register"}));
  mark = host.calls().size();
  host.kill();
  EXPECT_EQ(op_names(mark), (std::vector<std::string>{"mouse_areas_unregister", "elements_kill"}));
}

TEST_F(Flipswitch, ClicksOnlyInsideTheSwitchArea) {
  // The area's far edges are outside it: x = 40 and y = 60 miss, while 39,59 and 0,0 hit. 59,77 is
  // the last pixel of the 60 x 78 plate.
  for (auto [x, y] : {std::pair{40, 10}, {10, 60}, {59, 77}}) EXPECT_FALSE(host.click(x, y)) << x << "," << y;
  EXPECT_TRUE(host.click(39, 59));
  EXPECT_TRUE(host.click(0, 0));
}

// Every pixel the lever image draws (black is see-through) is in the frame.
::testing::AssertionResult lever_drawn(host::Host& h, const host::Frame& f, uint32_t id, int x, int y) {
  const host::Bitmap* b = h.image(id);
  // A missing bitmap gives a failed result, which EXPECT_FALSE would accept. The EXPECT_TRUE on
  // the same lever in the caller is what shows that its bitmap exists.
  if (!b) return ::testing::AssertionFailure() << "no bitmap " << id;
  int drawn = 0;
  for (int row = 0; row < b->height; ++row)
    for (int col = 0; col < b->width; ++col) {
      // Pixels are stored row by row with no padding, each an index into the palette.
      uint32_t c = b->palette[b->indices[size_t(row) * b->width + col]];
      if (c == 0 || y + row >= f.height || x + col >= f.width) continue;
      if (f.pixel(x + col, y + row) != c) return ::testing::AssertionFailure() << "pixel " << x + col << "," << y + row;
      ++drawn;
    }
  // The minimum keeps an image that is all black, or lies wholly outside the frame, from passing
  // with nothing compared.
  return drawn > 50 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "only " << drawn << " pixels";
}

TEST_F(Flipswitch, FrameShowsTheLeverDownThenUp) {
  host.draw();
  EXPECT_TRUE(lever_drawn(host, host.last_drawn(), LEVER_DOWN, 21, 20));
  // One differing pixel is enough to fail, so this holds even though the two levers overlap on the
  // plate.
  EXPECT_FALSE(lever_drawn(host, host.last_drawn(), LEVER_UP, 23, 15));
  press_at(1);
  // last_drawn shows the latest draw, so the press can't be seen in it until the host draws again.
  host.draw();
  EXPECT_TRUE(lever_drawn(host, host.last_drawn(), LEVER_UP, 23, 15));
  EXPECT_FALSE(lever_drawn(host, host.last_drawn(), LEVER_DOWN, 21, 20));
  // The plate's white numeral is in the upper third either way.
  int white = 0;
  for (int y = 0; y < 26; ++y)
    for (int x = 0; x < 60; ++x) white += host.last_drawn().pixel(x, y) > 0xE0E0E0;
  EXPECT_GT(white, 40);
}

}  // namespace
