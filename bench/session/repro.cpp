// The recorded steps of a failing check, replayed and shrunk to a scenario.
#include "session/repro.h"

#include <algorithm>
#include <chrono>

#include "host/fault_words.h"
#include "scenario/shrink.h"
#include "wire/protocol.h"

namespace bench {
namespace {

// The steps a recorded run may hold: those a driving check takes.
bool driving(const Step& s) {
  // A recorded line of another kind, though valid in a scenario, makes make_repro give up on the
  // record.
  switch (s.kind) {
    case Step::SET:
    case Step::NAMED:
    case Step::CLICK:
    case Step::UPDATE:
    case Step::SERVICE:
    case Step::INSTALL:
    case Step::KILL:
    case Step::EVALUATE: return true;
    // A frame step counts only without a label.
    case Step::FRAME: return s.label.empty();
    default: return false;
  }
}

// Module words go into comments: one line each, with no byte that would
// steer the terminal of whoever shows the file.
std::string one_line(const std::string& text) { return host::terminal_text(text); }

// Holds the child and the target by reference, so both must outlive it. A try counts as failing
// only when it meets the target's own crash or fault; another failure on the way is a no, which
// keeps a shrink from drifting to a different one.
struct Replayer {
  ChildClient& child;
  const ReproTarget& target;
  // Stays set once a start fails: later tries answer false at once instead of starting again.
  bool bench_down = false;
  std::string bench_why = "";

  // Compares plain_cause, the same field repro_target stored. An empty target.crash matches
  // nothing, so a target that is a fault is not met by a crash.
  bool crashed_so(const Outcome& r) const {
    return !target.crash.empty() && !r.hung && !r.bench_failed && r.plain_cause == target.crash;
  }

  // One try: load and install afresh, the steps in one batch, kill and
  // unload, as `gaugebench run` does.
  bool fails(const std::vector<Step>& steps) {
    if (bench_down) return false;
    // A child still running from the last try is used again; one a try took down is started anew.
    if (!child.running() && !child.start(bench_why)) {
      bench_down = true;
      return false;
    }
    // Gathered over open, steps and close, so a fault met outside the steps counts too.
    std::vector<std::string> faults;
    auto take = [&](const auto& r) {
      for (const wire::Fault& f : r.body.faults) faults.push_back(f.text);
    };
    auto opened = child.open();
    if (!opened.finished) return crashed_so(opened);
    if (opened.body.error) return false;
    take(opened);
    if (!steps.empty()) {
      std::vector<ChildClient::StepLine> lines;
      // Numbered from 1 by place in this candidate, not by line in the record.
      for (size_t i = 0; i < steps.size(); ++i) lines.push_back({int(i + 1), format_step(steps[i])});
      auto r = child.steps("repro", lines, false, nullptr, "the scenario");
      if (!r.finished) return crashed_so(r);
      take(r);
    }
    auto closed = child.close();
    if (!closed.finished) return crashed_so(closed);
    take(closed);
    // The text must match exactly. With a crash as target, a try that gets this far has not
    // failed.
    return !target.fault.empty() && std::find(faults.begin(), faults.end(), target.fault) != faults.end();
  }
};

}  // namespace

// A finished reply can give only a fault, an unfinished one only a crash, so at most one field of
// `out` is filled.
bool repro_target(const Reply<wire::CheckReply>& r, ReproTarget& out, std::string& why_not) {
  out = {};
  why_not.clear();
  if (r.finished) {
    out.fault = r.body.fault.value_or("");
    // Time is no step's doing: the same seed shows it again.
    bool slow = std::any_of(r.body.causes.begin(), r.body.causes.end(),
                            [](const wire::Finding& f) { return f.id == finding_id(FindingId::slow_routine); });
    // Looked at only without a fault: a reply that names one has a target even if a routine was
    // slow too.
    if (out.fault.empty() && r.body.verdict == "fail" && slow)
      why_not = "a routine past the time budget is not replayed, each try would take that time again; the seed replays it";
    else if (out.fault.empty() && r.body.verdict == "fail")
      why_not = "the failure is no host fault met in the run (a routine left out after it hung in an earlier check, "
                "or a finding at unload)";
    return !out.fault.empty();
  }
  // A hang would cost every try its timeout; the bench's own failure is
  // not the module's.
  if (r.hung) why_not = "a hang is not replayed, each try would wait out the --timeout; the seed replays it";
  if (r.hung || r.bench_failed || r.cause.empty()) return false;
  out.crash = r.plain_cause;
  return true;
}

Repro make_repro(ChildClient& child, const std::string& record, const ReproTarget& target, long long most_runs) {
  Repro out;
  const auto started = std::chrono::steady_clock::now();
  std::vector<Step> steps, unprobed;  // every recorded step; those outside the probing
  bool probing = false;
  for (size_t at = 0; at < record.size();) {
    size_t end = record.find('\n', at);
    // A last line without a newline is taken to the end; `at` then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = record.size();
    std::string line = record.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (line == wire::STEPS_PROBE_BEGIN || line == wire::STEPS_PROBE_END) {
      probing = line == wire::STEPS_PROBE_BEGIN;
      continue;
    }
    if (line.rfind(wire::STEPS_UNFIT, 0) == 0) {
      // The array's size counts its closing null, so less one is where the words after the prefix
      // begin.
      out.why_not = "the run took a step no scenario line makes: " + one_line(line.substr(sizeof wire::STEPS_UNFIT - 1, 200));
      return out;
    }
    Step st;
    std::string error;
    if (!parse_scenario_line(line, st, error) || !driving(st)) {
      out.why_not = "the child's record of its steps was malformed: a line '" + one_line(line.substr(0, 80)) +
                    "' that is no step of a run";
      return out;
    }
    st.source.clear();
    // Copied before the move below, which leaves `st` emptied.
    if (!probing) unprobed.push_back(st);
    steps.push_back(std::move(st));
    // Checked after the push: 200000 steps pass, the next is refused. Probing steps count too.
    if (steps.size() > MOST_REPRO_STEPS) {
      out.why_not = "the run took more than " + std::to_string(MOST_REPRO_STEPS) +
                    " steps before it failed, more than the bench shrinks; a run of fewer --steps may fail sooner";
      return out;
    }
  }
  Replayer replay{child, target};
  // Without the check's probing first: a scenario that needs it is long.
  out.runs = 1;
  bool verified = replay.fails(unprobed);
  if (verified) {
    // Equal sizes mean nothing was probed, and a second try would repeat the first. With 120
    // steps, 30 of them probing, the first try replays 90 and the second all 120.
    steps = std::move(unprobed);
  } else if (!replay.bench_down && steps.size() != unprobed.size()) {
    ++out.runs;
    verified = replay.fails(steps);
  }
  // The size of the list the shrink starts from: without the probing steps if those were not
  // needed.
  out.recorded = steps.size();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  // Asked before `verified`, which is false here too and would blame the steps.
  if (replay.bench_down) {
    out.why_not = "the bench could not start the module's process to replay the steps: " + replay.bench_why;
    out.seconds = seconds();
    return out;
  }
  if (!verified) {
    out.why_not = "replayed as a scenario, the " + std::to_string(steps.size()) +
                  " steps the run took (its probing of the state routines included) do not fail so; its seed "
                  "replays it";
    out.seconds = seconds();
    return out;
  }
  // The one or two tries above come out of the bound: of 1000, 999 or 998 are left. It is held at
  // 0 when they used more than most_runs.
  ShrinkResult shrunk =
      shrink_steps(steps, [&](const std::vector<Step>& c) { return replay.fails(c); }, std::max(0ll, most_runs - out.runs));
  out.steps = std::move(shrunk.steps);
  out.runs += shrunk.runs;
  out.bounded = shrunk.bounded;
  out.made = true;
  out.seconds = seconds();
  return out;
}

std::string repro_text(const Repro& r, const std::string& module, const std::string& path, const std::string& failure,
                       const std::string& how_found) {
  std::string t = "# " + one_line(how_found) + " failed:\n#   " + one_line(failure) + "\n";
  const size_t n = r.steps.size();
  // With one step left of 90: "This step, shrunk from the 90 it took, fails the same way"; with
  // three, "These 3 steps" and "fail".
  t += "# " + std::string(n == 1 ? "This step" : "These " + std::to_string(n) + " steps") + ", shrunk from the " +
       std::to_string(r.recorded) + " it took, fail" + (n == 1 ? "s" : "") + " the same way";
  t += r.bounded ? " (the shrink stopped at its bound of " + std::to_string(r.runs) + " runs; it may shrink further):\n"
                 : ":\n";
  t += "#   gaugebench run " + one_line(module) + " " + one_line(path) + "\n";
  for (const Step& s : r.steps) t += format_step(s) + "\n";
  return t;
}

}  // namespace bench
