// The shrink of a failing scenario: against failures whose smallest
// scenario is known, it ends there, within its bound, trying nothing twice.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario/scenario.h"
#include "scenario/shrink.h"

namespace {

using bench::Step;

std::vector<Step> parse(const std::vector<std::string>& lines) {
  std::vector<Step> out;
  for (const std::string& l : lines) {
    Step s;
    std::string error;
    EXPECT_TRUE(bench::parse_scenario_line(l, s, error)) << l << ": " << error;
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> lines(const std::vector<Step>& steps) {
  std::vector<std::string> out;
  for (const Step& s : steps) out.push_back(bench::format_step(s));
  return out;
}

// A long run with noise around the steps that matter.
std::vector<std::string> noisy(const std::vector<std::string>& needed) {
  const std::vector<std::string> noise = {"update 3", "frame", "set 200 42.5", "click 90 190", "named y 17",
                                          "service 7", "tick 1000",  "update 250",   "set 778 12.25", "kill",
                                          "install"};
  std::vector<std::string> out;
  size_t n = 0;
  for (const std::string& step : needed) {
    for (int i = 0; i < 37; ++i) out.push_back(noise[n++ % noise.size()]);
    out.push_back(step);
  }
  for (int i = 0; i < 11; ++i) out.push_back(noise[n++ % noise.size()]);
  return out;
}

// A gauge model: a click in the box 0,0 50 x 50 arms it; an update while
// variable 777 is past 5000 then fails.
bool armed_update(const std::vector<Step>& steps) {
  bool armed = false;
  double flow = 0;
  for (const Step& s : steps) {
    if (s.kind == Step::CLICK && s.x >= 0 && s.x < 50 && s.y >= 0 && s.y < 50) armed = true;
    if (s.kind == Step::SET && s.variable == 777) flow = s.value;
    if (s.kind == Step::UPDATE && s.updates > 0 && armed && flow > 5000) return true;
  }
  return false;
}

// Fails once 300 updates have been made in all.
bool many_updates(const std::vector<Step>& steps) {
  long long n = 0;
  for (const Step& s : steps) n += s.kind == Step::UPDATE ? s.updates : 0;
  return n >= 300;
}

// Fails when a named variable is set to -7 or less, then drawn.
bool low_named_drawn(const std::vector<Step>& steps) {
  bool low = false;
  for (const Step& s : steps) {
    if (s.kind == Step::NAMED && s.name == "x") low = s.named_value <= -7;
    if (s.kind == Step::FRAME && low) return true;
  }
  return false;
}

// Fails only for a nan: nothing simpler will do.
bool nan_set(const std::vector<Step>& steps) {
  for (const Step& s : steps)
    if (s.kind == Step::SET && std::isnan(s.value)) return true;
  return false;
}

bool always(const std::vector<Step>&) { return true; }

TEST(Shrink, EndsAtTheSmallestScenarioThatFails) {
  struct Case {
    const char* what;
    bool (*fails)(const std::vector<Step>&);
    std::vector<std::string> needed;  // hidden among noise
    std::vector<std::string> smallest;
  } cases[] = {
      {"a click, then a value, then an update", armed_update, {"click 25 25", "set 777 1234567.875", "update 190"},
       {"click 0 0", "set 777 5001", "update"}},
      {"updates that add up", many_updates, {"update 100000"}, {"update 300"}},
      {"a negative named value drawn", low_named_drawn, {"named x -2147483648", "frame"}, {"named x -7", "frame"}},
      {"a value nothing simpler replaces", nan_set, {"set 5 nan"}, {"set 5 nan"}},
      {"a failure that needs no step", always, {"update 7"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Step> run = parse(noisy(c.needed));
    ASSERT_TRUE(c.fails(run)) << c.what;
    std::set<std::vector<std::string>> seen;
    long long asked = 0;
    bench::ShrinkResult r = bench::shrink_steps(
        run,
        [&](const std::vector<Step>& candidate) {
          ++asked;
          EXPECT_TRUE(seen.insert(lines(candidate)).second) << c.what << ": a candidate tried twice";
          return c.fails(candidate);
        },
        100000);
    EXPECT_EQ(lines(r.steps), c.smallest) << c.what;
    EXPECT_FALSE(r.bounded) << c.what;
    EXPECT_EQ(r.runs, asked) << c.what;
    // Each remaining step is needed: without it, no failure.
    for (size_t i = 0; i < r.steps.size(); ++i) {
      std::vector<Step> without = r.steps;
      without.erase(without.begin() + long(i));
      EXPECT_FALSE(c.fails(without)) << c.what << ": step " << i + 1 << " is not needed";
    }
  }
}

// Updates side by side are joined only as far as one step takes them, so
// that what the shrink keeps still parses.
TEST(Shrink, JoinsNoUpdatesPastTheMostAStepTakes) {
  auto past_most = [](const std::vector<Step>& steps) {
    long long n = 0;
    for (const Step& s : steps) n += s.kind == Step::UPDATE ? s.updates : 0;
    return n > bench::MAX_UPDATES;
  };
  std::vector<Step> run = parse(noisy({"update " + std::to_string(bench::MAX_UPDATES), "update 1"}));
  bench::ShrinkResult r = bench::shrink_steps(run, past_most, 100000);
  EXPECT_TRUE(past_most(r.steps));
  EXPECT_EQ(r.steps.size(), 2u);
  parse(lines(r.steps));  // each line is one the parser takes
}

TEST(Shrink, StopsAtItsBoundAndSaysSo) {
  std::vector<Step> run = parse(noisy({"click 25 25", "set 777 9999", "update 2"}));
  long long asked = 0;
  bench::ShrinkResult r = bench::shrink_steps(
      run,
      [&](const std::vector<Step>& c) {
        ++asked;
        return armed_update(c);
      },
      5);
  EXPECT_TRUE(r.bounded);
  EXPECT_EQ(r.runs, 5);
  EXPECT_EQ(asked, 5);
  EXPECT_TRUE(armed_update(r.steps));  // what it kept still fails
  EXPECT_LT(r.steps.size(), run.size());
}

}  // namespace
