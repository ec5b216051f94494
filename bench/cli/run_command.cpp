// gaugebench run: a scenario replayed, its expectations checked, frames and a trace written.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "session/exit_codes.h"
#include "pictures/png.h"
#include "cli/console.h"
#include "coverage/coverage_file.h"
#include "coverage/parts.h"
#include "session/replay.h"
#include "scenario/scenario.h"
#include "modfile/file_io.h"

namespace bench {
namespace {

const char* RUN_HELP =
    "usage: gaugebench run MODULE SCENARIO... [--frames DIR] [--trace FILE] [--timeout S]\n"
    "                      [--update-frames] [--coverage OUT.json]\n"
    "\n"
    "Loads and installs MODULE, replays SCENARIO, checks its expect steps and\n"
    "kills the gauge. Exits 0 only when every expectation held and the host saw\n"
    "no fault, the final kill included. --frames writes each frame step to\n"
    "DIR/NNN.png, making DIR; --trace writes every host call, key event and\n"
    "variable write as JSON lines, each with the scenario line that caused it\n"
    "(0 for the install before the first step, \"kill\" for the final kill). The\n"
    "module runs in a child process; a call into it that has not returned\n"
    "after S seconds ({--timeout}) has hung. Files are written only\n"
    "when the child has finished.\n"
    "\n"
    "Several scenarios run one after another, each on the module afresh;\n"
    "--frames and --trace take one. --coverage writes what the scenarios\n"
    "reached together (icon states, clicks, crossings of the points where\n"
    "an icon flips, services, sounds, key events, variables set) to\n"
    "OUT.json, once every scenario has run; gaugebench coverage reads it.\n"
    "\n"
    "An expect frame step compares the frame with its PNG beside the scenario;\n"
    "where they differ, NAME.diff.png beside it shows where (in magenta, on the\n"
    "frame dimmed). --update-frames writes each expect frame step's PNG that is\n"
    "missing or differs from this run's frame instead, and says which.\n"
    "\n"
    "An expect sound or expect silence step hears what the gauge played in the\n"
    "steps since the last expect sound or silence, from the first step on:\n"
    "expect steps in a row hear the same steps, and the next other step starts\n"
    "a new count. A sound started N times there was played N times.\n"
    "\n"
    "Scenario steps, one a line (# starts a comment):\n";

// The references --update-frames takes, or the pictures of where a frame
// differs; each said, and none through a link out of the scenario's folder.
bool write_references(const Replay& run, const std::string& scenario, bool update) {
  for (const FrameJudgement& j : run.judged) {
    std::string err;
    bool taken = update && (j.outcome == FrameJudgement::missing || j.outcome == FrameJudgement::differs);
    // A link made since the judging is refused as the judging refused one.
    if ((taken || !j.diff.rgba.empty()) && !in_scenario_folder(scenario, taken ? j.path : diff_path(j.path), err)) {
      say(stderr, "gaugebench run: %s:%d: %s\n", scenario.c_str(), j.line, err.c_str());
      return false;
    }
    if (taken) {
      if (!write_png(j.path, j.got, err)) {
        say(stderr, "gaugebench run: %s\n", err.c_str());
        return false;
      }
      say(stdout, "%s %s\n", j.outcome == FrameJudgement::missing ? "wrote" : "updated", j.path.c_str());
    } else if (!j.diff.rgba.empty() && !write_png(diff_path(j.path), j.diff, err)) {
      say(stderr, "gaugebench run: %s\n", err.c_str());
      return false;
    }
  }
  return true;
}

// One scenario replayed and reported; what it reached is added to `into`
// when it finished and `into` is given.
int run_one(const std::string& module, const std::string& path, const std::string& frames, const std::string& trace,
            int timeout, bool update_frames, Reached* into, bool& finished) {
  Scenario sc;
  std::string error;
  if (ScenarioRefusal why; !parse_scenario_file(path, sc, error, &why)) {
    say(stderr, "gaugebench run: %s\n", error.c_str());
    return scenario_exit_code(why);
  }
  // Frames are kept as PNG bytes until the child has finished.
  std::vector<std::vector<uint8_t>> pngs;
  bool encoded = true;
  ReplayOptions o;
  o.timeout_seconds = timeout;
  o.trace = !trace.empty() || into;
  o.trace_counted = trace.empty();  // for the coverage alone
  o.probe = into != nullptr;
  o.progress = on_terminal();
  o.update_frames = update_frames;
  if (!frames.empty())
    o.on_frame = [&](const Step& step, host::Frame& f) {
      std::vector<uint8_t> png;
      std::string err;
      if (!encode_png(f, png, err, true)) {
        say(stderr, "gaugebench run: %s:%d: %s\n", sc.path.c_str(), step.line, err.c_str());
        encoded = false;
      }
      pngs.push_back(std::move(png));
    };
  Replay run = replay(module, sc, o);
  finished = false;
  int code = report_run("run", module, run, [&] {
    finished = true;
    std::string err;
    if (!trace.empty() && !modfile::write_file(trace, std::vector<uint8_t>(run.trace.begin(), run.trace.end()), err)) {
      say(stderr, "gaugebench run: %s\n", err.c_str());
      return false;
    }
    if (!write_references(run, sc.path, update_frames)) return false;
    if (frames.empty()) return encoded;
    std::error_code made;
    std::filesystem::create_directories(modfile::utf8_path(frames), made);
    if (made) {
      say(stderr, "gaugebench run: cannot make the folder '%s': %s\n", frames.c_str(), made.message().c_str());
      return false;
    }
    for (size_t i = 0; i < pngs.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/%03zu.png", i + 1);
      if (!pngs[i].empty() && !modfile::write_file(frames + name, pngs[i], err)) {
        say(stderr, "gaugebench run: %s\n", err.c_str());
        return false;
      }
    }
    return encoded;
  });
  if (into && finished) {
    Probed probed;
    if (run.probed) {
      for (const wire::Variable& v : run.probed->variables) probed.variables.push_back(uint32_t(v.id));
      for (const wire::Boundary& b : run.probed->boundaries)
        probed.boundaries.push_back({uint32_t(b.variable), b.below.number, b.above.number});
      for (const wire::Area& a : run.probed->areas)
        probed.areas.push_back({int(a.index), uint32_t(a.event_mask), int(a.x), int(a.y), int(a.width), int(a.height)});
    }
    merge(*into, reached_from_trace(run.trace, probed));
  }
  if (code == 0) say(stdout, "%s: %zu steps, every expectation held\n", sc.path.c_str(), sc.steps.size());
  return code;
}

}  // namespace

int run_command(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string frames, trace, coverage;
  int timeout = DEFAULT_TIMEOUT_SECONDS;
  bool update_frames = false;
  const Options options = {
      text_option("--frames", "DIR", frames),
      text_option("--trace", "FILE", trace),
      timeout_option(timeout),
      switch_option("--update-frames", update_frames),
      text_option("--coverage", "OUT.json", coverage),
  };
  auto help = [&] {
    std::fputs(filled_help(RUN_HELP, options, 0).c_str(), stdout);
    std::fputs(scenario_grammar_help("  ").c_str(), stdout);
  };
  auto given = [&](const std::string& a) { return positional.push_back(a), GO_ON; };
  if (int code = parse_options("run", options, argc, argv, given, help); code != GO_ON) return code;
  if (positional.size() < 2) {
    say(stderr, "gaugebench run: needs MODULE and SCENARIO; see gaugebench run --help\n");
    return 2;
  }
  if (positional.size() > 2 && (!frames.empty() || !trace.empty())) {
    say(stderr, "gaugebench run: --frames and --trace take one scenario; run the others apart\n");
    return 2;
  }
  const std::string& module = positional[0];
  ModuleParts parts;
  if (std::string why; !coverage.empty() && !read_parts(module, parts, why)) {
    say(stderr, "gaugebench run: '%s': %s\n", module.c_str(), why.c_str());
    return 1;
  }
  CoverageFile out;
  int worst = 0;
  bool every = true;
  for (size_t i = 1; i < positional.size(); ++i) {
    bool finished = false;
    int code = run_one(module, positional[i], frames, trace, timeout, update_frames,
                       coverage.empty() ? nullptr : &out.reached, finished);
    if (code > worst) worst = code;
    every = every && finished;
    out.runs.push_back(positional[i]);
  }
  if (coverage.empty()) return worst;
  // Only a coverage of every scenario to its end, so that a gap it shows is one.
  if (!every) {
    say(stderr, "gaugebench run: not every scenario ran to its end; %s was not written\n", coverage.c_str());
    return worst ? worst : 1;
  }
  out.module = parts.name;
  out.sha256 = parts.sha256;
  out.from = "run";
  if (std::string err; !modfile::write_file(coverage, coverage_json(out), err)) {
    say(stderr, "gaugebench run: %s\n", err.c_str());
    return 1;
  }
  return worst;
}

}  // namespace bench
