/*
 * Replays one scenario against one gauge module and turns the outcome into an exit code: 2 for a
 * wrong command line, 1 for a failure, 0 for success. The scenario is parsed before the trace file
 * is created and the module opened, so a mistake in it costs nothing. During the replay a callback
 * numbers and writes the frames, while failed expectations are collected and printed after the
 * session is closed.
 */
#include <cstdio>
#include <string>

#include <windows.h>

#include "commands.h"
#include "scenario.h"

namespace bench {
namespace {

const char* RUN_HELP =
    "usage: gaugebench run MODULE SCENARIO [--frames DIR] [--trace FILE]\n"
    "\n"
    "Loads and installs MODULE, replays SCENARIO, checks its expect steps and\n"
    "kills the gauge. Exits 0 only when every expectation held and the host saw\n"
    "no fault. --frames writes each frame step to DIR/NNN.png; --trace writes\n"
    "every host call, key event and variable write as JSON lines.\n"
    "\n"
    "Scenario steps, one a line (# starts a comment):\n"
    "  set VAR VALUE            host variable VAR := VALUE (number, nan, inf, -inf)\n"
    "  tick VALUE               the tick counter (variable 1) := VALUE\n"
    "  named NAME INT           named host variable NAME := INT\n"
    "  click X Y                a click at X,Y in gauge pixels\n"
    "  update [N]               N update calls (default 1)\n"
    "  service N                service N to a version-800 gauge\n"
    "  install | kill | reset   the host's lifecycle calls\n"
    "  frame LABEL              draw a frame\n"
    "  expect state ID S        icon with image ID, evaluated now, has state S (-1 hidden)\n"
    "  expect hidden ID yes|no  element with image ID has HIDE_ELEMENT set or not\n"
    "  expect key EVENT PARAM N N key events EVENT with PARAM so far\n"
    "  expect named NAME INT    named variable NAME holds INT\n"
    "  expect pixel X Y RRGGBB  the frame drawn now has that colour there\n"
    "  expect frame FILE.png    the frame drawn now equals FILE.png\n";

}  // namespace

// GetConsoleMode succeeds only on a console handle, so this is false when stderr goes to a file or
// a pipe. run_command uses it to decide whether to show progress.
bool on_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int run_command(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string frames, trace;
  // Starts at 0, so the caller must pass argv from the first argument after the command's name.
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(RUN_HELP, stdout);
      return 0;
    }
    if (a == "--frames" || a == "--trace") {
      // The next argument is taken as the value even if it starts with a dash; only a missing one
      // is an error.
      if (i + 1 >= argc) {
        std::fprintf(stderr, "gaugebench run: %s needs a value; see gaugebench run --help\n", a.c_str());
        return 2;
      }
      (a == "--frames" ? frames : trace) = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "gaugebench run: unknown option '%s'; see gaugebench run --help\n", a.c_str());
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "gaugebench run: needs MODULE and SCENARIO; see gaugebench run --help\n");
    return 2;
  }
  Scenario sc;
  std::string error;
  if (!parse_scenario_file(positional[1], sc, error)) {
    std::fprintf(stderr, "gaugebench run: %s\n", error.c_str());
    return 1;
  }
  FILE* trace_file = nullptr;
  if (!trace.empty() && !(trace_file = std::fopen(trace.c_str(), "w"))) {
    std::fprintf(stderr, "gaugebench run: cannot write the trace '%s'\n", trace.c_str());
    return 1;
  }
  Session s;
  if (!s.open(positional[0])) {
    // The trace file is already open here, so this early return has to close it.
    if (trace_file) std::fclose(trace_file);
    return 1;
  }
  RunOptions o;
  o.trace = trace_file;
  o.progress = on_terminal();
  int frame_number = 0;
  bool frames_ok = true;
  // The callback captures locals by reference, so it may be called only while run_command is
  // running. A frame that cannot be written is reported with its scenario line and the replay goes
  // on; frames_ok then turns the exit code to 1.
  o.on_frame = [&](const Step& step, const host::Frame& f) {
    if (frames.empty()) return;
    char name[32];
    // Numbers start at 001 and are padded to three digits; frame 1000 simply becomes /1000.png. A
    // failed write still uses up its number.
    std::snprintf(name, sizeof name, "/%03d.png", ++frame_number);
    std::string err;
    if (!write_png(frames + name, f, err, true)) {
      std::fprintf(stderr, "gaugebench run: %s:%d: %s\n", sc.path.c_str(), step.line, err.c_str());
      frames_ok = false;
    }
  };
  std::vector<std::string> failed = run_scenario(s, sc, o);
  // The session closes before the trace file does, so anything traced while closing still finds
  // the file open.
  s.close();
  if (trace_file) std::fclose(trace_file);
  for (const std::string& f : failed) std::fprintf(stderr, "%s\n", f.c_str());
  if (failed.empty() && frames_ok) {
    std::printf("%s: %zu steps, every expectation held\n", sc.path.c_str(), sc.steps.size());
    return 0;
  }
  return 1;
}

}  // namespace bench
