// The driver over the bench's session layer: the module in a child process.
#include "view/driver.h"

#include <map>
#include <optional>
#include <utility>

#include "checks/check.h"
#include "host/fault_kind.h"
#include "modfile/file_io.h"
#include "modfile/words.h"
#include "session/client.h"
#include "session/replay.h"
#include "scenario/scenario.h"

namespace bench::view {
namespace {

using modfile::hex;
using nlohmann::json;

}  // namespace

struct Driver::Impl {
  std::unique_ptr<ChildClient> session;
  int timeout_seconds = 5;
  std::string scenario = "page";
  const std::atomic<bool>* cancel = nullptr;
  std::function<void(const std::string&)> on_progress;
  std::string stopped = "the module is not loaded";
  json events = json::array();  // gathered from the replies since the last show
  std::optional<std::string> crash;  // among them, the words of a crash the host caught
  std::map<std::pair<uint32_t, uint32_t>, int> keys;  // key events since open
  host::Frame frame;  // the last drawn
  double tick = 0;       // host variable 1, as the steps set it
  long long updates = 0;  // update calls since open
  std::string open_trace;  // the trace of the install, read with the first batch's probe
  bench::Reached reached;  // by the batches since the last take
  bool fresh = false;      // a child opened since the last take

  // The step entry of each line (null for the frame the page adds), with
  // the tick and update count after it; with a label, one for them all.
  std::vector<json> count(const std::vector<std::string>& lines, const std::string& label) {
    std::vector<json> out;
    for (const std::string& l : lines) {
      Step st;
      std::string unused;
      if (parse_scenario_line(l, st, unused)) {
        if (st.kind == Step::SET && st.variable == 1) tick = st.value;
        if (st.kind == Step::UPDATE || st.kind == Step::CLOCK) updates += st.updates;
      }
      out.push_back(label.empty() ? json{{"kind", "step"}, {"text", l}, {"tick", tick}, {"updates", updates}} : json());
    }
    if (!label.empty() && !out.empty()) out.front() = {{"kind", "step"}, {"text", label}, {"tick", tick}, {"updates", updates}};
    out.push_back(nullptr);  // the frame
    return out;
  }

  bool alive() const { return session && session->running(); }

  // A batch's trace read with the probe its state reply carries.
  void take_reach(const std::string& trace, const wire::StateReply& state) {
    bench::Probed probed;
    for (const wire::Variable& v : state.variables) probed.variables.push_back(uint32_t(v.id));
    for (const wire::Boundary& b : state.boundaries)
      probed.boundaries.push_back({uint32_t(b.variable), b.below.number, b.above.number});
    for (const wire::Area& a : state.areas)
      probed.areas.push_back({int(a.index), uint32_t(a.event_mask), int(a.x), int(a.y), int(a.width), int(a.height)});
    bench::merge(reached, bench::reached_from_trace(std::exchange(open_trace, "") + trace, probed));
  }

  void take_faults(const std::vector<wire::Fault>& faults) {
    for (const wire::Fault& f : faults) {
      // A routine past the time budget: a warning, in run's words.
      bool slow = f.kind == int64_t(host::FaultKind::slow_routine) || f.kind == int64_t(host::FaultKind::slow_routine_warning);
      std::string id = finding_id(finding_of_number(f.kind));
      if (slow)
        events.push_back({{"kind", "fault"}, {"text", "warning " + finding_id(FindingId::slow_routine) + ": " + f.text}});
      else if (!id.empty())
        // With the ID check and run give it; the reload's banner reads "id".
        events.push_back({{"kind", "fault"}, {"id", id}, {"text", id + ": " + f.text}});
      else
        events.push_back({{"kind", "fault"}, {"text", f.text}});
      if (f.kind == int64_t(host::FaultKind::crash) && !crash) crash = f.text;
    }
  }

  // One request; false when the child did not answer, and then it is gone.
  template <class Body>
  bool ask(Reply<Body> (ChildClient::*request)(), const char* name, Reply<Body>& r) {
    if (!alive()) return false;
    r = (session.get()->*request)();
    if (r.finished) {
      take_faults(r.body.faults);
      if (!session->running()) stopped = std::string("the module left its host unable to go on after '") + name + "'";
      return true;
    }
    stopped = r.cause;
    session.reset();
    return false;
  }

  // The calls in order, each under the step entry of the batch line that
  // caused it (`labels`: the entry of each line, by its number from 1;
  // lines without one go under the entry before).
  void take_calls(const std::vector<wire::Call>& calls, const std::vector<json>& labels) {
    size_t at = 0;  // the labels given so far
    bool headed = false;
    auto under = [&](size_t line) {
      for (; at < line && at < labels.size(); ++at)
        if (!labels[at].is_null()) events.push_back(labels[at]), headed = true;
    };
    for (const wire::Call& c : calls) {
      if (c.line && *c.line >= 0) under(size_t(*c.line));
      json e = take_call(c);
      if (e.is_null()) continue;
      if (headed) e["grouped"] = true;
      events.push_back(std::move(e));
    }
    under(labels.size());
  }

  json take_call(const wire::Call& c) {
    // one kind of record each
    if (c.op || c.routine) {
      bool op = bool(c.op);
      const std::string& name = op ? *c.op : *c.routine;
      // The host's words, when it had any, else the pointers as they were.
      if (c.words) return {{"kind", op ? "op" : "call"}, {"text", c.words->substr(0, 300)}};
      std::string text = name + "(";
      bool first = true;
      for (int64_t a : c.args.value_or(std::vector<int64_t>{})) {
        text += (first ? "" : ", ") + (a >= 0 ? hex(uint32_t(a)) : std::to_string(a));
        first = false;
      }
      return {{"kind", op ? "op" : "call"}, {"text", text + ")"}};
    } else if (c.key) {
      uint32_t event = uint32_t(*c.key), parameter = uint32_t(c.parameter.value_or(0));
      ++keys[{event, parameter}];
      return {{"kind", "key"}, {"text", "key event " + std::to_string(event) + " parameter " + std::to_string(parameter)}};
    } else if (c.sound) {
      // The child's words, taken only in their shape.
      const wire::Sound& s = *c.sound;
      std::string resource = s.resource.value_or("").substr(0, 256), action = s.action.value_or("");
      if (action != "play" && action != "stop") return nullptr;
      bool loop = s.loop.value_or(false);
      return {{"kind", "sound"},
              {"text", (action == "play" ? loop ? "sound loops " : "sound plays " : "sound stops ") +
                           (resource.empty() ? std::string("(from no resource)") : resource)},
              {"resource", resource},
              {"action", action},
              {"loop", loop}};
    } else if (c.named) {
      return {{"kind", "write"}, {"text", *c.named + " := " + (c.value ? std::to_string(*c.value) : "null")}};
    }
    return nullptr;
  }
};

bool Driver::take_reached(bench::Reached& out) {
  out = std::exchange(impl_->reached, {});
  return std::exchange(impl_->fresh, false);
}

Driver::Driver() : impl_(std::make_unique<Impl>()) {}
Driver::~Driver() { close(); }

void Driver::set_timeout(std::chrono::seconds t) { impl_->timeout_seconds = int(t.count()); }
void Driver::set_scenario_path(const std::string& path) { impl_->scenario = path; }

void Driver::set_cancel(const std::atomic<bool>* flag, std::function<void(const std::string&)> on_progress) {
  impl_->cancel = flag;
  impl_->on_progress = std::move(on_progress);
}

bool Driver::open(const std::string& path, std::string& error) { return start(path, error) && load(error); }

bool Driver::start(const std::string& path, std::string& error) {
  close();
  Impl& d = *impl_;
  d.events = json::array();
  d.crash.reset();
  d.keys.clear();
  d.frame = {};
  d.tick = 0;
  d.updates = 0;
  d.open_trace.clear();
  d.reached = {};
  d.fresh = true;
  // Read here first: a file the bench cannot read, or one that is no
  // Windows module, starts no box and no wine.
  ModuleFile file;
  Findings read;
  if (modfile::readable_file(path, error) && !read_module_file(path, file, read))
    error = "'" + path + "' is not a gauge module: " + read.problems.front().text;
  if (!error.empty()) {
    d.stopped = error;
    return false;
  }
  d.session = std::make_unique<ChildClient>(path, d.timeout_seconds);
  d.session->set_cancel(d.cancel);
  if (!d.session->launch(error)) {
    d.session.reset();
    d.stopped = error;
    return false;
  }
  d.stopped = "the module is not loaded";
  return true;
}

bool Driver::load(std::string& error) {
  Impl& d = *impl_;
  if (!d.alive()) {
    error = d.session ? d.stopped : "the bench's child for the module ended before it loaded the module";
    d.session.reset();
    return false;
  }
  if (!d.session->ready(error) || !d.session->refresh_module(error)) {
    d.stopped = error;
    d.session.reset();
    return false;
  }
  // The trace a coverage counts, from the install on.
  if (Reply<wire::TraceReply> t = d.session->trace(true, true); !t.finished) {
    error = d.stopped = t.cause;
    d.session.reset();
    return false;
  }
  Reply<wire::OpenReply> r;
  // A module that crashes or hangs in its install is open, and stopped.
  if (!d.ask(&ChildClient::open, "open", r)) return true;
  d.open_trace = r.body.trace.value_or("");
  if (r.body.error) {
    error = *r.body.error;
    d.stopped = error;
    d.session.reset();
    return false;
  }
  d.stopped.clear();
  return true;
}

void Driver::swap(Driver& other) noexcept {
  impl_.swap(other.impl_);
  // Each keeps its own settings: only the children trade places.
  Impl &a = *impl_, &b = *other.impl_;
  std::swap(a.timeout_seconds, b.timeout_seconds);
  std::swap(a.scenario, b.scenario);
  std::swap(a.cancel, b.cancel);
  std::swap(a.on_progress, b.on_progress);
  for (Impl* d : {&a, &b})
    if (d->session) d->session->set_cancel(d->cancel);
}

void Driver::close() {
  if (impl_->session) impl_->session->stop();
  impl_->session.reset();
  impl_->stopped = "the module is not loaded";
}

bool Driver::alive() const { return impl_->alive(); }
bool Driver::take_crash(std::string& words) {
  std::optional<std::string> caught = std::exchange(impl_->crash, std::nullopt);
  words = caught.value_or("");
  return caught.has_value();
}
std::string Driver::stopped() const { return impl_->alive() ? "" : impl_->stopped; }

bool Driver::run(const std::vector<std::string>& lines, std::string& error, host::Frame& frame, json& state,
                 json& events, std::vector<StepFailure>* failures, const std::string& label) {
  Impl& d = *impl_;
  std::vector<json> labels = d.count(lines, label);
  std::vector<ChildClient::StepLine> batch;
  for (size_t i = 0; i < lines.size(); ++i) batch.push_back({int(i + 1), lines[i]});
  batch.push_back({int(lines.size() + 1), "frame"});
  Reply<wire::StepsReply> steps;
  Reply<wire::StateReply> now;
  Reply<wire::CallsReply> calls;
  std::vector<json> faults;
  bool ok = false;
  if (d.alive()) {
    steps = d.session->steps(d.scenario, batch, true, nullptr, "", [&d](const std::string& words, wire::StepWords) {
      if (d.on_progress) d.on_progress(words);
    });
    ok = steps.finished;
    if (ok) {
      d.take_faults(steps.body.faults);
      // After the calls, which came before them.
      faults.assign(std::make_move_iterator(d.events.begin()), std::make_move_iterator(d.events.end()));
      d.events = json::array();
    } else {
      d.stopped = steps.cause;
      d.session.reset();
    }
  }
  ok = ok && d.ask(&ChildClient::state, "state", now) && d.ask(&ChildClient::calls, "calls", calls);
  for (json& f : d.events) faults.push_back(std::move(f));
  d.events = json::array();
  if (ok) {
    d.take_reach(steps.body.trace.value_or(""), now.body);
    d.take_calls(calls.body.calls, labels);
    if (int64_t omitted = calls.body.omitted; omitted > 0)
      d.events.push_back({{"kind", "call"},
                          {"grouped", !lines.empty()},
                          {"text", std::to_string(omitted) + " more host calls, too many to keep"}});
  }
  for (json& f : faults) d.events.push_back(std::move(f));
  events = std::move(d.events);
  d.events = json::array();
  if (!ok) {
    error = d.stopped;
    return false;
  }
  error = steps.body.error.value_or("");
  for (const wire::Failure& f : steps.body.failures) {
    // The line number is of the batch, not of any file.
    error += (error.empty() ? "" : "; ") + f.text;
    if (failures && f.line >= 1 && f.line <= (long long)lines.size()) failures->push_back({int(f.line), f.text, {}, ""});
  }
  if (failures)
    for (FrameJudgement& j : steps.judged)
      for (StepFailure& f : *failures)
        if (f.line == j.line && !j.diff.rgba.empty()) {
          f.diff = std::move(j.diff);
          f.diff_name = diff_path(j.file);
        }
  if (!steps.frames.empty()) {
    d.frame = frame_of(steps.frames.back());
    if (d.frame.width == 0 && !steps.frames.back().data.empty()) return false;  // not the size it says
  }
  state = now.body;
  state.erase("faults");
  state["keys"] = json::array();
  for (auto [k, n] : d.keys) state["keys"].push_back({{"event", k.first}, {"parameter", k.second}, {"count", n}});
  frame = d.frame;
  return true;
}

}  // namespace bench::view
