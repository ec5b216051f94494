// One module on the page, driven from a worker thread of its own.
#include "view/live_gauge.h"

#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <set>

#include "pictures/png.h"
#include "scenario/numbers.h"
#include "scenario/scenario.h"
#include "view/module_coverage.h"

namespace bench::view {
namespace {

using nlohmann::json;

constexpr size_t LOG_KEPT = 2000;  // as many as a page keeps; a new page gets the last 200
// What one action of the page may ask of the module: more would hold the
// module's worker, and every page's clock, for minutes. A scenario given
// to run has no such bound.
constexpr long long MAX_PAGE_TICKS = 10000;
constexpr long long MAX_PAGE_UPDATES = 1000000;
// The recording keeps its last lines only; the page says when it drops some.
constexpr size_t RECORDING_KEPT = 10000;

}  // namespace

LiveGauge::LiveGauge(std::string path, FrameFormat format, std::chrono::seconds timeout, SpareBudget* spares)
    : path_(std::move(path)), format_(format), timeout_(timeout), spare_budget_(spares), checks_(path_) {
  driver_.set_timeout(timeout);
  driver_.set_cancel(&cancel_, [this](const std::string& words) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shown_.progress = words.substr(0, 200);
      ++shown_.seq;
    }
    changed_.notify_all();
  });
  thread_ = std::thread([this] { worker(); });
}

LiveGauge::~LiveGauge() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  work_.notify_all();
  // A module that hangs in its host keeps the worker; the process ends anyway.
  if (busy_with_.empty()) thread_.join();
  else thread_.detach();
}

void LiveGauge::worker() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
      if (quit_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
  driver_.close();
  if (spare_) spare_budget_->give();
  spare_.reset();
}

bool LiveGauge::post(std::function<void()> job, std::chrono::milliseconds timeout) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back([job = std::move(job), done] {
      job();
      done->set_value();
    });
  }
  work_.notify_one();
  return finished.wait_for(timeout) == std::future_status::ready;
}

bool LiveGauge::start(std::string& error) {
  checks_.run_later();
  auto result = std::make_shared<std::pair<bool, std::string>>(false, "");
  if (!post([this, result] {
        result->first = driver_.open(path_, result->second);
        // One that does not load is shown stopped, with the reason.
        if (!result->first) open_error_ = result->second;
        perform({});
      }, ACTION_TIMEOUT)) {
    error = "'" + path_ + "' did not return from its install for " + std::to_string(ACTION_TIMEOUT.count()) + " s";
    return false;
  }
  error = result->second;
  return result->first;
}

bool LiveGauge::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_.running;
}

// On the worker: a fresh host for the module and a fresh recording; not
// ok when the module would not load or install again.
json LiveGauge::restart() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
    shown_.lines_dropped = 0;
    clock_tail_ = -1;
    shown_.tick = 0;
    shown_.running = false;
    shown_.crashed.clear();
    log_.push_back({{"kind", "host"}, {"text", "the module was loaded and installed afresh"}});
  }
  open_error_.clear();
  crashed_ = false;
  bool opened = open_into(driver_, open_error_);
  last_rgba_.clear();
  json r = perform({});
  if (!opened || !driver_.alive()) {
    std::string why = !open_error_.empty() ? open_error_ : driver_.stopped();
    return {{"ok", false}, {"error", "the module did not start again: " + why}};
  }
  r["restarted"] = true;
  return r;
}

// On the worker: the lines and a frame in one go, recorded, and what
// happened shown.
json LiveGauge::perform(const std::vector<std::string>& lines, std::vector<StepFailure>* failures, const std::string& label) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_with_ = lines.empty() ? "frame" : lines.back();
  }
  host::Frame p;
  json state, events = json::array();
  std::string error;
  bool drawn = driver_.alive() && driver_.run(lines, error, p, state, events, failures, label);
  if (!driver_.alive() && error.empty()) error = driver_.stopped();
  bool new_frame = drawn && (p.rgba != last_rgba_ || p.width != last_width_);
  std::string encoded;
  if (new_frame) {
    if (format_ == FrameFormat::PNG) {
      std::vector<uint8_t> png;
      std::string unused;
      encode_png(p, png, unused);
      encoded.assign(png.begin(), png.end());
    } else {
      encoded.assign(reinterpret_cast<const char*>(p.rgba.data()), p.bytes());
    }
    last_rgba_ = p.rgba;
    last_width_ = p.width;
  }
  if (!events.is_array()) events = json::array();
  std::string stopped = driver_.alive() ? "" : !open_error_.empty() ? open_error_ : driver_.stopped();
  bench::Reached reached;
  bool fresh = driver_.take_reached(reached);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fresh) reached_ = {};
    bench::merge(reached_, reached);
    reached_.moves.clear();
    busy_with_.clear();
    shown_.progress.clear();
    // What a module that has gone did is not replayable; its recording
    // starts again when it does.
    if (driver_.alive()) record(lines, drawn);
    if (std::string words; driver_.take_crash(words)) {
      crashed_ = true;
      if (shown_.crashed.empty()) shown_.crashed = words.substr(0, 300);
    }
    for (json& e : events) log_.push_back(std::move(e));
    // A batch the user called off is no fault of the module.
    if (!stopped.empty() && stopped != shown_.stopped) log_.push_back({{"kind", cancel_ ? "host" : "fault"}, {"text", stopped}});
    while (log_.size() > LOG_KEPT) {
      log_.pop_front();
      ++log_first_;
    }
    ++shown_.seq;
    if (new_frame) {
      shown_.frame_seq = shown_.seq;
      shown_.width = p.width;
      shown_.height = p.height;
      shown_.frame = std::make_shared<const std::string>(std::move(encoded));
      shown_frame_ = p;
    }
    if (state.is_object()) shown_.state = std::move(state);
    shown_.stopped = stopped;
    shown_.lines = lines_.size();
    shown_.log_end = log_first_ + log_.size();
  }
  changed_.notify_all();
  if (!error.empty()) return {{"ok", false}, {"error", error}};
  return {{"ok", true}};
}

// Under mutex_. A run of the clock's steps is kept as one `clock N` step,
// which replays the same calls: the tick one up, an update and a frame.
void LiveGauge::record(const std::vector<std::string>& lines, bool drawn) {
  // The tick the lines set when they end with one step of the clock, else
  // -1; `before`: the clock steps ahead of it (a page's +N ticks).
  long long before = 0;
  auto clock_tick = [&]() -> long long {
    Step set, update, ahead;
    std::string error;
    size_t at = lines.size() == 3 ? 1 : 0;
    if (!drawn || lines.size() != at + 2 || !parse_scenario_line(lines[at], set, error) ||
        !parse_scenario_line(lines[at + 1], update, error))
      return -1;
    if (at) {
      if (!parse_scenario_line(lines[0], ahead, error) || ahead.kind != Step::CLOCK) return -1;
      before = ahead.updates;
    }
    bool ok = set.kind == Step::SET && set.variable == 1 && update.kind == Step::UPDATE && update.updates == 1 &&
              set.value == std::floor(set.value) && set.value >= 0 && set.value < 9e15;
    return ok ? (long long)set.value : -1;
  };
  long long tick = clock_tick();
  // A page's +N ticks is one line, `clock N`, joining a run before it.
  bool joins = clock_tail_ >= 0 && tick - before == clock_tail_ + 1;
  if (tick >= 0 && (joins || before > 0)) {
    Step run;
    run.kind = Step::CLOCK;
    run.updates = before + 1;
    long long have = 0;
    if (joins && lines_.back().rfind("clock ", 0) == 0 && parse_int(lines_.back().substr(6), have)) {
      run.updates += have;
      lines_.back() = format_step(run);
    } else {
      lines_.push_back(format_step(run));
    }
    clock_tail_ = tick;
    keep_recording_bound();
    return;
  }
  for (const std::string& l : lines)
    if (l.rfind("expect ", 0) != 0) lines_.push_back(l);
  if (drawn) lines_.push_back("frame");
  // A step of the clock recorded in full starts a run the next ones join.
  clock_tail_ = tick;
  keep_recording_bound();
}

// Under mutex_: the recording's oldest lines go past its bound, counted.
void LiveGauge::keep_recording_bound() {
  if (lines_.size() <= RECORDING_KEPT) return;
  size_t drop = lines_.size() - RECORDING_KEPT;
  lines_.erase(lines_.begin(), lines_.begin() + long(drop));
  shown_.lines_dropped += drop;
}

// On the worker: n steps of the host's clock, each the tick counter one on
// and an update, then one frame.
json LiveGauge::clock_ticks(long long n) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Step tick, update;
    tick.kind = Step::SET;
    tick.variable = 1;
    update.kind = Step::UPDATE;
    update.updates = 1;
    // Steps ahead of the last go as one `clock` step: a line, not two a tick.
    if (n > 1) {
      Step ahead;
      ahead.kind = Step::CLOCK;
      ahead.updates = n - 1;
      lines.push_back(format_step(ahead));
      shown_.tick += double(n - 1);
    }
    tick.value = ++shown_.tick;
    lines.push_back(format_step(tick));
    lines.push_back(format_step(update));
  }
  return perform(lines, nullptr, n == 1 ? "clock tick" : std::to_string(n) + " clock ticks");
}

json LiveGauge::act(const std::string& action) {
  auto fail = [](const std::string& why) { return json{{"ok", false}, {"error", why}}; };
  auto shown_change = [&](auto f) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      f();
      ++shown_.seq;
    }
    changed_.notify_all();
    return json{{"ok", true}};
  };
  if (action == "clock run") {
    json r = shown_change([&] { shown_.running = true; });
    if (clock_wake_) clock_wake_->notify();
    return r;
  }
  if (action == "clock pause") return shown_change([&] { shown_.running = false; });

  std::function<json()> job;
  if (action == "restart") {
    job = [this] { return restart(); };
  } else if (action == "reload") {
    job = [this] { return reload(); };
  } else if (action.rfind("ticks ", 0) == 0) {
    long long ticks = 0;
    if (!parse_int(action.substr(6), ticks) || ticks < 1 || ticks > MAX_PAGE_TICKS)
      return fail("'ticks' takes a count from 1 to " + std::to_string(MAX_PAGE_TICKS));
    job = [this, ticks] { return clock_ticks(ticks); };
  } else {
    Step step;
    std::string error;
    if (action.find_first_not_of(" \t") == std::string::npos) return fail("an empty step");
    if (!parse_scenario_line(action, step, error)) return fail(error);
    if (step.kind == Step::FRAME || step.kind == Step::EXPECT)
      return fail("the page draws every frame itself and adds expect steps when the scenario is saved");
    if (step.kind == Step::UPDATE && step.updates > MAX_PAGE_UPDATES)
      return fail("'update' from the page takes a count up to " + std::to_string(MAX_PAGE_UPDATES) +
                  "; for more, put the step in a scenario for gaugebench run");
    // Recorded in the grammar's own form, as a saved scenario has it.
    job = [this, step] {
      // After a crash, install or reset starts the module afresh.
      if ((!driver_.alive() || crashed_) && (step.kind == Step::INSTALL || step.kind == Step::RESET)) return restart();
      if (step.kind == Step::RESET && !shown_version_800())
        return json{{"ok", false},
                    {"error", "reset is the reset service of a version-800 gauge, and this header is of another version: "
                              "Install or restart starts the module afresh"}};
      if (step.kind == Step::SET && step.variable == 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        shown_.tick = step.value;
      }
      return perform({format_step(step)});
    };
  }
  return run_job(job, action);
}

json LiveGauge::run_job(std::function<json()> job, const std::string& action) {
  auto fail = [](const std::string& why) { return json{{"ok", false}, {"error", why}}; };
  // The job may outlive this call when the module hangs.
  auto result = std::make_shared<json>();
  bool done = post([this, job, result, action] {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          cancel_ = false;
          cancellable_ = true;
        }
        *result = job();
        {
          std::lock_guard<std::mutex> lock(mutex_);
          cancellable_ = false;
        }
        // Called off: the module's process has ended, and starts again.
        if (cancel_.exchange(false) && !driver_.alive()) {
          json again = restart_replaying();
          *result = {{"ok", false},
                     {"cancelled", true},
                     {"error", "'" + action + "' was called off; the module was started afresh" +
                                   (again["ok"] == true ? ", and what was recorded before it replayed" : ", but " + again.value("error", std::string()))}};
        }
      }, ACTION_TIMEOUT);
  if (!done) {
    std::string stopped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::string what = busy_with_.empty() ? action : busy_with_;
      stopped = shown_.stopped = "the module has not returned from '" + what + "' for " +
                                 std::to_string(ACTION_TIMEOUT.count()) + " s: it hangs";
      ++shown_.seq;
    }
    changed_.notify_all();
    return fail(stopped);
  }
  // The page waits for the message of this number to see the action drawn.
  std::lock_guard<std::mutex> lock(mutex_);
  (*result)["seq"] = shown_.seq;
  return *result;
}

bool LiveGauge::shown_version_800() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const json& s = shown_.state;
  return s.is_object() && s.contains("version") && s["version"] == 800;
}

void LiveGauge::clock_step() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shown_.running) return;
    // A step that takes longer than the clock's period does not slow the
    // clock: the next step catches up, drawing one frame for them all.
    if (clock_busy_) {
      owed_ = std::min(owed_ + 1, 18);
      return;
    }
    clock_busy_ = true;
    jobs_.push_back([this] {
      int n;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        n = 1 + owed_;
        owed_ = 0;
      }
      clock_ticks(n);
      std::lock_guard<std::mutex> lock(mutex_);
      clock_busy_ = false;
      if (!driver_.alive()) shown_.running = false;
    });
  }
  work_.notify_one();
}

json LiveGauge::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!cancellable_ || busy_with_.empty()) return {{"ok", false}, {"error", "no step is running to call off"}};
  cancel_ = true;
  return {{"ok", true}};
}

Snapshot LiveGauge::wait(uint64_t since, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return shown_.seq > since; });
  return shown_;
}

std::pair<std::string, std::string> LiveGauge::name_and_stop() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const json& s = shown_.state;
  auto name = s.is_object() ? s.find("name") : s.end();
  return {name != s.end() && name->is_string() ? name->get<std::string>() : "", shown_.stopped};
}

json LiveGauge::log_since(uint64_t& from) {
  std::lock_guard<std::mutex> lock(mutex_);
  json out = json::array();
  for (uint64_t n = std::max(from, log_first_); n < log_first_ + log_.size(); ++n) out.push_back(log_[n - log_first_]);
  from = log_first_ + log_.size();
  return out;
}

std::string LiveGauge::scenario(bool expect) {
  std::lock_guard<std::mutex> lock(mutex_);
  return scenario_text(expect);
}

std::string LiveGauge::scenario_text(bool expect) {
  std::string out = "# recorded by gaugebench view\n";
  if (shown_.lines_dropped)
    out += "# the " + std::to_string(shown_.lines_dropped) + " oldest lines were dropped: the recording keeps its last " +
           std::to_string(RECORDING_KEPT) + "\n";
  for (const std::string& l : lines_) out += l + "\n";
  if (!expect || !shown_.stopped.empty()) return out;
  const json& s = shown_.state;
  out += "# the state at saving\n";
  std::set<uint32_t> seen;
  auto add = [&](Step::Expect what, auto fill) {
    Step step;
    step.kind = Step::EXPECT;
    step.expect = what;
    fill(step);
    out += format_step(step) + "\n";
  };
  for (const json& e : s["elements"]) {
    uint32_t id = e["image"];
    if (!seen.insert(id).second) continue;  // expect steps name the first element showing an image
    if (e["kind"] == "icon") add(Step::STATE, [&](Step& st) { st.image = id, st.state = int(e["state"]); });
    add(Step::HIDDEN, [&](Step& st) { st.image = id, st.hidden = bool(e["hidden"]); });
  }
  for (const json& n : s["named"])
    add(Step::NAMED_VALUE, [&](Step& st) { st.name = n["name"].get<std::string>(), st.named_value = int32_t(n["value"]); });
  for (const json& k : s["keys"])
    add(Step::KEY, [&](Step& st) {
      st.event = uint32_t(k["event"]), st.parameter = uint32_t(k["parameter"]), st.times = int(k["count"]);
    });
  return out;
}

json LiveGauge::coverage() {
  bench::Reached r;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    r = reached_;
  }
  return coverage_answer(path_, r);
}

}  // namespace bench::view
