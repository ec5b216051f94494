// The driver over the bench's session layer: the module in a child process.
#include "view/driver.h"

#include <map>
#include <utility>

#include "modfile/words.h"
#include "scenario/numbers.h"
#include "session/client.h"
#include "session/replay.h"

namespace bench::view {
namespace {

using modfile::hex;
using nlohmann::json;

}  // namespace

struct Driver::Impl {
  std::unique_ptr<RemoteSession> session;
  int timeout_seconds = 5;
  std::string scenario = "page";
  std::string stopped = "the module is not loaded";
  json events = json::array();  // gathered from the replies since the last show
  std::map<std::pair<uint32_t, uint32_t>, int> keys;  // key events since open
  host::Frame frame;  // the last drawn

  bool alive() const { return session && session->running(); }

  void take_faults(const Reply& r) {
    for (const json& f : r.faults()) events.push_back({{"kind", "fault"}, {"text", f.is_string() ? f.get<std::string>() : f.dump()}});
  }

  // One request; false when the child did not answer, and then it is gone.
  bool ask(Reply (RemoteSession::*request)(), const char* name, Reply& r) {
    if (!alive()) return false;
    r = (session.get()->*request)();
    if (r.finished) {
      take_faults(r);
      if (!session->running()) stopped = std::string("the module left its host unable to go on after '") + name + "'";
      return true;
    }
    stopped = r.cause;
    session.reset();
    return false;
  }

  void take_calls(const json& calls) {
    for (const json& c : calls) {
      if (!c.is_object()) continue;
      if (c.contains("op") || c.contains("routine")) {
        bool op = c.contains("op");
        std::string text = (op ? c["op"] : c["routine"]).get<std::string>() + "(";
        bool first = true;
        for (const json& a : c.value("args", json::array())) {
          text += (first ? "" : ", ") + (a.is_number_unsigned() ? hex(a.get<uint32_t>()) : a.dump());
          first = false;
        }
        events.push_back({{"kind", op ? "op" : "call"}, {"text", text + ")"}});
      } else if (c.contains("key")) {
        uint32_t event = c["key"], parameter = c.value("parameter", 0u);
        ++keys[{event, parameter}];
        events.push_back({{"kind", "key"},
                          {"text", "key event " + std::to_string(event) + " parameter " + std::to_string(parameter)}});
      } else if (c.contains("sound") && c["sound"].is_object()) {
        // The child's words, taken only in their shape.
        const json& s = c["sound"];
        auto text_of = [&](const char* key) {
          return s.contains(key) && s[key].is_string() ? s[key].get<std::string>() : std::string();
        };
        std::string resource = text_of("resource").substr(0, 256), action = text_of("action");
        if (action != "play" && action != "stop") continue;
        bool loop = s.contains("loop") && s["loop"].is_boolean() && s["loop"].get<bool>();
        events.push_back({{"kind", "sound"},
                          {"text", (action == "play" ? loop ? "sound loops " : "sound plays " : "sound stops ") +
                                       (resource.empty() ? std::string("(from no resource)") : resource)},
                          {"resource", resource},
                          {"action", action},
                          {"loop", loop}});
      } else if (c.contains("named")) {
        events.push_back({{"kind", "write"}, {"text", c["named"].get<std::string>() + " := " + c["value"].dump()}});
      }
    }
  }
};

Driver::Driver() : impl_(std::make_unique<Impl>()) {}
Driver::~Driver() { close(); }

void Driver::set_timeout(std::chrono::seconds t) { impl_->timeout_seconds = int(t.count()); }
void Driver::set_scenario_path(const std::string& path) { impl_->scenario = path; }

bool Driver::open(const std::string& path, std::string& error) {
  close();
  Impl& d = *impl_;
  d.events = json::array();
  d.keys.clear();
  d.frame = {};
  d.session = std::make_unique<RemoteSession>(path, d.timeout_seconds);
  if (!d.session->start(error)) {
    d.session.reset();
    d.stopped = error;
    return false;
  }
  Reply r;
  // A module that crashes or hangs in its install is open, and stopped.
  if (!d.ask(&RemoteSession::open, "open", r)) return true;
  if (r.body.contains("error")) {
    error = r.body["error"];
    d.stopped = error;
    d.session.reset();
    return false;
  }
  d.stopped.clear();
  return true;
}

void Driver::close() {
  if (impl_->session) impl_->session->stop();
  impl_->session.reset();
  impl_->stopped = "the module is not loaded";
}

bool Driver::alive() const { return impl_->alive(); }
std::string Driver::stopped() const { return impl_->alive() ? "" : impl_->stopped; }

bool Driver::run(const std::vector<std::string>& lines, std::string& error, host::Frame& frame, json& state,
                 json& events, std::vector<StepFailure>* failures) {
  Impl& d = *impl_;
  std::vector<RemoteSession::StepLine> batch;
  for (size_t i = 0; i < lines.size(); ++i) batch.push_back({int(i + 1), lines[i]});
  batch.push_back({int(lines.size() + 1), "frame"});
  Reply steps, now, calls;
  bool ok = false;
  if (d.alive()) {
    steps = d.session->steps(d.scenario, batch, true);
    ok = steps.finished;
    if (ok) d.take_faults(steps);
    else {
      d.stopped = steps.cause;
      d.session.reset();
    }
  }
  ok = ok && d.ask(&RemoteSession::state, "state", now) && d.ask(&RemoteSession::calls, "calls", calls);
  if (ok) d.take_calls(calls.body.value("calls", json::array()));
  events = std::move(d.events);
  d.events = json::array();
  if (!ok) {
    error = d.stopped;
    return false;
  }
  if (steps.body.contains("error")) error = steps.body["error"];
  for (const json& f : steps.body.value("failures", json::array())) {
    std::string text = f.is_string() ? f.get<std::string>() : f.dump();
    // "page:N: what": the line number is of the batch, not of any file.
    const std::string prefix = d.scenario + ":";
    bool ours = text.rfind(prefix, 0) == 0;
    size_t at = text.find(": ", ours ? prefix.size() : 0);
    std::string what = at == std::string::npos ? text : text.substr(at + 2);
    error += (error.empty() ? "" : "; ") + what;
    long long line = 0;
    if (failures && ours && at != std::string::npos && at > prefix.size() &&
        parse_int(text.substr(prefix.size(), at - prefix.size()), line) &&
        line >= 1 && line <= (long long)lines.size())
      failures->push_back({int(line), what, {}, ""});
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
