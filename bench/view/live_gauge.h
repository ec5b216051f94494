// One module on the page: its driver on a thread of its own, the clock, the
// recording of every action as a scenario line, the event log, and the
// latest frame and state that the page's event stream pushes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "coverage/reached.h"
#include "view/clock_wake.h"
#include "view/driver.h"
#include "view/module_checks.h"
#include "view/reference_folder.h"
#include "view/spare_budget.h"

namespace bench::view {

enum class FrameFormat { RGBA, PNG };

// What the page is shown; `seq` grows with every change.
struct Snapshot {
  uint64_t seq = 0;
  uint64_t frame_seq = 0;  // the frame's own version, so it is sent only when new
  int width = 0;
  int height = 0;
  // RGBA bytes or a PNG, sent after the JSON of the stream's message;
  // shared, since every page's stream takes a copy of the snapshot.
  std::shared_ptr<const std::string> frame = std::make_shared<const std::string>();
  nlohmann::json state;
  std::string stopped;  // why the module's host ended, or empty
  bool running = false;
  double tick = 0;
  size_t lines = 0;       // recorded scenario lines
  size_t lines_dropped = 0;  // the oldest, gone past the recording's bound
  uint64_t log_end = 0;   // number of log entries ever made
  // The last reload: {"count", "ok", "loaded", "text"}, or null before the
  // first; a build that loaded and faulted is loaded but not ok.
  nlohmann::json reload;
  std::string progress;   // how far a long batch is, in the child's words, or empty
  // The first crash the host caught since the module started, or empty:
  // after it the frame is no picture a host would draw.
  std::string crashed;
};

class LiveGauge {
 public:
  // `timeout`: how long one request to the module may take before it
  // counts as hung.
  // `spares`: where a child kept ready for the next build is taken from
  // (none without).
  LiveGauge(std::string path, FrameFormat format, std::chrono::seconds timeout, SpareBudget* spares = nullptr);
  ~LiveGauge();
  LiveGauge(const LiveGauge&) = delete;
  LiveGauge& operator=(const LiveGauge&) = delete;

  const std::string& path() const { return path_; }
  // Loads and installs the module; false with the reason.
  bool start(std::string& error);

  // A page action: a scenario step line (not `frame` or `expect`), or
  // "ticks N" (N steps of the clock), "clock run", "clock pause",
  // "restart", "reload" (the module file afresh, the recording replayed
  // into it; the one shown stays if the file does not load).
  // {"ok": bool, "error": text}.
  nlohmann::json act(const std::string& action);
  // One step of the running clock; the clock thread calls it 18 times a
  // second. Skipped while the previous step is still going.
  void clock_step();
  bool running() const;
  // Told whenever this module's clock starts.
  void set_clock_wake(ClockWake* wake) { clock_wake_ = wake; }
  // A reload without waiting for it, for the file watch.
  void reload_later();
  // Starts a child ahead of a build on its way, which the next reload
  // loads the build into: starting one is most of a reload's time.
  void expect_build();
  // Calls off the batch the module is in, if any: its process ends and
  // the module starts afresh. {"ok": bool, "error": text}.
  nlohmann::json cancel();

  // Waits until something newer than `since` is shown, or the timeout.
  Snapshot wait(uint64_t since, std::chrono::milliseconds timeout);
  // The gauge's name and why it stopped (or ""), for the page's tabs:
  // without a copy of the whole snapshot.
  std::pair<std::string, std::string> name_and_stop() const;
  // Log entries numbered from `from` on (older ones may have gone);
  // `from` becomes the number of the next entry.
  nlohmann::json log_since(uint64_t& from);
  // The recording as a scenario; with `expect`, expect steps for the state
  // now follow it.
  std::string scenario(bool expect);

  // A loaded scenario's steps (scenario_play.cpp), whose expect frame
  // steps name references kept here, in one batch as `gaugebench run` runs them, recorded but for
  // the expect steps. {"ok", "error", "failures": [{"step": index in
  // `lines`, "text", "diff"?: PNG base64, "diff_name"?}], "seq"}.
  nlohmann::json play(const std::vector<std::string>& lines);
  // The recording saved: with `expect`, expect steps for the state now;
  // an expect pixel step for each of `pixels` in the frame now; with
  // `frame`, an expect frame step and its PNG. {"scenario", "name",
  // "png"?: base64, "png_name"?} or {"error"}.
  nlohmann::json saved(bool expect, const std::vector<std::pair<int, int>>& pixels, bool frame);
  // Keeps an expect frame step's reference PNG for play; {"ok", "error"}.
  nlohmann::json keep_reference(const std::string& name, const std::vector<uint8_t>& png);
  // The file name a saved scenario takes from the module's: "lamp".
  std::string saved_stem() const;

  // What the module's session reached so far, its recording's steps and
  // the scenarios played: module_coverage.h's answer.
  nlohmann::json coverage();

  // The module's checks, run at start and after each reload.
  ModuleChecks& checks() { return checks_; }

  // How long a page action may wait for its worker. Each request to the
  // module has its own, shorter time limit; this one only keeps a page's
  // request from waiting for ever.
  static constexpr std::chrono::seconds ACTION_TIMEOUT{300};

 private:
  void worker();
  bool post(std::function<void()> job, std::chrono::milliseconds timeout);
  nlohmann::json restart();
  nlohmann::json reload();
  nlohmann::json reload_now();
  void start_spare();
  bool open_into(Driver& d, std::string& error);
  void replay(const std::vector<std::string>& lines);
  void reloaded(bool loaded, bool fault, const std::string& text);
  // The first fault logged from entry `from` on, in run's words as said
  // after "host fault" (" GB103: ...", ": ..." without an ID), or "".
  std::string first_fault_since(uint64_t from);
  // Expect lines are run, not recorded; their failures go to `failures`.
  nlohmann::json perform(const std::vector<std::string>& lines, std::vector<StepFailure>* failures = nullptr,
                         const std::string& label = "");
  // Runs a job on the worker for a page action, which names it in a hang.
  nlohmann::json run_job(std::function<nlohmann::json()> job, const std::string& action);
  std::string scenario_text(bool expect);  // under mutex_
  void record(const std::vector<std::string>& lines, bool drawn);  // under mutex_
  void keep_recording_bound();  // under mutex_
  // restart(), then the recording before it replayed: after a step called off.
  nlohmann::json restart_replaying();
  ClockWake* clock_wake_ = nullptr;
  long long clock_tail_ = -1;  // the tick the recording's run of clock steps ends at, or -1
  nlohmann::json clock_ticks(long long n);
  bool shown_version_800() const;

  const std::string path_;
  const FrameFormat format_;
  const std::chrono::seconds timeout_;
  // The worker's own.
  Driver driver_;
  std::string open_error_;
  bool crashed_ = false;  // a crash the host caught: the module lives on, unsound
  std::vector<uint32_t> last_rgba_;
  int last_width_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable work_;
  std::deque<std::function<void()>> jobs_;
  bool quit_ = false;
  bool clock_busy_ = false;
  int owed_ = 0;  // clock steps due while the last one ran
  Snapshot shown_;
  host::Frame shown_frame_;  // the frame shown, for saving
  ReferenceFolder references_;
  std::vector<std::string> lines_;
  std::deque<nlohmann::json> log_;
  uint64_t log_first_ = 0;  // the number of log_.front()
  std::string busy_with_;   // the action the worker is in, for a hang's message
  std::atomic<bool> cancel_{false};
  bool cancellable_ = false;  // a page's action is running, not the clock
  std::unique_ptr<Driver> spare_;  // the worker's: a child for the next build, one of the budget's
  SpareBudget* const spare_budget_;
  ModuleChecks checks_;
  // What the batches since the child opened reached, by each batch's
  // probe; the moves are let go once read, so the clock keeps no list.
  bench::Reached reached_;
  std::thread thread_;
};

}  // namespace bench::view
