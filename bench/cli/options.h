// One table of options a command, from which both its parser and its
// --help are made.
#pragma once

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "checks/check.h"

namespace bench {

// --timeout S: a call into the module (or a request with no call into it)
// that has not returned after S seconds has hung, and its process ends;
// DEFAULT_TIMEOUT_SECONDS (checks/check.h) unless given.
constexpr int MAX_TIMEOUT_SECONDS = 86400;

// What a taker tells the walk: go on, or end the command with this code.
constexpr int GO_ON = -1;

// One option of a command. In `bad` and `missing`, {flag}, {value},
// {least}, {most} and {see} ("; see gaugebench COMMAND --help") are filled.
struct Option {
  const char* flag;             // "--timeout", "-o"
  const char* value = nullptr;  // its value's name in --help; null for a switch
  // Its lines in --help, broken at \n; "{bounds}" stands for its range and
  // default, which otherwise close the last line. Null: not listed.
  const char* help = nullptr;
  // A number: a whole number from least to most (LLONG_MAX: no most).
  bool number = false;
  long long least = 0, most = LLONG_MAX;
  // What it is when not given, for --help: a number, or words.
  std::string default_words = "";
  // One of several entries of one flag, each taking `value` itself; the
  // first entry's `bad` is said for any other value.
  bool choice = false;
  bool is_default = false;  // a choice: the one taken when not given
  const char* bad = "";
  const char* missing = "{flag} needs a value{see}";
  // Given the value, and for a number the number; GO_ON or an exit code.
  std::function<int(const std::string& value, long long number)> take;
};

using Options = std::vector<Option>;

// Walks `argv` by `options`: each option's value checked and given to its
// taker, --help or -h to `help` (then 0), and anything else to
// `positional`, but for an unknown option. GO_ON at the end, else the
// code to exit with, once what was wrong is said on stderr as
// "gaugebench COMMAND: ...".
int parse_options(const char* command, const Options& options, int argc, char** argv,
                  const std::function<int(const std::string&)>& positional, const std::function<void()>& help);

// Takes the options of `options` out of `args`, wherever they stand;
// false with the sentence in `error` for a bad or missing value.
bool take_options_anywhere(const Options& options, std::vector<char*>& args, std::string& error);

// "1-256, default: one a core": an option's range and default, "" for neither.
std::string bounds_words(const Option& o);

// The lines of --help listing `options`, their words from `column` on.
std::string options_help(const Options& options, size_t column);

// `text` with "{options}" made the list of `options` and "{FLAG}" the
// bounds of that option; other braces are kept as they are.
std::string filled_help(const std::string& text, const Options& options, size_t column);

// A switch that sets `on`; an option whose value is kept in `into`.
Option switch_option(const char* flag, bool& on, const char* help = nullptr);
Option text_option(const char* flag, const char* value, std::string& into, const char* help = nullptr);

// --timeout S, from 1 to `most` seconds, into `seconds`.
Option timeout_option(int& seconds, const char* help = nullptr, int most = MAX_TIMEOUT_SECONDS,
                      int default_seconds = DEFAULT_TIMEOUT_SECONDS);

}  // namespace bench
