// gaugebench view: the live page of one or more modules.
#define _CRT_RAND_S
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/options.h"
#include "modfile/file_io.h"
#include "session/exit_codes.h"
#include "session/token.h"
#include "scenario/scenario.h"
#include "view/module_watch.h"
#include "view/server.h"
#include "view/token_file.h"

namespace bench {
namespace {

const char* VIEW_HELP =
    "usage: gaugebench view MODULE... [--port N] [--scenario FILE] [--open] [--png]\n"
    "                       [--timeout S] [--new-token]\n"
    "\n"
    "Installs each MODULE in a host stand-in and serves a live page of them on\n"
    "127.0.0.1: the gauge drawn as the host draws it, clicks on it, its host\n"
    "variables, the clock, the services, the event log, and a recording of\n"
    "every action that \"Save scenario\" downloads for gaugebench run. The first\n"
    "line on stdout is the page's address with its token; it runs until\n"
    "interrupted. The token, and the port when it is free, are kept for the\n"
    "next start in the folder started in (the project), in a file only the user\n"
    "may read ($XDG_RUNTIME_DIR/gaugebench, else ~/.cache/gaugebench), so that a\n"
    "link to the page lasts a restart.\n"
    "\n"
    "{options}"
    "\n"
    "Each module runs in a process of its own: one that crashes, hangs or ends\n"
    "its process is shown stopped with the cause, and Install or Reset on the\n"
    "page starts it afresh. One that does not load is shown with the reason\n"
    "while the others are served. A scenario loaded on the page plays there,\n"
    "each expect step marked as gaugebench run judges it.\n"
    "\n"
    "A module file that is built anew is loaded once it stands still, and the\n"
    "recording so far is replayed into it; if it does not load, the page says\n"
    "why and the one loaded before runs on. Reload on the page does the same.\n";

// A module's step that takes longer than this has hung, unless --timeout
// says otherwise: a page waits on its module, so far less than a check.
constexpr int STEP_TIMEOUT_SECONDS = 5;
constexpr int MAX_STEP_TIMEOUT_SECONDS = 3600;

// At namespace scope because ready() is a plain function that receives only the address and the
// port. view_command fills this and kept before it hands ready to view::serve.
bool open_browser = false;
view::KeptToken kept;

// The callback view_command gives to view::serve. The address is printed before the port is stored
// and the browser opened, so that it stays the first line on stdout.
void ready(const std::string& url, int port) {
  say(stdout, "%s\n", url.c_str());
  // Stdout to a pipe or file is buffered in full, and the process goes on serving after this.
  // Without the flush a program that waits for the address could wait until the server ends.
  std::fflush(stdout);
  view::remember_port(kept, port);
  if (open_browser) open_in_browser(url);
}

}  // namespace

int view_command(int argc, char** argv) {
  std::vector<std::string> modules;
  std::string scenario;
  int timeout_seconds = STEP_TIMEOUT_SECONDS;
  view::ServerOptions o;
  bool new_token = false;
  // The entries write straight into the locals above, into o and into open_browser while
  // parse_options runs, so none of these values may be used before that call has returned GO_ON.
  const Options options = {
      {.flag = "--port", .value = "N", .help = "listen on port N", .number = true, .least = 1, .most = 65535,
       .default_words = "any free port", .bad = "port '{value}' is not a number from {least} to {most}",
       .take = [&](const std::string&, long long n) { return o.port = int(n), GO_ON; }},
      text_option("--scenario", "FILE", scenario, "play FILE's steps into every module first"),
      switch_option("--open", open_browser, "open the page in the system's browser"),
      switch_option("--png", o.png_frames, "push frames as PNG rather than raw RGBA"),
      timeout_option(timeout_seconds, "a module that takes longer than S seconds ({bounds})\nover one step hangs: its process is ended",
                     MAX_STEP_TIMEOUT_SECONDS, STEP_TIMEOUT_SECONDS),
      switch_option("--new-token", new_token, "make a new token for the project, in place of the kept one"),
  };
  auto help = [&] { std::fputs(filled_help(VIEW_HELP, options, 19).c_str(), stdout); };
  auto given = [&](const std::string& a) { return modules.push_back(a), GO_ON; };
  // Any result but GO_ON is already the exit code of the command, so nothing has been started when
  // it returns here.
  if (int code = parse_options("view", options, argc, argv, given, help); code != GO_ON) return code;
  // Taken only after the parse, since --timeout writes timeout_seconds; made earlier it would stay
  // at the default of 5 seconds.
  const std::chrono::seconds timeout{timeout_seconds};
  if (modules.empty()) {
    say(stderr, "gaugebench view: needs at least one MODULE; see gaugebench view --help\n");
    return 2;
  }
  Scenario sc;
  std::string error;
  // The file is parsed only when one was named; otherwise sc keeps no steps and no lines are
  // played. This comes before any module is started, so a refused scenario ends the command with
  // no worker to clean up.
  if (ScenarioRefusal why; !scenario.empty() && !parse_scenario_file(scenario, sc, error, &why)) {
    say(stderr, "gaugebench view: %s\n", error.c_str());
    return scenario_exit_code(why);
  }
  // The steps as text, made once and then played into each gauge that starts.
  std::vector<std::string> lines;
  for (const Step& step : sc.steps)
    // The page draws its own frames; expectations are for gaugebench run.
    if (step.kind != Step::FRAME && step.kind != Step::EXPECT) lines.push_back(format_step(step));

  std::vector<std::unique_ptr<view::LiveGauge>> gauges;
  std::vector<std::string> refused;
  bool unreadable = false;  // a refused module's file could not be read at all
  // Outlives the gauges, whose workers give back what they took.
  static view::SpareBudget spares(view::SPARE_CHILDREN);
  for (const std::string& m : modules) {
    // A gauge of its own for each name given, so a module named twice is served twice.
    auto g = std::make_unique<view::LiveGauge>(m, o.png_frames ? view::FrameFormat::PNG : view::FrameFormat::RGBA,
                                               timeout, &spares);
    if (g->start(error)) {
      // Played in file order before the page is served, so the page opens on the state the
      // scenario leads to.
      for (const std::string& line : lines) g->act(line);
    } else {
      refused.push_back(error);
      std::string why;
      // Once set, the flag stays set, and further files are not tried. It only chooses the exit
      // code below; the reason shown to the user is the one start() gave.
      unreadable = unreadable || !modfile::readable_file(m, why);
    }
    // A refused gauge is kept too, since it has a tab on the page. That also makes the count below
    // work: with two modules and one refusal, 1 differs from 2 and the page is served.
    gauges.push_back(std::move(g));
  }
  // Served as long as one module is; the page shows why the others are not.
  if (refused.size() == gauges.size()) {
    // front() is there to read: modules is not empty, so equal sizes mean at least one refusal.
    say(stderr, "gaugebench view: %s\n", refused.front().c_str());
    return unreadable ? EXIT_BENCH_FAILED : EXIT_FAILED;
  }
  for (const std::string& why : refused)
    say(stderr, "gaugebench view: %s; its tab on the page says so, and it is loaded once the file is rebuilt\n",
                 why.c_str());
  // Made once gauges is complete. Being declared after it, the watch is also destroyed before the
  // gauges it was given.
  view::ModuleWatch watch(gauges);
  // Kept per project: the folder view is started in.
  std::error_code cwd_error;
  // The overload with an error code does not throw. On failure it gives an empty path, and the
  // command goes on with that.
  std::string project = std::filesystem::current_path(cwd_error).string();
  std::string why;
  // A token that cannot be kept is no reason to stop: the user is warned and the page is served
  // all the same.
  if (!view::keep_token(project, new_token, kept, why))
    say(stderr, "gaugebench view: %s; this run's token lasts this run only\n", why.c_str());
  o.token = kept.token;
  o.scenario = scenario;
  // The kept port has a field of its own, so that o.port holds only what --port asked for.
  o.port_tried = kept.port;
  if (!view::serve(gauges, o, ready, error)) {
    say(stderr, "gaugebench view: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace bench
