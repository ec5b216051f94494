// How the bench meets its caller: line ends as the caller's system writes
// them, a terminal, crashes without dialogs, and the desktop's browser.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Lines end in LF on Linux; on Windows in CR LF as Windows programs write
// them, or in LF when GAUGEBENCH_NEWLINE=lf.
void set_line_ends();

// Progress is shown only to a person at a console.
bool on_terminal();

// A crash of the bench itself ends it with its exception code: no dialog
// and no debugger, so a script waiting on its output is never held.
void no_crash_dialogs();

// The desktop's browser at `url`, left to run on its own.
void open_in_browser(const std::string& url);

}  // namespace bench
