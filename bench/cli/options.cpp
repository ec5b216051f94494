// The walk of a command line by a table of options, and the help made
// from the same table.
#include "cli/options.h"

#include <cstring>

#include "cli/console.h"
#include "session/exit_codes.h"
#include "scenario/numbers.h"

namespace bench {
namespace {

// A --help line is broken before it passes this.
constexpr size_t HELP_WIDTH = 80;

// `text` with each {KEY} of `words` replaced; other braces kept.
std::string filled(const std::string& text, const std::vector<std::pair<std::string, std::string>>& words) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool done = false;
    if (text[i] == '{')
      for (const auto& [key, value] : words)
        if (text.compare(i + 1, key.size(), key) == 0 && text.compare(i + 1 + key.size(), 1, "}") == 0) {
          out += value;
          i += key.size() + 2;
          done = true;
          break;
        }
    if (!done) out += text[i++];
  }
  return out;
}

std::string worded(const char* command, const char* words, const Option& o, const std::string& value) {
  std::string see = std::string("; see gaugebench ") + command + " --help";
  return filled(words, {{"flag", o.flag}, {"value", value}, {"least", std::to_string(o.least)},
                        {"most", std::to_string(o.most)}, {"see", see}});
}

const Option* find(const Options& options, const std::string& flag) {
  for (const Option& o : options)
    if (flag == o.flag) return &o;
  return nullptr;
}

// The value of `o` checked and taken: GO_ON, an exit code, or 2 with `error`.
int take(const char* command, const Options& options, const Option& o, const std::string& value,
         std::string& error) {
  if (o.choice) {
    for (const Option& c : options)
      if (c.choice && !std::strcmp(c.flag, o.flag) && value == c.value) return c.take(value, 0);
    error = worded(command, o.bad, o, value);
    return 2;
  }
  long long n = 0;
  if (o.number && (!parse_int(value, n) || n < o.least || n > o.most)) {
    error = worded(command, o.bad, o, value);
    return 2;
  }
  return o.take(value, n);
}

}  // namespace

int parse_options(const char* command, const Options& options, int argc, char** argv,
                  const std::function<int(const std::string&)>& positional, const std::function<void()>& help) {
  std::string error;
  int code = GO_ON;
  for (int i = 0; i < argc && code == GO_ON; ++i) {
    std::string a = argv[i];
    const Option* o = find(options, a);
    if (a == "--help" || a == "-h") {
      help();
      std::printf("\n%s", EXIT_CODES_HELP);
      return 0;
    } else if (!o && !a.empty() && a[0] == '-') {
      error = "unknown option '" + a + "'; see gaugebench " + command + " --help";
      code = 2;
    } else if (!o) {
      code = positional(a);
    } else if (!o->value) {
      code = o->take("", 0);
    } else if (i + 1 >= argc) {
      error = worded(command, o->missing, *o, "");
      code = 2;
    } else {
      code = take(command, options, *o, argv[++i], error);
    }
  }
  if (!error.empty()) say(stderr, "gaugebench %s: %s\n", command, error.c_str());
  return code;
}

bool take_options_anywhere(const Options& options, std::vector<char*>& args, std::string& error) {
  std::vector<char*> kept;
  for (size_t i = 0; i < args.size(); ++i) {
    const Option* o = find(options, args[i]);
    if (!o) {
      kept.push_back(args[i]);
      continue;
    }
    if (o->value && i + 1 >= args.size()) {
      error = worded("", o->missing, *o, "");
      return false;
    }
    if ((o->value ? take("", options, *o, args[++i], error) : o->take("", 0)) != GO_ON) return false;
  }
  args = std::move(kept);
  return true;
}

std::string bounds_words(const Option& o) {
  std::string range;
  if (o.number) range = std::to_string(o.least) + (o.most == LLONG_MAX ? " or more" : "-" + std::to_string(o.most));
  if (o.choice) return o.is_default ? "the default" : "";
  if (o.default_words.empty()) return range;
  bool numeral = o.default_words[0] >= '0' && o.default_words[0] <= '9';
  return range + (range.empty() ? "" : ", ") + (numeral ? "default " : "default: ") + o.default_words;
}

std::string options_help(const Options& options, size_t column) {
  std::string out;
  for (const Option& o : options) {
    if (!o.help) continue;
    std::string left = std::string("  ") + o.flag + (o.value ? std::string(" ") + o.value : "");
    std::string bounds = bounds_words(o);
    std::string text = o.help;
    if (text.find("{bounds}") != std::string::npos)
      text = filled(text, {{"bounds", bounds}});
    else if (!bounds.empty()) {
      // Closing the last line, or on one of its own where it would not fit.
      size_t last = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
      text += (column + text.size() - last + bounds.size() + 3 > HELP_WIDTH ? "\n(" : " (") + bounds + ")";
    }
    out += left + std::string(left.size() < column ? column - left.size() : 1, ' ');
    for (char c : text) out += c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, c);
    out += "\n";
  }
  return out;
}

std::string filled_help(const std::string& text, const Options& options, size_t column) {
  std::vector<std::pair<std::string, std::string>> words = {{"options", options_help(options, column)}};
  for (const Option& o : options) words.push_back({o.flag, bounds_words(o)});
  return filled(text, words);
}

Option switch_option(const char* flag, bool& on, const char* help) {
  return {.flag = flag, .help = help, .take = [&on](const std::string&, long long) { return on = true, GO_ON; }};
}

Option text_option(const char* flag, const char* value, std::string& into, const char* help) {
  return {.flag = flag, .value = value, .help = help,
          .take = [&into](const std::string& v, long long) { return into = v, GO_ON; }};
}

Option timeout_option(int& seconds, const char* help, int most, int default_seconds) {
  return {.flag = "--timeout", .value = "S", .help = help, .number = true, .least = 1, .most = most,
          .default_words = std::to_string(default_seconds),
          .bad = "{flag} '{value}' is not a number of seconds from {least} to {most}",
          .take = [&seconds](const std::string&, long long n) { return seconds = int(n), GO_ON; }};
}

}  // namespace bench
