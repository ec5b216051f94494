// gaugebench run: a scenario replayed, its expectations checked, frames and a trace written.
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "session/exit_codes.h"
#include "pictures/png.h"
#include "cli/console.h"
#include "session/replay.h"
#include "scenario/scenario.h"
#include "modfile/file_io.h"

namespace bench {
namespace {

const char* RUN_HELP =
    "usage: gaugebench run MODULE SCENARIO [--frames DIR] [--trace FILE] [--timeout S]\n"
    "                      [--update-frames]\n"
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

}  // namespace

int run_command(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string frames, trace;
  int timeout = DEFAULT_TIMEOUT_SECONDS;
  bool update_frames = false;
  const Options options = {
      text_option("--frames", "DIR", frames),
      text_option("--trace", "FILE", trace),
      timeout_option(timeout),
      switch_option("--update-frames", update_frames),
  };
  auto help = [&] {
    std::fputs(filled_help(RUN_HELP, options, 0).c_str(), stdout);
    std::fputs(scenario_grammar_help("  ").c_str(), stdout);
  };
  auto given = [&](const std::string& a) { return positional.push_back(a), GO_ON; };
  if (int code = parse_options("run", options, argc, argv, given, help); code != GO_ON) return code;
  if (positional.size() != 2) {
    say(stderr, "gaugebench run: needs MODULE and SCENARIO; see gaugebench run --help\n");
    return 2;
  }
  Scenario sc;
  std::string error;
  if (ScenarioRefusal why; !parse_scenario_file(positional[1], sc, error, &why)) {
    say(stderr, "gaugebench run: %s\n", error.c_str());
    return scenario_exit_code(why);
  }
  // Frames are kept as PNG bytes until the child has finished.
  std::vector<std::vector<uint8_t>> pngs;
  bool encoded = true;
  ReplayOptions o;
  o.timeout_seconds = timeout;
  o.trace = !trace.empty();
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
  Replay run = replay(positional[0], sc, o);
  int code = report_run("run", positional[0], run, [&] {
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
  if (code == 0) say(stdout, "%s: %zu steps, every expectation held\n", sc.path.c_str(), sc.steps.size());
  return code;
}

}  // namespace bench
