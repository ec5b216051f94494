// The bench's scenario language: what a host does to a gauge, one step a
// line, and what it should see. Blank lines and lines starting with # are
// skipped. The steps are the table scenario_grammar() below: the parser,
// `gaugebench run --help` and the README's list all come from it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "session.h"
#include "trace.h"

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

// What an expect step finds against the gauge now: "" when it holds.
// `scenario_path` finds the PNG of `expect frame`.
std::string check_expectation(Session& s, const Step& step, const std::string& scenario_path);

struct RunOptions {
  std::function<void(const Step&, const host::Frame&)> on_frame;
  Tracer* trace = nullptr;  // JSON lines of every call, key event and variable write
  // Told how far a long run of updates is ("line 12: update 5120 of
  // 100000"), at most four times a second.
  std::function<void(const std::string&)> progress;
};

// Applies steps one at a time: a front end that drives a gauge step by
// step and one that replays a file share it.
class StepRunner {
 public:
  StepRunner(Session& s, std::string scenario_path, RunOptions o);
  // Applies one step; returns the failure of an expect step as
  // "FILE:LINE: what", or "". The step's calls are traced under its line.
  std::string apply(const Step& step);
  // Traces what happened outside any step (the install before the first,
  // the kill after the last) under `tag`.
  void trace_outside(const std::string& tag);

 private:
  Session& s_;
  std::string path_;
  RunOptions o_;
};

// Runs the steps; returns the failed expectations as "FILE:LINE: what",
// then every host fault as "FILE: host fault: what".
std::vector<std::string> run_scenario(Session& s, const Scenario& sc, const RunOptions& o);

}  // namespace bench
