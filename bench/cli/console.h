// How the bench meets its caller: line ends as the caller's system writes
// them, a terminal, crashes without dialogs, and the desktop's browser.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "host/fault_words.h"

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

namespace said {
struct Text {
  std::string text;
};
inline Text filtered(const std::string& s) { return {host::terminal_text(s)}; }
inline Text filtered(const char* s) { return {host::terminal_text(s ? s : "")}; }
// A char could be a module's byte, and %c would print it raw.
template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, char>)
T filtered(T v) { return v; }
inline const char* passed(const Text& t) { return t.text.c_str(); }
template <class T> T passed(T v) { return v; }
}  // namespace said

// printf for what the bench writes on a terminal: the format is the
// bench's own and kept; every string argument (a module's words, a file's
// name, a path) passes through host::terminal_text first, so that none can
// steer the terminal or forge a line. JSON and help texts go out as they are.
template <class... A>
void say(std::FILE* to, const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0)
    std::fputs(format, to);
  else
    std::fprintf(to, format, said::passed(said::filtered(args))...);
}

}  // namespace bench
