// How the bench meets its caller: arguments in UTF-8 whatever the code
// page, and line ends as the caller's system writes them.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The program's arguments, read from the wide command line and turned
// into UTF-8, program name first.
std::vector<std::string> utf8_arguments();

// Lines end in LF when GAUGEBENCH_NEWLINE=lf (the Linux wrapper sets it),
// otherwise in CR LF as Windows programs write them.
void set_line_ends();

// Progress is shown only to a person at a console.
bool on_terminal();

// A crash of the bench itself ends it with its exception code: no dialog
// and no debugger, so a script waiting on its output is never held.
void no_crash_dialogs();

}  // namespace bench
