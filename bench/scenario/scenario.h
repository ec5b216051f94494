// The bench's scenario language: what a host does to a gauge, one step a
// line, and what it should see. Blank lines and lines starting with # are
// skipped. The steps are the table scenario_grammar() below: the parser,
// `gaugebench run --help` and the README's list all come from it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "scenario/numbers.h"

namespace bench {

// The most updates one update or clock step makes: the parser takes no
// more, and what joins steps (the shrink, the walk's record) joins none
// past it.
constexpr long long MAX_UPDATES = 100000000;

struct Step {
  enum Kind { SET, NAMED, CLICK, UPDATE, SERVICE, INSTALL, KILL, RESET, FRAME, EVALUATE, EXPECT, CLOCK } kind = UPDATE;
  enum Expect { STATE, HIDDEN, KEY, NAMED_VALUE, PIXEL, FRAME_FILE, SOUND, SILENCE } expect = STATE;
  int line = 0;
  std::string source;  // the line as written
  // set, tick: host variable `variable` := `value`.
  uint32_t variable = 0;
  double value = 0;
  // named, expect named: the named variable and its 32-bit value.
  std::string name;
  int32_t named_value = 0;
  // click, expect pixel: the point; click: the mouse event, a left press
  // unless the step names another (scenario/mouse_events.h).
  int x = 0;
  int y = 0;
  uint32_t mouse_event = 0x20000000;
  // update, clock: how many updates (clock: steps of the clock); service:
  // the service's number.
  long long updates = 0;
  uint32_t service = 0;
  // frame: its label; expect frame: the PNG, beside the scenario.
  std::string label;
  std::string file;
  // expect state, expect hidden: the element by its image, and what it
  // should show.
  uint32_t image = 0;
  int state = 0;
  bool hidden = false;
  // expect key: the event, its parameter and how many times it came;
  // expect sound: how many times it was played, -1 for at least once.
  uint32_t event = 0;
  long long parameter = 0;
  long long times = 0;
  // expect pixel: 0xRRGGBB.
  uint32_t colour = 0;
  // expect sound: the resource (in `name`), and whether it was stopped
  // rather than played.
  bool stopped = false;
};

struct Scenario {
  std::string path;  // for messages, and to find expected frames
  std::vector<Step> steps;
};

// One form of a step: its verb (and for an expect step, what it expects),
// the form and meaning help shows, and its parser.
struct Line;
struct StepForm {
  const char* verb;
  const char* what;  // after "expect"; null for the other steps
  const char* form;
  const char* meaning;
  bool (*parse)(Line& line);
};
const std::vector<StepForm>& scenario_grammar();
// The grammar one form a line, "INDENT" + form + meaning, as help shows it.
std::string scenario_grammar_help(const char* indent);

// Why a scenario file was not taken, for the exit code: a file that
// cannot be read, one that is no scenario (a module or a folder given in
// its place), or a step the grammar does not know.
enum class ScenarioRefusal { none, unreadable, not_a_scenario, bad_step };
// Errors read "FILE:LINE: what".
bool parse_scenario_file(const std::string& path, Scenario& out, std::string& error,
                         ScenarioRefusal* refusal = nullptr);
// A scenario's text; `path` names it in errors, which read "LINE: what"
// without one.
bool parse_scenario_text(const std::string& text, const std::string& path, Scenario& out, std::string& error);
bool parse_scenario_line(const std::string& line, Step& step, std::string& error);

// A step as its line in the grammar's own form, which the parser reads
// back as the same step: what a tool that writes scenarios writes.
std::string format_step(const Step& step);

}  // namespace bench
