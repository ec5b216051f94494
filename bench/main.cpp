// gaugebench: loads a gauge module in the host stand-in, drives it and
// shows what the host would draw.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace bench {

// Picks a subcommand by its name and hands it the arguments that follow, and prints a host's
// faults to stderr, one a line, with true meaning there were none.
bool report_faults(const char* module, const host::Host& h) {
  for (const std::string& f : h.faults()) std::fprintf(stderr, "gaugebench: %s: %s\n", module, f.c_str());
  return h.faults().empty();
}

}  // namespace bench

static const char* HELP =
    "usage: gaugebench COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  render   draw one frame of a module to PNG\n"
    "  sheet    run a scenario and lay its labelled frames out in one PNG\n"
    "\n"
    "gaugebench COMMAND --help tells more.\n";

int main(int argc, char** argv) {
  // Must come first, since the comparisons below read argv[1].
  if (argc < 2) {
    std::fprintf(stderr, "gaugebench: no command given; see gaugebench --help for the usage\n");
    return 2;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::fputs(HELP, stdout);
    return 0;
  }
  // Skips the program and command names, so a subcommand's own arguments start at index 0.
  if (!std::strcmp(argv[1], "render")) return bench::render_command(argc - 2, argv + 2);
  if (!std::strcmp(argv[1], "sheet")) return bench::sheet_command(argc - 2, argv + 2);
  std::fprintf(stderr, "gaugebench: unknown command '%s'; see gaugebench --help\n", argv[1]);
  return 2;
}
