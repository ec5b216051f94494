// gaugebench: loads a gauge module in the host stand-in, drives it and
// shows what the host would draw.
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "cli/box_options.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "modfile/file_io.h"
#include "session/box_limits.h"
#include "session/child_program.h"
#include "session/cleanup.h"

static const char* HELP =
    "usage: gaugebench COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  check    validate modules the way a host meets them, by named checks\n"
    "  render   draw one frame of a module to PNG\n"
    "  run      replay a scenario, check its expect steps, write frames and a trace\n"
    "  sheet    run a scenario and lay its labelled frames out in one PNG\n"
    "  new      write a complete starting gauge: records, routines, artwork, preview\n"
    "  view     a live page of modules: see, click, drive and record them\n"
    "  art      make a PNG into the 8-bit bitmap a gauge carries\n"
    "\n"
    "\n"
    "A module runs in a child process, on Linux in a sandbox: no network, none of\n"
    "your files, nothing it does outliving it. --no-sandbox, given anywhere, runs it\n"
    "with your rights instead: only for modules you built (GAUGEBENCH_SANDBOX=off\n"
    "does the same).\n"
    "\n"
    "gaugebench COMMAND --help tells more; gaugebench --version tells the version.\n";

static void help() {
  std::fputs(HELP, stdout);
  std::fputs("\n", stdout);
  std::fputs(bench::BOX_OPTIONS_HELP, stdout);
}

int main(int argc_in, char** argv_in) {
  // Before any thread starts: each inherits the signals blocked.
  bench::end_cleanly_on_signals();
  modfile::ProgramArguments args(argc_in, argv_in);
  // --no-sandbox is the bench's, whatever the command.
  std::vector<char*> kept;
  for (int i = 0; i < args.argc(); ++i)
    if (std::strcmp(args.argv()[i], "--no-sandbox") != 0) kept.push_back(args.argv()[i]);
    else bench::sandbox_off();
  if (std::string error; !bench::take_box_options(kept, error)) {
    bench::say(stderr, "gaugebench: %s\n", error.c_str());
    return 2;
  }
  kept.push_back(nullptr);
  int argc = int(kept.size()) - 1;
  char** argv = kept.data();
  bench::set_line_ends();
  bench::no_crash_dialogs();
  if (argc < 2) {
    bench::say(stderr, "gaugebench: no command given; see gaugebench --help for the usage\n");
    return 2;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    help();
    return 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    bench::say(stdout, "gaugebench %s\n", GAUGEBENCH_VERSION);
    return 0;
  }
  // Refused before anything runs, where a module would run in a box.
  if (std::strcmp(argv[1], "new") && std::strcmp(argv[1], "art") && bench::sandbox_wanted())
    if (std::string refusal = bench::box_limits_refusal(); !refusal.empty()) {
      bench::say(stderr, "gaugebench: %s\n", refusal.c_str());
      return 3;
    }
  if (!std::strcmp(argv[1], "render")) return bench::render_command(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "sheet")) return bench::sheet_command(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "run")) return bench::run_command(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "view")) return bench::view_command(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "check")) return bench::check_command(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "new")) return bench::new_command(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "art")) return bench::art_command(argc - 2, argv + 2);
  bench::say(stderr, "gaugebench: unknown command '%s'; see gaugebench --help\n", argv[1]);
  return 2;
}
