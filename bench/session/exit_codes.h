// What the bench's exit code means, the same for every command and both
// parents, with the words --help gives for it.
#pragma once

#include "scenario/scenario.h"

namespace bench {

constexpr int EXIT_PASSED = 0;  // every check passed, every expectation held, the work is done
constexpr int EXIT_FAILED = 1;  // a module, a scenario or a picture failed what was asked of it
constexpr int EXIT_USAGE = 2;   // the command line is wrong
// The bench's own part failed: it could not read or write a file, start
// the module's process, or meet a limit of its own; never a module's FAIL.
constexpr int EXIT_BENCH_FAILED = 3;

// A scenario file that was not taken: one that cannot be read is the
// bench's failure, a module or folder in its place a wrong command line,
// a step it does not know the scenario's.
inline int scenario_exit_code(ScenarioRefusal why) {
  return why == ScenarioRefusal::unreadable       ? EXIT_BENCH_FAILED
         : why == ScenarioRefusal::not_a_scenario ? EXIT_USAGE
                                                  : EXIT_FAILED;
}

constexpr char EXIT_CODES_HELP[] =
    "Exit codes, the same for every command:\n"
    "  0  all passed: every check passed, every expectation held, the work is done\n"
    "  1  a module, a scenario or a picture failed what was asked of it\n"
    "  2  the command line is wrong\n"
    "  3  the bench could not do its job: a file it cannot read or write, a child\n"
    "     process that cannot start, a sandbox or limit the machine cannot give\n";

}  // namespace bench
