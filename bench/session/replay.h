// A scenario replayed on a module in a child process: the one flow that
// render, run and sheet share. Nothing is written here; the caller writes
// its files only from a run that `finished`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checks/check.h"
#include "host/frame.h"
#include "session/client.h"
#include "scenario/scenario.h"

namespace bench {

struct ReplayOptions {
  int timeout_seconds = DEFAULT_TIMEOUT_SECONDS;
  bool trace = false;
  bool trace_counted = false;  // with trace: only the lines a coverage counts
  bool final_draw = false;  // draw once more after the last step
  bool progress = false;    // show long runs of updates on stderr, for a terminal
  bool update_frames = false;  // a missing or different reference is to be written, not failed
  // After the last step, the gauge as the host holds it, with where its
  // icons flip (the probe runs then, so that no step sees what it does).
  bool probe = false;
  // Each frame step's frame, as it arrives.
  std::function<void(const Step&, host::Frame&)> on_frame;
};

struct Replay {
  bool finished = false;  // the child answered every request to the end
  std::string cause;      // why not, in words
  bool cause_names_module = false;  // the cause names the module file itself
  std::string load_error;
  bool bench_failed = false;  // the child could not be started: the bench's, not the module's
  std::vector<std::string> failures;  // "FILE:LINE: what"
  // Host faults at any point, the final draw and kill included, each as
  // said after "host fault": " GB103: the state routine ...".
  std::vector<std::string> faults;
  // What the file shows a host will draw wrongly (an unprintable name, an
  // element outside the frame), as check words it: a host draws on.
  std::vector<std::string> warnings;
  std::string trace;                  // JSON lines, when asked
  std::vector<FrameJudgement> judged;  // expect frame steps unlike their reference
  host::Frame final_frame;
  std::optional<wire::StateReply> probed;  // when asked
};

Replay replay(const std::string& module, const Scenario& sc, const ReplayOptions& o);

// Says on stderr, each line "gaugebench COMMAND: ...", why the run did not
// finish or what failed and faulted; calls `write` for the outputs only
// when it finished. The exit code: 0 only for a finished run with no
// failure, no fault and outputs written; EXIT_BENCH_FAILED when the bench
// itself could not run it.
int report_run(const char* command, const std::string& module, const Replay& run,
               const std::function<bool()>& write);

}  // namespace bench
