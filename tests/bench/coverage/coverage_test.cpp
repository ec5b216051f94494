// Coverage merged and counted: a table of parts against what was reached.
#include <gtest/gtest.h>

#include <cmath>

#include "coverage/coverage_file.h"
#include "coverage/tally.h"

namespace bench {
namespace {

// The mouse events' bits, as record_numbers.h has them.
constexpr uint32_t MOUSE_LEFT = 0x20000000, MOUSE_RIGHT = 0x80000000, MOUSE_EVENTS_LEFT_RIGHT = MOUSE_LEFT | MOUSE_RIGHT;

// With nothing else seen there are nine things to reach: two icon states that carry an image, two
// mouse events of area 2, four service calls and one sound. The tally totals below build on that
// nine, so a part added here shifts them and the gap lists.
ModuleParts lamp() {
  ModuleParts p;
  p.name = "lamp.gau";
  p.v800 = true;
  p.icons = {{8192, 3, {true, true, false}, 0, 0}};  // image 8194 is not carried
  p.areas = {{2, MOUSE_EVENTS_LEFT_RIGHT, 0, 0, 10, 10}};
  p.sounds = {"CLICK"};
  return p;
}

struct Case {
  const char* name;
  Reached reached;
  size_t got, of;
  std::vector<std::string> gaps;
};

TEST(Coverage, TallyCountsEachKindAndSaysTheGaps) {
  Reached shown;
  // State -1 is the hidden icon. It counts only once seen, so it raises both numbers, to 3 of 10
  // here, and its absence is no gap in the other cases.
  shown.shown[8192] = {0, 1, -1};
  Reached clicked;
  clicked.clicked[2] = MOUSE_LEFT;
  Reached crossed;
  // The pair is two neighbouring doubles around a flip point, and the flags are up and down. One
  // flip point adds two to the total, one for each direction, so up alone gives 1 of 11.
  crossed.crossings = {{341, -12.000000000000002, -12, true, false}};
  Reached served;
  served.services = {4, 6, 12};
  served.sounds = {"CLICK"};
  // Variables a run used join the total and count as reached once set. Here 341 is used but not
  // set while anti_ice is both, so the total is 9 + 2 and the count is 3 services + 1 sound + 1
  // name = 5.
  served.used = {341};
  served.named_used = {"anti_ice"};
  served.named_set = {"anti_ice"};
  const std::vector<Case> cases = {
      {"nothing", {}, 0, 9,
       {"icon 8192: states 0 (image 8192), 1 (image 8193) never shown", "area 2 (left, right) never clicked",
        "SERVICE_SETUP (4) never sent", "SERVICE_EVALUATE (6) never sent", "SERVICE_RESET (10) never sent",
        "SERVICE_RELEASE (12) never sent", "sound CLICK never played"}},
      {"shown and hidden", shown, 3, 10,
       {"area 2 (left, right) never clicked", "SERVICE_SETUP (4) never sent", "SERVICE_EVALUATE (6) never sent",
        "SERVICE_RESET (10) never sent", "SERVICE_RELEASE (12) never sent", "sound CLICK never played"}},
      {"one event of two", clicked, 1, 9,
       {"icon 8192: states 0 (image 8192), 1 (image 8193) never shown", "area 2 (right) never clicked",
        "SERVICE_SETUP (4) never sent", "SERVICE_EVALUATE (6) never sent", "SERVICE_RESET (10) never sent",
        "SERVICE_RELEASE (12) never sent", "sound CLICK never played"}},
      {"crossed one way", crossed, 1, 11,
       {"icon 8192: states 0 (image 8192), 1 (image 8193) never shown", "area 2 (left, right) never clicked",
        "variable 341 never crossed -12 going down", "SERVICE_SETUP (4) never sent",
        "SERVICE_EVALUATE (6) never sent", "SERVICE_RESET (10) never sent", "SERVICE_RELEASE (12) never sent",
        "sound CLICK never played"}},
      {"services, sound, variables", served, 5, 11,
       {"icon 8192: states 0 (image 8192), 1 (image 8193) never shown", "area 2 (left, right) never clicked",
        "SERVICE_RESET (10) never sent", "variable 341 never set"}},
  };
  for (const Case& c : cases) {
    Tally t = tally(lamp(), c.reached);
    EXPECT_EQ(t.reached(), c.got) << c.name;
    EXPECT_EQ(t.total(), c.of) << c.name;
    // The lists are compared whole, so order matters too: icons, areas, flip points, services, and
    // after these the sounds or the variables never set.
    EXPECT_EQ(t.gaps, c.gaps) << c.name;
  }
}

TEST(Coverage, MergeJoinsRunsAndPercentagesRoundDown) {
  Reached a, b;
  a.shown[8192] = {0};
  a.clicked[2] = MOUSE_LEFT;
  a.crossings = {{341, -12.000000000000002, -12, true, false}};
  b.shown[8192] = {1};
  b.clicked[2] = MOUSE_RIGHT;
  // The 341 entry has the same boundary as the one in a, so the merge joins the down flag to it
  // and adds no second entry; 614 is new and comes in with neither direction reached.
  b.crossings = {{341, -12.000000000000002, -12, false, true}, {614, 3500, 3500.0000000000005, false, false}};
  b.services = {4, 6, 10, 12};
  b.sounds = {"CLICK"};
  merge(a, b);
  Tally t = tally(lamp(), a);
  EXPECT_EQ(t.reached(), 11u);
  EXPECT_EQ(t.total(), 13u);
  EXPECT_EQ(summary_words(t),
            "states 100 % (2 of 2), areas 100 % (2 of 2), crossings 50 % (2 of 4), services 100 % (4 of 4), "
            "sounds 100 % (1 of 1); in all 84 % (11 of 13)");
  EXPECT_EQ(t.gaps, std::vector<std::string>{"variable 614 never crossed 3500"});
  // 11 of 13 is 84.6 percent: under 85, not under 84, and shown as 84.
  EXPECT_TRUE(t.under(85));
  EXPECT_FALSE(t.under(84));
  EXPECT_FALSE(tally(ModuleParts{}, Reached{}).under(100));  // nothing to reach
}

// A full trace's set lines, and a trace of each move once whose lines
// say where they came from, cross the same flip points.
TEST(Coverage, SetLinesCrossByTheirOrderOrTheirFrom) {
  // The first trace's opening line names no earlier value and still counts as a way down past -12,
  // so the value before it is taken as lying above the boundary. Going from -20 to -30 stays
  // below, so the last case has no way up.
  Probed probed;
  probed.boundaries = {{341, -12.000000000000002, -12}};
  struct {
    const char* name;
    const char* trace;
    bool up, down;
  } cases[] = {
      {"in order", "{\"set\":341,\"value\":-20}\n{\"set\":341,\"value\":0}\n", true, true},
      {"each once, from", "{\"set\":341,\"value\":-20,\"from\":0}\n{\"set\":341,\"value\":0,\"from\":-20}\n", true, true},
      {"one left out", "{\"set\":341,\"value\":-20}\n{\"set\":341,\"value\":-30,\"from\":-20}\n", false, true},
  };
  for (const auto& c : cases) {
    Reached r = reached_from_trace(c.trace, probed);
    ASSERT_EQ(r.crossings.size(), 1u) << c.name;
    EXPECT_EQ(r.crossings[0].up, c.up) << c.name;
    EXPECT_EQ(r.crossings[0].down, c.down) << c.name;
    EXPECT_EQ(r.set, std::set<uint32_t>{341}) << c.name;
  }
}

TEST(Coverage, FileReadsBackAndRefusesWhatIsNotWhole) {
  CoverageFile f;
  f.module = "lamp.gau";
  f.sha256 = "ab";
  f.from = "run";
  f.runs = {"preview.scn"};
  f.reached.shown[8192] = {0, -1};
  // These are the ends of the double range: the two smallest positive values, and the largest
  // finite one beside infinity, for which JSON has no number. Writer and parser must agree on a
  // form for it.
  f.reached.crossings = {{1, 5e-324, 1e-323, true, false}, {2, 1.7976931348623157e308, INFINITY, false, true}};
  f.reached.keys = {{65910, 0}};
  f.reached.areas[1] = {1, MOUSE_LEFT, 0, 0, 40, 60};
  std::string text = coverage_json(f), why;
  CoverageFile back;
  ASSERT_TRUE(parse_coverage(text, back, why)) << why;
  EXPECT_EQ(coverage_json(back), text);
  const std::vector<std::pair<std::string, std::string>> refused = {
      {text.substr(0, text.size() / 2), "is no JSON (cut short, or not a coverage file)"},
      {"", "is empty"},
      {"{\"frames\":1}", "is no gaugebench coverage file"},
      {"{\"gaugebench coverage\":2}", "is a coverage file of version 2; this gaugebench reads version 1: write it again "
                                      "with this gaugebench"},
      {"{\"gaugebench coverage\":1,\"module\":\"a\",\"sha256\":\"b\",\"from\":\"run\"}", "it has no member \"runs\""},
  };
  for (const auto& [bad, words] : refused) {
    EXPECT_FALSE(parse_coverage(bad, back, why)) << bad;
    // One string serves all the cases, so each refusal must replace the old words and not append
    // to them.
    EXPECT_EQ(why, words);
  }
}

}  // namespace
}  // namespace bench
