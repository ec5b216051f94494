// The walk of a command line by an options table, and the help made from
// it: a table of good and bad lines, and the lines of --help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace bench {
namespace {

// What one walk took.
struct Taken {
  int timeout = DEFAULT_TIMEOUT_SECONDS;
  std::string name;
  bool quiet = false;
  // Outside the 0 to 10 that --count accepts, so a count that was never taken cannot pass for one
  // that was.
  long long count = -1;
  std::string kind = "a";
  // The words that are not options, in the order they came.
  std::vector<std::string> given;
  bool helped = false;
};

// The takers and the built-in options write into t by reference, so t must outlive the table and
// each walk needs a fresh pair.
Options table(Taken& t) {
  auto kind = [&t](const char* value, const char* help) {
    // One entry is one choice: both share the flag, and value is the exact word that selects it.
    // The default is marked from t.kind as it stands when the table is built, so a table made
    // after a walk could mark another. The comma in the taker stores the value and then returns
    // GO_ON to carry on.
    return Option{.flag = "--kind", .value = value, .help = help, .choice = true, .is_default = t.kind == value,
                  .bad = "{flag} is a or b, not '{value}'",
                  .take = [&t](const std::string& v, long long) { return t.kind = v, GO_ON; }};
  };
  // The help lists the entries in this order. --stop has no help text and does not appear there.
  return {
      timeout_option(t.timeout, "a call that has not returned after S\nseconds has hung"),
      text_option("--name", "NAME", t.name, "the name"),
      switch_option("--quiet", t.quiet, "say less"),
      {.flag = "--count", .value = "N", .help = "how many ({bounds}) in all", .number = true, .least = 0, .most = 10,
       .default_words = "none", .bad = "{flag} '{value}' is not a number in range{see}",
       .take = [&t](const std::string&, long long n) { return t.count = n, GO_ON; }},
      kind("a", "the first kind"),
      kind("b", "the second kind"),
      // A taker may end the walk, as --explain does.
      {.flag = "--stop", .take = [](const std::string&, long long) { return 0; }},
  };
}

struct Line {
  std::vector<std::string> args;
  int code;           // GO_ON: walked to the end
  const char* error;  // stderr, all of it
  // Lines that give no test of their own are judged by exit code and stderr alone.
  std::function<bool(const Taken&)> took = [](const Taken&) { return true; };
};

TEST(OptionsTest, WalksGoodAndBadLines) {
  // The code is GO_ON at the end of a full walk, 0 when help or a taker ends it, and 2 for a bad
  // line. Order decides between them: "--help --bogus" ends at the help with 0, while "--bogus
  // --help" fails before the help is reached.
  const std::vector<Line> lines = {
      {{}, GO_ON, "", [](const Taken& t) { return t.timeout == DEFAULT_TIMEOUT_SECONDS && t.given.empty(); }},
      {{"m.gau", "--timeout", "5", "n.gau"}, GO_ON, "",
       [](const Taken& t) { return t.timeout == 5 && t.given == std::vector<std::string>{"m.gau", "n.gau"}; }},
      {{"--timeout", "1"}, GO_ON, "", [](const Taken& t) { return t.timeout == 1; }},
      {{"--timeout", "86400"}, GO_ON, "", [](const Taken& t) { return t.timeout == 86400; }},
      // Numbers as strtoll reads them, base 0.
      {{"--count", "0x7"}, GO_ON, "", [](const Taken& t) { return t.count == 7; }},
      // Repeated: each is taken in turn, so the last stands.
      {{"--timeout", "5", "--timeout", "7", "--name", "x", "--name", "y"}, GO_ON, "",
       [](const Taken& t) { return t.timeout == 7 && t.name == "y"; }},
      {{"--quiet", "--quiet"}, GO_ON, "", [](const Taken& t) { return t.quiet; }},
      {{"--kind", "b"}, GO_ON, "", [](const Taken& t) { return t.kind == "b"; }},
      // A value is the next word, whatever it looks like.
      {{"--name", "--help"}, GO_ON, "", [](const Taken& t) { return t.name == "--help" && !t.helped; }},
      {{"--name", ""}, GO_ON, "", [](const Taken& t) { return t.name.empty(); }},
      {{""}, GO_ON, "", [](const Taken& t) { return t.given == std::vector<std::string>{""}; }},
      {{"--help", "--bogus"}, 0, "", [](const Taken& t) { return t.helped; }},
      {{"-h"}, 0, "", [](const Taken& t) { return t.helped; }},
      {{"--stop", "--bogus"}, 0, ""},
      {{"--bogus", "--help"}, 2, "gaugebench test: unknown option '--bogus'; see gaugebench test --help\n",
       [](const Taken& t) { return !t.helped; }},
      {{"-"}, 2, "gaugebench test: unknown option '-'; see gaugebench test --help\n"},
      // No --flag=value: the whole word is an unknown option.
      {{"--timeout=5"}, 2, "gaugebench test: unknown option '--timeout=5'; see gaugebench test --help\n",
       [](const Taken& t) { return t.timeout == DEFAULT_TIMEOUT_SECONDS; }},
      {{"--timeout"}, 2, "gaugebench test: --timeout needs a value; see gaugebench test --help\n"},
      {{"m.gau", "--name"}, 2, "gaugebench test: --name needs a value; see gaugebench test --help\n"},
      {{"--timeout", "0"}, 2, "gaugebench test: --timeout '0' is not a number of seconds from 1 to 86400\n"},
      {{"--timeout", "86401"}, 2, "gaugebench test: --timeout '86401' is not a number of seconds from 1 to 86400\n"},
      {{"--timeout", "5s"}, 2, "gaugebench test: --timeout '5s' is not a number of seconds from 1 to 86400\n"},
      {{"--timeout", ""}, 2, "gaugebench test: --timeout '' is not a number of seconds from 1 to 86400\n"},
      {{"--timeout", "99999999999999999999"}, 2,
       "gaugebench test: --timeout '99999999999999999999' is not a number of seconds from 1 to 86400\n"},
      // The first bad value ends the walk; what came before was taken.
      {{"--timeout", "5", "--timeout", "0", "--quiet"}, 2,
       "gaugebench test: --timeout '0' is not a number of seconds from 1 to 86400\n",
       [](const Taken& t) { return t.timeout == 5 && !t.quiet; }},
      {{"--count", "-1"}, 2, "gaugebench test: --count '-1' is not a number in range; see gaugebench test --help\n"},
      {{"--count", "11"}, 2, "gaugebench test: --count '11' is not a number in range; see gaugebench test --help\n"},
      {{"--kind", "c"}, 2, "gaugebench test: --kind is a or b, not 'c'\n",
       [](const Taken& t) { return t.kind == "a"; }},
      {{"--kind"}, 2, "gaugebench test: --kind needs a value; see gaugebench test --help\n"},
      // A word the terminal would obey is shown escaped.
      {{"--\x1b[2J"}, 2, "gaugebench test: unknown option '--\\x1b[2J'; see gaugebench test --help\n"},
  };
  for (const Line& line : lines) {
    std::string shown;
    for (const std::string& a : line.args) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    Taken t;
    Options options = table(t);
    // argv holds plain char pointers into these strings, so the copy must stay alive and unchanged
    // until the walk is over. No program or command name goes in: the walk starts at the first
    // argument.
    std::vector<std::string> words = line.args;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // Only the walk runs under the capture, and the capture is ended before the other checks, so
    // stderr holds the walk's words and nothing else.
    testing::internal::CaptureStderr();
    // The first callback gets each word that is no option, and its GO_ON lets the walk continue.
    // The second is called for --help or -h, after which the walk ends with 0.
    int code = parse_options("test", options, int(argv.size()), argv.data(),
                             [&t](const std::string& a) { return t.given.push_back(a), GO_ON; },
                             [&t] { t.helped = true; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line.error);
    EXPECT_EQ(code, line.code);
    EXPECT_TRUE(line.took(t));
  }
}

// This walk takes the options it knows out of args and leaves the other words in order, wherever
// the options stand. Unlike parse_options it lets an unknown word through, so "--limit=64" is kept
// as it is.
TEST(OptionsTest, TakesOptionsAnywhereAndKeepsTheRest) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::vector<std::string> kept;
    const char* error;
  };
  // In "--limit --on run" the word after --limit is its value even though it looks like an option,
  // so it fails as a number. 15 is one below the least allowed.
  const std::vector<Case> cases = {
      {{"gaugebench", "run", "--limit", "64", "m.gau", "--on"}, true, {"gaugebench", "run", "m.gau"}, ""},
      {{"gaugebench", "--on", "run"}, true, {"gaugebench", "run"}, ""},
      {{"gaugebench", "run", "--limit"}, false, {}, "--limit takes a whole number from 16 to 1024"},
      {{"gaugebench", "--limit", "15", "run"}, false, {}, "--limit takes a whole number from 16 to 1024"},
      {{"gaugebench", "--limit", "--on", "run"}, false, {}, "--limit takes a whole number from 16 to 1024"},
      {{"gaugebench", "--limit=64"}, true, {"gaugebench", "--limit=64"}, ""},
  };
  for (const Case& c : cases) {
    long long limit = 0;
    bool on = false;
    // Used for both a bad and a missing value, so the two give the same message, with {least} and
    // {most} filled in as 16 and 1024.
    const char* TAKES = "{flag} takes a whole number from {least} to {most}";
    const Options options = {
        {.flag = "--limit", .value = "MIB", .number = true, .least = 16, .most = 1024, .bad = TAKES, .missing = TAKES,
         .take = [&limit](const std::string&, long long n) { return limit = n, GO_ON; }},
        switch_option("--on", on),
    };
    std::vector<std::string> words = c.args;
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    std::string error;
    EXPECT_EQ(take_options_anywhere(options, args, error), c.ok) << c.args[1];
    EXPECT_EQ(error, c.error);
    // After a failure only the result and the message are checked, not what is left in args.
    if (!c.ok) continue;
    std::vector<std::string> kept(args.begin(), args.end());
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(OptionsTest, HelpIsMadeFromTheTable) {
  Taken t;
  // The texts start at column 16, the width asked for below: "  --timeout S" is 13 characters and
  // 3 spaces. A second line of help is indented to the same column. The bounds go where {bounds}
  // stands, as in --count, or else after the text, as in --timeout.
  const std::string listed =
      "  --timeout S   a call that has not returned after S\n"
      "                seconds has hung (1-86400, default 60)\n"
      "  --name NAME   the name\n"
      "  --quiet       say less\n"
      "  --count N     how many (0-10, default: none) in all\n"
      "  --kind a      the first kind (the default)\n"
      "  --kind b      the second kind\n";
  EXPECT_EQ(options_help(table(t), 16), listed);
  // Braces that name no option are kept, as a JSON example in help is.
  EXPECT_EQ(filled_help("usage: x\n\n{options}\nwaits S seconds ({--timeout}); {\"a\": 1} {--nothing}\n", table(t), 16),
            "usage: x\n\n" + listed + "\nwaits S seconds (1-86400, default 60); {\"a\": 1} {--nothing}\n");
}

TEST(OptionsTest, BoundsThatDoNotFitTakeALineOfTheirOwn) {
  // The help shows a default of 60 although this is 0: the default comes from the option, not from
  // the variable's present value.
  int seconds = 0;
  const Options options = {timeout_option(seconds, "a call into the module that has not returned hangs")};
  // The text is 50 characters from column 20, so it ends at 70; the bounds and their space would
  // take it to 92. They move whole to the next line, under the text.
  EXPECT_EQ(options_help(options, 20),
            "  --timeout S       a call into the module that has not returned hangs\n"
            "                    (1-86400, default 60)\n");
  // The last two arguments replace the upper bound and the default: 3600 for 86400 and 5 for 60.
  EXPECT_EQ(bounds_words(timeout_option(seconds, nullptr, 3600, 5)), "1-3600, default 5");
  // With no upper bound set, the range reads "0 or more". The taker can be null here because the
  // words are made without a walk.
  EXPECT_EQ(bounds_words(Option{.flag = "--seed", .value = "N", .number = true, .default_words = "1", .take = nullptr}),
            "0 or more, default 1");
  // An option that takes no number has no bounds, so there is nothing to put in brackets.
  EXPECT_EQ(bounds_words(Option{.flag = "--dir", .value = "DIR", .take = nullptr}), "");
}

}  // namespace
}  // namespace bench
