// The bench's steps: what a host does to a gauge, one step a line.
//   set VAR VALUE      host variable VAR (a number) := VALUE (number, nan, inf, -inf)
//   named NAME INT     named host variable NAME := INT
//   click X Y          a click at X,Y in gauge pixels
//   update [N]         N update calls (default 1)
//   frame LABEL...     draw a frame, labelled
// Blank lines and lines starting with # are skipped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "session.h"

namespace bench {

struct Step {
  enum Kind { SET, NAMED, CLICK, UPDATE, FRAME } kind = UPDATE;
  int line = 0;
  uint32_t variable = 0;
  double value = 0;
  std::string text;  // named variable, or frame label
  long long number = 0;
  int x = 0;
  int y = 0;
};

// Errors read "FILE:LINE: what".
bool parse_scenario_file(const std::string& path, std::vector<Step>& steps, std::string& error);
bool parse_scenario_line(const std::string& line, Step& step, std::string& error);

using FrameSink = std::function<void(const Step&, const host::Frame&)>;
void run_steps(Session& s, const std::vector<Step>& steps, const FrameSink& sink);

}  // namespace bench
