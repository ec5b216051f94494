// One module for the page's server, hosted in a child process of its own
// through the bench's session layer (session/client.h), so that a module
// that crashes, hangs or ends its process takes only that child down.
// After it has gone, alive() is false, stopped() says how in words, and
// open() starts a fresh child.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "coverage/reached.h"
#include "host/frame.h"

namespace bench::view {

// A failed expectation of a batch: the number (from 1) of its line, its
// words, and for an expect frame step the picture of where it differs,
// under the name run gives it (both empty when there is none).
struct StepFailure {
  int line = 0;
  std::string text;
  host::Frame diff;
  std::string diff_name;
};

class Driver {
 public:
  Driver();
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // How long one request may take before the module counts as hung and
  // its process is ended.
  void set_timeout(std::chrono::seconds t);
  // While `*flag` is true a batch is called off, ending the module's
  // process; `on_progress` hears the child's word on how far a batch is.
  void set_cancel(const std::atomic<bool>* flag, std::function<void(const std::string&)> on_progress);

  // The scenario that expect steps are judged for, beside which the
  // references of expect frame steps lie; "page" (none) unless set.
  void set_scenario_path(const std::string& path);

  // False when the file is no module the host can load; a module that
  // crashes or hangs in its install is open and at once stopped.
  bool open(const std::string& path, std::string& error);
  // open() in two halves: the child launched, whose start takes the most
  // time and goes on meanwhile, and the module file loaded into it as the
  // file is then. The thread that starts a child must outlive it.
  bool start(const std::string& path, std::string& error);
  bool load(std::string& error);
  void close();
  bool alive() const;
  std::string stopped() const;
  // Whether the host caught a crash of the module in what run() has
  // given since the last call (the module lives on, unsound), with the
  // crash's words.
  bool take_crash(std::string& words);
  // Trades children and what they did, so that a module can be loaded
  // beside the one shown; the timeout, scenario and cancel stay.
  void swap(Driver& other) noexcept;

  // Applies scenario step lines (none of them `frame`) in one batch, then
  // draws a frame as a `frame` step does, and takes the state after it and
  // what happened since the last call. "error" in the result names a
  // failed expectation or why the module stopped; false when nothing was
  // drawn.
  // state: {"name", "version", "registered", "elements": [{"image", "kind", "x",
  // "y", "width", "height", "state", "hidden"}], "areas": [{"x", "y",
  // "width", "height"}], "variables": [{"id", "value"}] (those the gauge
  // uses), "named": [{"name", "value"}], "keys": [{"event", "parameter",
  // "count"}]}. events, in order: [{"kind": "call" | "op" | "key" |
  // "write" | "fault" | "step", "text"}]: each line a "step" entry (with
  // "tick" and "updates" after it) and the calls it caused after it,
  // marked "grouped"; with a `label`, the lines are one step of that name.
  // `failures`, when given, gets each failed expectation.
  bool run(const std::vector<std::string>& lines, std::string& error, host::Frame& frame, nlohmann::json& state,
           nlohmann::json& events, std::vector<StepFailure>* failures = nullptr, const std::string& label = "");

  // What the batches run since the last call reached, from the child's
  // trace of them (only the lines a coverage counts) and the probe of its
  // state routines; true when the child is new since then, so that what
  // the one before reached counts no longer.
  bool take_reached(bench::Reached& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bench::view
