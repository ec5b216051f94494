// The scenario language: what each bad line is told, and that good lines
// mean what they say.
#include <gtest/gtest.h>

#include <cmath>

#include "scenario/scenario.h"

namespace {

using bench::Step;

// Just a fragment of each message is compared, so the wording around it may change, but the quoted
// token or range inside it may not.
TEST(ScenarioLines, BadLinesSayWhatIsWrong) {
  struct Case {
    const char* line;
    const char* says;
  };
  // Many entries sit just past a limit: 4294967296 is 2^32, 2147483648 is 2^31, and 1e999
  // overflows a double, though inf written out is taken. clock 0 is refused where update 0 is a
  // good line. In a reference, a path part '..' is refused even where the path would end up inside
  // the folder, as in frames\..\x.png, and a leading slash, backslash or drive letter counts as
  // absolute.
  const Case cases[] = {
      {"wobble 3", "unknown step 'wobble'"},
      {"set 163", "'set' takes a variable number and a value"},
      {"set 0 1", "variable number '0' is not a positive 32-bit number"},
      {"set 4294967296 1", "not a positive 32-bit number"},
      {"set 163 abc", "value 'abc' is not a number, nan, inf or -inf"},
      {"set 163 1e999", "is not a number"},
      {"tick", "'tick' takes a value"},
      {"named windshield_anti_ice 2147483648", "is not a 32-bit integer"},
      {"click 10", "'click' takes X and Y"},
      {"click 10 y", "is not two pixel numbers"},
      {"update -1", "is not a number from 0 to 100000000"},
      {"update 1 2", "at most one count"},
      {"service -1", "is not an unsigned 32-bit number"},
      {"service 4294967296", "is not an unsigned 32-bit number"},
      {"install now", "'install' takes nothing"},
      {"expect", "unknown expectation ''"},
      {"expect colour 1", "unknown expectation 'colour'"},
      {"expect state 8192", "takes an image number and a state"},
      {"expect state 8192 -2", "a state from -1 up"},
      {"expect hidden 8192 maybe", "yes or no"},
      {"expect key 65910 0", "an event number, a parameter and a count"},
      {"expect pixel 1 2 fff", "a colour RRGGBB"},
      {"expect pixel 1 2 gg0000", "a colour RRGGBB"},
      {"expect frame", "takes a PNG file"},
      // A reference stays in the scenario's folder.
      {"expect frame ../x.png", "'../x.png' leaves it by '..'"},
      {"expect frame frames/../../x.png", "leaves it by '..'"},
      {"expect frame frames\\..\\x.png", "leaves it by '..'"},
      {"expect frame ..", "leaves it by '..'"},
      {"expect frame /abs/x.png", "not the absolute path '/abs/x.png'; name it relative to the scenario"},
      {"expect frame \\\\server\\x.png", "not the absolute path"},
      {"expect frame C:x.png", "not the absolute path"},
      {"expect sound CLICK", "a resource name and played, played N or stopped"},
      {"clock 0", "clock count '0' is not a number from 1 to 100000000"},
      {"clock", "'clock' takes a count of the clock's steps"},
      {"click 1 2 sideways", "'sideways' is no mouse event; a click is one of left, right, middle"},
      {"click 1 2 right 3", "'click' takes X and Y, and at most a mouse event"},
      {"expect sound CLICK heard", "a resource name and played, played N or stopped"},
      {"expect sound CLICK played -1", "N a count from 0"},
      {"expect sound CLICK stopped 2", "N a count from 0"},
      {"expect sound CLICK played 1 2", "a resource name and played, played N or stopped"},
      {"expect silence now", "'expect silence' takes nothing"},
  };
  for (const Case& c : cases) {
    Step step;
    std::string error;
    EXPECT_FALSE(bench::parse_scenario_line(c.line, step, error)) << c.line;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
  }
}

// The one most updates a step makes is where the parser stops taking them.
TEST(ScenarioLines, TheMostUpdatesAStepTakes) {
  const std::string most = std::to_string(bench::MAX_UPDATES), past = std::to_string(bench::MAX_UPDATES + 1);
  struct Case {
    std::string line;
    bool taken;
  };
  const Case cases[] = {{"update " + most, true}, {"update " + past, false}, {"clock " + most, true},
                        {"clock " + past, false}};
  for (const Case& c : cases) {
    Step step;
    std::string error;
    EXPECT_EQ(bench::parse_scenario_line(c.line, step, error), c.taken) << c.line << " -> " << error;
    if (c.taken) {
      // clock keeps its count in the same field as update, so one check serves both words.
      EXPECT_EQ(step.updates, bench::MAX_UPDATES) << c.line;
    } else {
      // The message has to name the upper limit itself, so a range text left behind by a changed
      // constant fails here.
      EXPECT_NE(error.find("to " + most), std::string::npos) << c.line << " -> " << error;
    }
  }
}

TEST(ScenarioLines, GoodLinesMeanWhatTheySay) {
  // One step is reused for all the lines, so a parse must set the fields its line speaks of,
  // whatever the line before left there.
  Step s;
  std::string error;
  ASSERT_TRUE(bench::parse_scenario_line("set 163 -2000.5", s, error)) << error;
  EXPECT_EQ(s.kind, Step::SET);
  EXPECT_EQ(s.variable, 163u);
  EXPECT_EQ(s.value, -2000.5);
  ASSERT_TRUE(bench::parse_scenario_line("tick nan", s, error)) << error;
  // tick is shorthand for setting variable 1; the writer test below has the other side of it,
  // where set 1 18 comes out as tick 18.
  EXPECT_EQ(s.variable, 1u);
  EXPECT_TRUE(std::isnan(s.value));
  ASSERT_TRUE(bench::parse_scenario_line("service 0xFFFFFFFF", s, error)) << error;
  EXPECT_EQ(s.kind, Step::SERVICE);
  // Hex is taken as well as decimal, and the value needs the whole unsigned range, past the
  // 2147483647 where a signed one ends.
  EXPECT_EQ(s.service, 0xFFFFFFFFu);
  ASSERT_TRUE(bench::parse_scenario_line("frame  upper lit by lamp test ", s, error)) << error;
  EXPECT_EQ(s.label, "upper lit by lamp test");
  ASSERT_TRUE(bench::parse_scenario_line("expect key 65910 0 2", s, error)) << error;
  EXPECT_EQ(s.expect, Step::KEY);
  EXPECT_EQ(s.event, 65910u);
  EXPECT_EQ(s.times, 2);
  ASSERT_TRUE(bench::parse_scenario_line("expect pixel 10 20 FFA500", s, error)) << error;
  EXPECT_EQ(s.colour, 0xFFA500u);
}

// What a tool that writes scenarios writes is the grammar's own form, and
// the parser reads it back as the same step.
TEST(ScenarioWriter, EveryStepReadsBackAsItself) {
  // Each pair is a line as typed and the form the writer gives it. Defaults drop out: update 1
  // becomes update, and click 3 4 left becomes click 3 4. Hex turns decimal, colours turn upper
  // case, and 1e15 and 0.00001 get an exponent where 999999999999999 and 0.0001 do not. The name
  // ..lit.png is taken because '..' is refused only as a whole path part.
  const std::pair<const char*, const char*> cases[] = {
      {"set 163 -2000.5", "set 163 -2000.5"},
      {"set 5 0.1", "set 5 0.1"},
      {"set 9 1e300", "set 9 1e+300"},
      {"set 163 -2500", "set 163 -2500"},
      {"set 614 4e3", "set 614 4000"},
      {"tick 1000000", "tick 1000000"},
      {"set 7 999999999999999", "set 7 999999999999999"},
      {"set 7 1e15", "set 7 1e+15"},
      {"set 7 -inf", "set 7 -inf"},
      // The smallest doubles, which the random lifecycle sets.
      {"set 7 5e-324", "set 7 5e-324"},
      {"set 7 -0", "set 7 -0"},
      // The fewest digits that read back, as %g writes them; the power of
      // two is a tie at 16 digits that reads back only at 17.
      {"set 7 0.30000000000000004", "set 7 0.30000000000000004"},
      {"set 7 0.0001", "set 7 0.0001"},
      {"set 7 0.00001", "set 7 1e-05"},
      {"set 7 5.9604644775390625e-08", "set 7 5.9604644775390625e-08"},
      {"set 7 1.7976931348623157e308", "set 7 1.7976931348623157e+308"},
      {"tick nan", "tick nan"},
      {"set 1 18", "tick 18"},
      {"named windshield_anti_ice -5", "named windshield_anti_ice -5"},
      {"click -3 7", "click -3 7"},
      {"update", "update"},
      {"update 1", "update"},
      {"update 0", "update 0"},
      {"update 100000", "update 100000"},
      {"service 0xFFFFFFFF", "service 4294967295"},
      {"install", "install"},
      {"kill", "kill"},
      {"reset", "reset"},
      {"frame", "frame"},
      {"evaluate", "evaluate"},
      {"frame  upper lit  ", "frame upper lit"},
      {"expect state 8192 -1", "expect state 8192 -1"},
      {"expect hidden 8 yes", "expect hidden 8 yes"},
      {"expect hidden 8 no", "expect hidden 8 no"},
      {"expect key 65910 -1 3", "expect key 65910 -1 3"},
      {"expect key 65910 4294967295 0", "expect key 65910 4294967295 0"},
      {"expect named x 7", "expect named x 7"},
      {"expect pixel 1 2 ffa500", "expect pixel 1 2 FFA500"},
      {"expect frame lit lamp.png", "expect frame lit lamp.png"},
      {"expect frame frames/lit.png", "expect frame frames/lit.png"},
      {"expect frame ..lit.png", "expect frame ..lit.png"},
      {"expect frame ./lit...png", "expect frame ./lit...png"},
      {"expect sound CLICK played", "expect sound CLICK played"},
      {"clock 1080", "clock 1080"},
      {"click 3 4 left", "click 3 4"},
      {"click 3 4 right", "click 3 4 right"},
      {"click -1 4 wheel-down", "click -1 4 wheel-down"},
      {"expect sound chime stopped", "expect sound chime stopped"},
      {"expect sound CLICK played 0", "expect sound CLICK played 0"},
      {"expect sound CLICK played 3", "expect sound CLICK played 3"},
      {"expect silence", "expect silence"},
  };
  for (const auto& [line, form] : cases) {
    Step s, again;
    std::string error;
    ASSERT_TRUE(bench::parse_scenario_line(line, s, error)) << line << ": " << error;
    EXPECT_EQ(bench::format_step(s), form) << line;
    ASSERT_TRUE(bench::parse_scenario_line(bench::format_step(s), again, error)) << form << ": " << error;
    // Writing the step that was read back must give the same text, so the form is stable: reading
    // and saving a scenario again does not change its lines.
    EXPECT_EQ(bench::format_step(again), form) << line;
    // Text checks alone would miss digits lost both in the writer and in the table's form, since
    // shortened text also reads back as itself; the value shows the loss. It cannot tell -0 from
    // 0, which the expected text does. NaN is unequal to itself and needs its own test.
    EXPECT_TRUE(s.value == again.value || (std::isnan(s.value) && std::isnan(again.value))) << line;
  }
}

TEST(ScenarioFiles, ErrorsCarryTheirLineNumbers) {
  // In the test's own folder (ctest's working folder), not a fixed name
  // in the machine's temp folder.
  std::string path = "scenario_test_lines.scn";
  FILE* f = std::fopen(path.c_str(), "w");
  // fputs and fclose need a real stream, so the test ends here if the file could not be made;
  // there is nothing to remove yet.
  ASSERT_NE(f, nullptr);
  std::fputs("# a comment\n\nset 163 0\r\n  update 3\nclick 1\n", f);
  std::fclose(f);
  bench::Scenario sc;
  std::string error;
  EXPECT_FALSE(bench::parse_scenario_file(path, sc, error));
  EXPECT_EQ(error, path + ":5: 'click' takes X and Y, and at most a mouse event");
  std::string frame_error;
  EXPECT_FALSE(bench::parse_scenario_text("update\nexpect frame ../x.png\n", path, sc, frame_error));
  EXPECT_EQ(frame_error.rfind(path + ":2: 'expect frame' takes a PNG file in the scenario's folder", 0), 0u) << frame_error;
  EXPECT_FALSE(bench::parse_scenario_file(path + ".missing", sc, error));
  EXPECT_NE(error.find("cannot open scenario"), std::string::npos);
  // The checks since the file was written are EXPECTs, which go on after a failure, so the file is
  // removed in that case too.
  std::remove(path.c_str());
}

}  // namespace
