// gaugebench: loads a gauge module in the host stand-in, drives it and
// shows what the host would draw.
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "cli/box_options.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "session/exit_codes.h"
#include "modfile/file_io.h"
#include "session/box_limits.h"
#include "session/child_program.h"
#include "session/cleanup.h"

namespace {

struct Command {
  const char* name;
  const char* summary;  // its line in --help
  int (*entry)(int argc, char** argv);
  bool boxed;  // runs a module, in a box unless --no-sandbox
};

const Command COMMANDS[] = {
    {"check", "validate modules the way a host meets them, by named checks", bench::check_command, true},
    {"render", "draw one frame of a module to PNG", bench::render_command, true},
    {"run", "replay a scenario, check its expect steps, write frames and a trace", bench::run_command, true},
    {"coverage", "merge coverage files and say what a gauge's scenarios never reached", bench::coverage_command, false},
    {"sheet", "run a scenario and lay its labelled frames out in one PNG", bench::sheet_command, true},
    {"new", "write a complete starting gauge: records, routines, artwork, preview", bench::new_command, false},
    {"view", "a live page of modules: see, click, drive and record them", bench::view_command, true},
    {"art", "make a PNG into the 8-bit bitmap a gauge carries", bench::art_command, false},
};

const char* ABOUT =
    "\n"
    "A module runs in a child process, on Linux in a sandbox: no network, none of\n"
    "your files, nothing it does outliving it. --no-sandbox, given anywhere, runs it\n"
    "with your rights instead: only for modules you built (GAUGEBENCH_SANDBOX=off\n"
    "does the same).\n"
    "\n"
    "gaugebench COMMAND --help (or gaugebench help COMMAND) tells more;\n"
    "gaugebench --version tells the version.\n";

void help() {
  std::fputs("usage: gaugebench COMMAND [ARGS]\n\nCommands:\n", stdout);
  for (const Command& c : COMMANDS) std::printf("  %-8s %s\n", c.name, c.summary);
  std::fputs("\n", stdout);
  std::fputs(ABOUT, stdout);
  std::fputs("\n", stdout);
  std::fputs(bench::box_options_help().c_str(), stdout);
  std::printf("\n%s", bench::EXIT_CODES_HELP);
}

}  // namespace

int main(int argc_in, char** argv_in) {
  // Before any thread starts: each inherits the signals blocked.
  bench::end_cleanly_on_signals();
  modfile::ProgramArguments args(argc_in, argv_in);
  // --no-sandbox and the box's limits are the bench's, whatever the command.
  std::vector<char*> kept(args.argv(), args.argv() + args.argc());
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
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    if (!std::strcmp(argv[1], "help") && argc > 2) {
      // help COMMAND is COMMAND --help.
      for (const Command& c : COMMANDS) {
        char flag[] = "--help";
        char* words[] = {flag, nullptr};
        if (!std::strcmp(argv[2], c.name)) return c.entry(1, words);
      }
      bench::say(stderr, "gaugebench help: unknown command '%s'; see gaugebench --help\n", argv[2]);
      return bench::EXIT_USAGE;
    }
    help();
    return 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    bench::say(stdout, "gaugebench %s\n", GAUGEBENCH_VERSION);
    return 0;
  }
  const Command* command = nullptr;
  for (const Command& c : COMMANDS)
    if (!std::strcmp(argv[1], c.name)) command = &c;
  // Refused before anything runs, where a module would run in a box (and,
  // as ever, for a name that is no command).
  if ((!command || command->boxed) && bench::sandbox_wanted())
    if (std::string refusal = bench::box_limits_refusal(); !refusal.empty()) {
      bench::say(stderr, "gaugebench: %s\n", refusal.c_str());
      return 3;
    }
  if (command) return command->entry(argc - 2, argv + 2);
  bench::say(stderr, "gaugebench: unknown command '%s'; see gaugebench --help\n", argv[1]);
  return 2;
}
