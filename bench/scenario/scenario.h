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

struct Step {
  enum Kind { SET, NAMED, CLICK, UPDATE, SERVICE, INSTALL, KILL, RESET, FRAME, EXPECT } kind = UPDATE;
  enum Expect { STATE, HIDDEN, KEY, NAMED_VALUE, PIXEL, FRAME_FILE } expect = STATE;
  int line = 0;
  std::string source;  // the line as written
  uint32_t variable = 0;
  double value = 0;
  std::string text;  // named variable, frame label or file
  long long number = 0;
  long long second = 0;
  long long count = 0;
  int x = 0;
  int y = 0;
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

// Errors read "FILE:LINE: what".
bool parse_scenario_file(const std::string& path, Scenario& out, std::string& error);
bool parse_scenario_line(const std::string& line, Step& step, std::string& error);

}  // namespace bench
