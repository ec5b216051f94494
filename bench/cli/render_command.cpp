// gaugebench render: one frame of a module to PNG.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/options.h"
#include "pictures/png.h"
#include "session/replay.h"
#include "scenario/scenario.h"
#include "scenario/numbers.h"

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
    "call into it that has not returned after S seconds (default 60) has hung.\n"
    "Exits non-zero, with the cause, when the module faults at any point, the\n"
    "final draw and kill included.\n";

// "--set 200=-1" becomes the step line "set 200 -1".
std::string step_line(const char* verb, std::string arg, char separator) {
  size_t at = arg.find(separator);
  if (at != std::string::npos) arg[at] = ' ';
  return std::string(verb) + " " + arg;
}

}  // namespace

int render_command(int argc, char** argv) {
  std::string module, output;
  int timeout = DEFAULT_TIMEOUT_SECONDS;
  Scenario sc{"command line", {}};
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(RENDER_HELP, stdout);
      return 0;
    }
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        say(stderr, "gaugebench render: %s needs a value; see gaugebench render --help\n", a.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v, line;
    if (a == "-o") {
      if (!value(output)) return 2;
      continue;
    }
    if (a == "--timeout") {
      if (!value(v) || !parse_timeout("render", v, timeout)) return 2;
      continue;
    }
    if (a == "--set" || a == "--named" || a == "--click" || a == "--updates") {
      if (!value(v)) return 2;
      line = a == "--set" ? step_line("set", v, '=') : a == "--named" ? step_line("named", v, '=')
           : a == "--click" ? step_line("click", v, ',') : "update " + v;
      Step step;
      std::string error;
      if (v.empty() || !parse_scenario_line(line, step, error)) {
        say(stderr, "gaugebench render: %s %s: %s\n", a.c_str(), v.c_str(), error.c_str());
        return 2;
      }
      sc.steps.push_back(step);
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      say(stderr, "gaugebench render: unknown option '%s'; see gaugebench render --help\n", a.c_str());
      return 2;
    }
    if (!module.empty()) {
      say(stderr, "gaugebench render: one module at a time ('%s' and '%s')\n", module.c_str(), a.c_str());
      return 2;
    }
    module = a;
  }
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
