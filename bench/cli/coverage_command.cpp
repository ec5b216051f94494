// gaugebench coverage: coverage files of one module merged, their gaps said, a summary, JSON and a sheet.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/options.h"
#include "coverage/coverage_file.h"
#include "coverage/parts.h"
#include "coverage/sheet.h"
#include "coverage/tally.h"
#include "pictures/png.h"
#include "session/exit_codes.h"

namespace bench {
namespace {

const char* COVERAGE_HELP =
    "usage: gaugebench coverage MODULE FILE.json... [--json] [--fail-under N] [--sheet OUT.png]\n"
    "\n"
    "Merges the coverage files of MODULE (run --coverage and check --coverage\n"
    "write them) and says what they never reached: each icon state never\n"
    "shown, each event of a click area never sent, each point where an icon\n"
    "flips never crossed both ways, each service (version 800) never sent,\n"
    "each sound never played and each variable the gauge uses never set;\n"
    "then a percentage for each kind and in all. An icon counts as hidden\n"
    "where some run saw it hidden; key events sent are listed. The files of\n"
    "check (its lifecycle and random walk) are kept apart: where files of\n"
    "runs are given too, the gaps are those of the runs, and the check's\n"
    "summary follows on a line of its own. A file of another build of the\n"
    "module, or not whole, is refused.\n"
    "\n"
    "{options}";

struct Merged {
  CoverageFile file;
  size_t count = 0;
};

}  // namespace

int coverage_command(int argc, char** argv) {
  std::vector<std::string> positional;
  bool as_json = false;
  long long fail_under = -1;
  std::string sheet;
  const Options options = {
      switch_option("--json", as_json, "the merged result as JSON on stdout, instead of words"),
      {.flag = "--fail-under", .value = "N", .help = "exit 1 when less than N % is reached in all ({bounds})",
       .number = true, .least = 0, .most = 100, .default_words = "none",
       .bad = "{flag} '{value}' is not a percentage from {least} to {most}{see}",
       .take = [&](const std::string&, long long n) { return fail_under = n, GO_ON; }},
      text_option("--sheet", "OUT.png", sheet,
                  "draws every image of every icon, those never shown dimmed and\nlabelled, and the click areas "
                  "outlined: green where clicked, red where not"),
  };
  auto help = [&] { std::fputs(filled_help(COVERAGE_HELP, options, 24).c_str(), stdout); };
  auto given = [&](const std::string& a) { return positional.push_back(a), GO_ON; };
  if (int code = parse_options("coverage", options, argc, argv, given, help); code != GO_ON) return code;
  if (positional.size() < 2) {
    say(stderr, "gaugebench coverage: needs MODULE and at least one coverage file; see gaugebench coverage --help\n");
    return EXIT_USAGE;
  }
  const std::string& module = positional[0];
  ModuleParts parts;
  if (std::string why; !read_parts(module, parts, why)) {
    say(stderr, "gaugebench coverage: '%s': %s\n", module.c_str(), why.c_str());
    return EXIT_FAILED;
  }
  Merged runs, checks;
  for (size_t i = 1; i < positional.size(); ++i) {
    CoverageFile f;
    std::string why;
    if (!read_coverage_file(positional[i], f, why)) {
      say(stderr, "gaugebench coverage: %s\n", why.c_str());
      return EXIT_USAGE;
    }
    if (f.sha256 != parts.sha256) {
      say(stderr,
          "gaugebench coverage: '%s' is the coverage of another module (%s, of another hash than '%s'); "
          "run the scenarios again on this build\n",
          positional[i].c_str(), f.module.c_str(), module.c_str());
      return EXIT_USAGE;
    }
    Merged& into = f.from == "check" ? checks : runs;
    merge(into.file.reached, f.reached);
    into.file.runs.insert(into.file.runs.end(), f.runs.begin(), f.runs.end());
    into.file.from = f.from;
    ++into.count;
  }
  Merged& main = runs.count ? runs : checks;
  main.file.module = parts.name;
  main.file.sha256 = parts.sha256;
  Tally t = tally(parts, main.file.reached);
  if (!sheet.empty()) {
    host::Frame picture;
    std::string why;
    if (!draw_coverage_sheet(module, parts, main.file.reached, picture, why) || !write_png(sheet, picture, why)) {
      say(stderr, "gaugebench coverage: %s\n", why.c_str());
      return EXIT_BENCH_FAILED;
    }
  }
  if (as_json) {
    std::fputs(tally_json(main.file, t).c_str(), stdout);  // ASCII, its text escaped
  } else {
    for (const std::string& gap : t.gaps) say(stdout, "%s\n", gap.c_str());
    if (!t.keys.empty()) {
      std::string keys;
      for (const std::string& k : t.keys) keys += (keys.empty() ? "" : ", ") + k;
      say(stdout, "key events sent: %s\n", keys.c_str());
    }
    say(stdout, "%s: %s\n", parts.name.c_str(), summary_words(t).c_str());
    if (runs.count && checks.count)
      say(stdout, "check's own walk: %s\n", summary_words(tally(parts, checks.file.reached)).c_str());
  }
  if (fail_under >= 0 && t.under(double(fail_under))) {
    say(stderr, "gaugebench coverage: %s is %zu of %zu reached, under the %lld %% asked; add steps for the gaps above\n",
        parts.name.c_str(), t.reached(), t.total(), fail_under);
    return EXIT_FAILED;
  }
  return EXIT_PASSED;
}

}  // namespace bench
