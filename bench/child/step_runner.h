// Scenario steps applied to a gauge hosted in this process, one at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "child/hosted_gauge.h"
#include "child/trace.h"
#include "host/frame.h"
#include "scenario/scenario.h"
#include "wire/protocol.h"

namespace bench {

struct RunOptions {
  std::function<void(const Step&, const host::Frame&)> on_frame;
  // An `expect frame FILE` step's frame: the parent, which may read the
  // file, compares it; nothing here opens the author's files.
  std::function<void(const Step&, const host::Frame&)> on_expected_frame;
  Tracer* trace = nullptr;  // JSON lines of every call, key event and variable write
  // Told how far a long run of updates is ("line 12: update 5120 of
  // 100000"), and of which kind, at most four times a second.
  std::function<void(const std::string&, wire::StepWords)> progress;
  // A long run of updates keeps no log of every call: the log is handed
  // to the trace and to this, then cleared, every few thousand updates.
  std::function<void()> before_calls_cleared;
};

// Applies steps one at a time: a front end that drives a gauge step by
// step and one that replays a file share it.
class StepRunner {
 public:
  StepRunner(HostedGauge& s, RunOptions o);
  // Applies one step; returns what failed of an expect step (its line is
  // the step's), or "". The step's calls are traced under its line.
  std::string apply(const Step& step);
  // Traces what happened outside any step (the install before the first,
  // the kill after the last) under `tag`.
  void trace_outside(const std::string& tag);

 private:
  // A step of many updates (or clock steps): each `once`, the call log
  // handed on and cleared every few thousand, how far it is told.
  void repeat(const Step& step, const std::string& tag, const char* what, const std::function<void()>& once);
  // What an expect sound step says: the sounds of the steps since the last one.
  std::string sound_failure(const Step& step);
  HostedGauge& s_;
  RunOptions o_;
};

}  // namespace bench
