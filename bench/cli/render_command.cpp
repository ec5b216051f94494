// gaugebench render: one frame of a module to PNG.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/options.h"
#include "pictures/png.h"
#include "session/replay.h"
#include "scenario/scenario.h"

namespace bench {
namespace {

const char* RENDER_HELP =
    "usage: gaugebench render MODULE [--set VAR=VALUE]... [--named NAME=INT]...\n"
    "                         [--click X,Y]... [--updates N] [--timeout S] -o FILE.png\n"
    "\n"
    "Loads and installs MODULE, applies the options in the order given (host\n"
    "variable VAR := VALUE, named variable NAME := INT, a click at X,Y, N update\n"
    "calls), draws one frame as the host would and writes it to FILE.png.\n"
    "VALUE is a number, nan, inf or -inf. The module runs in a child process; a\n"
    "call into it that has not returned after S seconds ({--timeout})\n"
    "has hung. Exits non-zero, with the cause, when the module faults at any\n"
    "point, the final draw and kill included.\n";

// "--set 200=-1" becomes the step line "set 200 -1".
std::string step_line(const char* verb, std::string arg, char separator) {
  // Only the first separator becomes a space, so "3,4" for a click gives "click 3 4". An argument
  // without one is passed on unchanged, and the parser decides whether it makes a step.
  size_t at = arg.find(separator);
  if (at != std::string::npos) arg[at] = ' ';
  return std::string(verb) + " " + arg;
}

}  // namespace

int render_command(int argc, char** argv) {
  std::string module, output;
  int timeout = DEFAULT_TIMEOUT_SECONDS;
  Scenario sc{"command line", {}};
  // Each becomes a step of the scenario, in the order given.
  auto step = [&](const char* flag, const char* value, const char* verb, char separator) {
    return Option{.flag = flag, .value = value, .take = [&sc, flag, verb, separator](const std::string& v, long long) {
                    std::string line = separator ? step_line(verb, v, separator) : std::string(verb) + " " + v;
                    Step made;
                    std::string error;
                    if (v.empty() || !parse_scenario_line(line, made, error)) {
                      say(stderr, "gaugebench render: %s %s: %s\n", flag, v.c_str(), error.c_str());
                      return 2;
                    }
                    sc.steps.push_back(made);
                    return GO_ON;
                  }};
  };
  const Options options = {
      text_option("-o", "FILE.png", output),
      timeout_option(timeout),
      step("--set", "VAR=VALUE", "set", '='),
      step("--named", "NAME=INT", "named", '='),
      step("--click", "X,Y", "click", ','),
      step("--updates", "N", "update", 0),
  };
  auto help = [&] { std::fputs(filled_help(RENDER_HELP, options, 0).c_str(), stdout); };
  auto given = [&](const std::string& a) {
    if (module.empty()) return module = a, GO_ON;
    say(stderr, "gaugebench render: one module at a time ('%s' and '%s')\n", module.c_str(), a.c_str());
    return 2;
  };
  if (int code = parse_options("render", options, argc, argv, given, help); code != GO_ON) return code;
  if (module.empty() || output.empty()) {
    say(stderr, "gaugebench render: needs a MODULE and -o FILE.png; see gaugebench render --help\n");
    return 2;
  }
  ReplayOptions o;
  o.timeout_seconds = timeout;
  o.final_draw = true;
  Replay run = replay(module, sc, o);
  return report_run("render", module, run, [&] {
    std::string error;
    if (write_png(output, run.final_frame, error)) return true;
    say(stderr, "gaugebench render: %s\n", error.c_str());
    return false;
  });
}

}  // namespace bench
