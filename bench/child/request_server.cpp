// The child side of the session layer: `gaugebench __session ...`, started
// by ChildClient. It hosts one module and answers requests on its pipes;
// see wire/protocol.h for the requests and wire/replies.h for their replies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <memory>
#include <optional>

#include <windows.h>

#include "checks/hosted/check_reach.h"
#include "checks/hosted/hosted.h"
#include "child/child.h"
#include "checks/hosted/gauge_variables.h"
#include "checks/hosted/step_record.h"
#include "checks/hosted/time_budget.h"
#include "host/area_list.h"
#include "host/crash_guard.h"
#include "host/message_words.h"
#include "child/step_runner.h"
#include "child/channel.h"
#include "host/wide_path.h"
#include "scenario/mouse_events.h"

namespace bench {
namespace {

// The host calls one 'calls' reply carries at most; the rest are counted.
constexpr size_t CALLS_KEPT = 5000;

host::Progress* g_progress = nullptr;
DWORD g_main_thread = 0;

void say(char* field, size_t size, const std::string& text) {
  std::snprintf(field, size, "%s", host::said(text).c_str());
}

// A fault the host could not take back ends the process; the words go
// where the parent reads them.
LONG WINAPI on_unhandled(EXCEPTION_POINTERS* e) {
  std::string words = host::crash_words(e);
  if (GetCurrentThreadId() != g_main_thread) words += ", on a thread the module started";
  if (g_progress) say(g_progress->cause, sizeof g_progress->cause, words);
  end_process(e->ExceptionRecord->ExceptionCode);
}

// The bench's own memory ran out here: said as the bench's, whatever the
// module took.
void on_out_of_memory() {
  if (g_progress)
    say(g_progress->cause, sizeof g_progress->cause,
        "the bench's own memory ran out in the module's process (the bench reached a limit of its own, or the "
        "module holds the memory it needed)");
  end_process(wire::OUT_OF_MEMORY_EXIT);
}

wire::SharedHeader* g_shared = nullptr;

// The step words, and their kind, for the parent.
void say_step(const std::string& text, wire::StepWords kind = wire::StepWords::step) {
  g_shared->step_words = uint32_t(kind);
  say(g_progress->step, sizeof g_progress->step, text);
}

void progress_to_shared(const char* text) {
  say_step(text);
  g_progress->beat = g_progress->beat + 1;
}

wire::Fault fault_of(const host::Host& h, size_t i, const std::string& prefix = "") {
  return {prefix + h.faults()[i], int64_t(h.fault_kinds()[i])};
}

std::vector<wire::Fault> faults_since(const host::Host& h, size_t& seen) {
  std::vector<wire::Fault> out;
  for (; seen < h.faults().size(); ++seen) out.push_back(fault_of(h, seen));
  return out;
}

std::vector<uint8_t> frame_bytes(const host::Frame& f) {
  auto* p = reinterpret_cast<const uint8_t*>(f.rgba.data());
  return std::vector<uint8_t>(p, p + f.bytes());
}

// Findings as the parent takes them: each its ID and its words.
std::vector<wire::Finding> findings_of(const std::vector<Found>& found) {
  std::vector<wire::Finding> out;
  for (const Found& f : grouped(found)) out.push_back({finding_id(f.id), f.text});
  return out;
}

wire::FrameHead frame_head(const host::Frame& f) {
  wire::FrameHead head;
  head.width = f.width;
  head.height = f.height;
  head.format = "rgba";
  return head;
}

wire::Value value_of(double v) { return {v}; }

struct RequestServer {
  std::string module;
  ReplyWriter& out;
  std::unique_ptr<HostedGauge> gauge;
  Tracer tracer;
  Tracer calls;
  std::string calls_tag{};  // the batch line whose calls these are
  std::optional<std::vector<wire::Boundary>> boundaries{};  // where the icons' states flip, once probed
  size_t faults_seen = 0;
  bool tracing = false;
  bool trace_counted = false;  // "trace counted": only the lines a coverage counts
  std::vector<SkippedRoutine> skipped{};  // where a routine hung, and why it is not called

  template <class Body>
  void end_if_tainted(Body& reply, const host::Host& h) {
    if (!h.tainted()) return;
    // The host left the loader or the stack in a state that nothing more
    // can run on; the parent starts a fresh server.
    reply.tainted = true;
    out.reply(reply);
    end_process(0);
  }

  void check(const std::vector<std::string>& w) {
    wire::CheckReply reply;
    reply.check = w.size() > 1 ? w[1] : "";
    const Check* c = w.size() == 4 ? find_check(w[1]) : nullptr;
    long long seed = 0, steps = 0;
    if (!c || !c->loads || !parse_int(w[2], seed) || !parse_int(w[3], steps)) {
      reply.error = "'check' takes the name of a check that loads the module, a seed and a step count";
      return out.reply(reply);
    }
    say_step("");
    CheckOptions o;
    o.seed = uint64_t(seed);
    o.steps = int(steps);
    begin_step_record();
    keep_check_reach(tracing);  // for check --coverage
    CheckRun run = run_check(*c, module, o, g_progress, skipped);
    end_step_record();
    reply.reached = take_check_reach();
    if (!run.bench_error.empty()) {
      reply.bench_error = run.bench_error;
      return out.reply(reply);
    }
    // The fault a recorded run ended on, which a replay of its steps must
    // meet again; a routine skipped for an earlier hang (the one hang a
    // process lives through) no replay skips.
    const std::string& fault = recorded_failure();
    if (!fault.empty() && recorded_failure_kind() != host::FaultKind::hang) reply.fault = fault;
    reply.verdict = verdict_name(run.found.verdict());
    reply.causes = findings_of(run.found.problems);
    reply.warnings = findings_of(run.found.warnings);
    reply.seed = seed;
    if (!run.load_error.empty()) reply.load_error = run.load_error;
    if (run.tainted) {
      // The host left the loader or the stack in a state that nothing more
      // can run on; the parent starts a fresh server.
      reply.tainted = true;
      out.reply(reply);
      end_process(0);
    }
    out.reply(reply);
  }

  // The routines past the time budget, each said once a level; the
  // parent takes them as warnings, as a host draws on.
  std::vector<std::pair<host::CallLabel, host::FaultKind>> times_said{};
  void time_faults(std::vector<wire::Fault>& faults) {
    const host::Host& h = gauge->host;
    if (!h.call_times().past_warning()) return;
    for (const host::RoutineTime& t : h.call_times().judged()) {
      if (!t.fail && !t.warn) continue;
      host::FaultKind kind = t.fail ? host::FaultKind::slow_routine : host::FaultKind::slow_routine_warning;
      bool said = std::any_of(times_said.begin(), times_said.end(), [&](const auto& s) {
        return s.first.routine == t.call.routine && s.first.number == t.call.number && s.second == kind;
      });
      if (said) continue;
      times_said.push_back({t.call, kind});
      faults.push_back({host::time_words(t), int64_t(kind)});
    }
  }

  // The faults since the last reply, and the trace when one is kept.
  template <class Body>
  Body opened_reply() {
    Body r;
    r.faults = faults_since(gauge->host, faults_seen);
    time_faults(r.faults);
    if (tracing) r.trace = tracer.take();
    return r;
  }

  void open() {
    times_said.clear();
    gauge = std::make_unique<HostedGauge>();
    gauge->host.set_progress(g_progress);
    faults_seen = 0;
    tracer = Tracer{};
    tracer.keep_states(true);
    tracer.counted_only(trace_counted);
    calls = Tracer{};
    calls.set_limit(CALLS_KEPT);
    boundaries.reset();
    std::string error;
    if (!gauge->load(module, error)) {
      wire::OpenReply r;
      r.error = error;
      end_if_tainted(r, gauge->host);
      gauge.reset();
      return out.reply(r);
    }
    Findings refused;
    check_loading_records(gauge->host, refused);
    if (refused.passed()) {
      gauge->install();
      check_installed_areas(gauge->host, refused);
    }
    if (!refused.passed()) {
      wire::OpenReply r;
      r.error = "'" + module + "' is refused as a host refuses it at load: " + refused.problems[0].text +
                (refused.problems.size() > 1 ? " (and more; gaugebench check lists them)" : "");
      gauge.reset();
      return out.reply(r);
    }
    // What a host may call at any time must be code, called here or not.
    gauge->host.check_routine_pointers();
    if (tracing) tracer.flush(*gauge, "\"line\":0");
    auto r = opened_reply<wire::OpenReply>();
    end_if_tainted(r, gauge->host);
    out.reply(r);
  }

  void close() {
    if (!gauge) return out.reply(wire::CloseReply{});
    gauge->host.kill();
    if (tracing) tracer.flush(*gauge, "\"line\":\"kill\"");
    std::vector<wire::Fault> slow;
    time_faults(slow);  // before the unload forgets the times
    size_t before = gauge->host.faults().size();
    gauge->host.unload();
    auto r = opened_reply<wire::CloseReply>();
    r.faults.insert(r.faults.end(), slow.begin(), slow.end());
    for (size_t i = before; i < gauge->host.faults().size(); ++i)
      r.faults.push_back(fault_of(gauge->host, i, "at unload: "));
    end_if_tainted(r, gauge->host);
    gauge.reset();
    out.reply(r);
  }

  template <class Body>
  bool need_gauge() {
    if (gauge) return true;
    Body r;
    r.error = "the module is not open; send 'open' first";
    out.reply(r);
    return false;
  }

  // One step; its frame goes out as an event before the reply.
  static void step(const Step& st, StepRunner& runner, std::vector<wire::Failure>& failures) {
    std::string f = runner.apply(st);
    if (!f.empty()) failures.push_back({st.line, host::said(f)});
  }

  void step_error(const std::string& error) {
    wire::StepsReply r;
    r.error = error;
    out.reply(r);
  }

  RunOptions options(bool send_frames) {
    RunOptions o;
    if (tracing) o.trace = &tracer;
    o.progress = [](const std::string& text, wire::StepWords kind) {
      say_step(text, kind);
      g_progress->beat = g_progress->beat + 1;
    };
    o.before_calls_cleared = [this] { calls.flush(*gauge, calls_tag); };
    // A frame step draws whether or not its pixels are wanted: drawing
    // is what the host does there.
    o.on_frame = [this, send_frames](const Step& st, const host::Frame& f) {
        if (!send_frames) return;
        wire::FrameHead head = frame_head(f);
        head.frame = st.label;
        head.line = st.line;
        std::vector<uint8_t> bytes = frame_bytes(f);
        out.event(head, &bytes);
      };
    o.on_expected_frame = [this](const Step& st, const host::Frame& f) {
      wire::FrameHead head = frame_head(f);
      head.expect_frame = st.file;
      head.line = st.line;
      std::vector<uint8_t> bytes = frame_bytes(f);
      out.event(head, &bytes);
    };
    return o;
  }

  void one_step(const std::string& line) {
    Step st;
    std::string error;
    if (!parse_scenario_line(line, st, error)) return step_error(error);
    if (!need_gauge<wire::StepsReply>()) return;
    StepRunner runner(*gauge, options(true));
    std::vector<wire::Failure> failures;
    say_step("");  // the parent knows its request
    step(st, runner, failures);
    auto r = opened_reply<wire::StepsReply>();
    r.failures = std::move(failures);
    out.reply(r);
  }

  void batch(const std::string& header, RequestReader& in) {
    json h = json::parse(header, nullptr, false);
    if (h.is_discarded() || !h.contains("count")) return step_error("'steps' takes a JSON header");
    long long count = h["count"].get<long long>();
    std::string path = h.value("path", std::string("scenario"));
    std::vector<Step> steps;
    std::vector<std::string> texts;
    for (long long i = 0; i < count; ++i) {
      std::string line;
      if (!in.next(line)) return;
      size_t tab = line.find('\t');
      Step st;
      std::string error;
      long long number = 0;
      parse_int(line.substr(0, tab), number);
      std::string text = tab == std::string::npos ? "" : line.substr(tab + 1);
      if (!parse_scenario_line(text, st, error)) return step_error(path + ":" + std::to_string(number) + ": " + error);
      st.line = int(number);
      steps.push_back(st);
      texts.push_back(text);
    }
    if (!need_gauge<wire::StepsReply>()) return;
    StepRunner runner(*gauge, options(h.value("frames", true)));
    std::vector<wire::Failure> failures;
    for (size_t i = 0; i < steps.size(); ++i) {
      say_step(path + ":" + std::to_string(steps[i].line) + ": " + texts[i]);
      calls.flush(*gauge, calls_tag);
      calls_tag = "\"line\":" + std::to_string(steps[i].line);
      step(steps[i], runner, failures);
      calls.flush(*gauge, calls_tag);
      calls_tag.clear();
    }
    auto r = opened_reply<wire::StepsReply>();
    r.failures = std::move(failures);
    out.reply(r);
  }

  void draw() {
    if (!need_gauge<wire::DrawReply>()) return;
    host::Frame f = gauge->draw();
    wire::FrameHead head = frame_head(f);
    head.frame = "draw";
    std::vector<uint8_t> bytes = frame_bytes(f);
    out.event(head, &bytes);
    out.reply(opened_reply<wire::DrawReply>());
  }

  void state() {
    if (!need_gauge<wire::StateReply>()) return;
    host::Host& h = gauge->host;
    wire::StateReply r;
    r.version = h.header()->header_version;
    r.registered = h.areas_registered();
    r.name = h.text_at(h.header()->name);
    for (const host::ElementView& v : h.elements()) {
      bool icon = v.element->element_kind == ICON_ELEMENT_KIND;
      uint32_t shown = v.element->image_id + (icon && v.state > 0 ? uint32_t(v.state) : 0);
      const host::Bitmap* b = h.image(shown);
      r.elements.push_back({v.element->image_id, icon ? "icon" : "static", v.state, v.hidden, v.element->position_x,
                            v.element->position_y, b ? b->width : 0, b ? b->height : 0});
    }
    host::walk_areas(h, h.version_800() ? h.header()->mouse_areas : h.installed_areas(), [&](MOUSE_AREA& a, int n) {
      if (a.area_kind != AREA_CLICK) return true;
      wire::Area area{n, a.box_x, a.box_y, a.box_width, a.box_height, uint32_t(uintptr_t(a.handler)), a.event_mask, {}, {}};
      // Where in the module the handler is, the same from load to load.
      const void* handler = reinterpret_cast<const void*>(a.handler);
      if (h.in_image(handler, 1)) area.handler_offset = uint32_t(uintptr_t(handler) - uintptr_t(h.module_handle()));
      // The events by the names a click step takes.
      std::string events;
      for (const MouseEventName& e : MOUSE_EVENT_NAMES)
        if (a.event_mask & e.bit) events += (events.empty() ? "" : " ") + std::string(e.name);
      area.events = events;
      r.areas.push_back(std::move(area));
      return true;
    });
    GaugeVariables vars = gauge_variables(h);
    for (uint32_t id : vars.numbered) r.variables.push_back({id, value_of(h.variable(id))});
    // Probed once a load, at the first look, and kept out of the call log:
    // the calls are the bench's, not the page's.
    if (!boundaries) {
      calls.flush(*gauge, calls_tag);
      boundaries.emplace();
      for (const StateBoundary& b : state_boundaries(h, vars.numbered))
        boundaries->push_back({b.variable, value_of(b.below), value_of(b.above)});
      calls.pass_over(*gauge);
      if (tracing) tracer.pass_over(*gauge);
    }
    r.boundaries = *boundaries;
    for (const std::string& name : h.named_names()) r.named.push_back({name, h.named(name)});
    r.faults = faults_since(h, faults_seen);
    time_faults(r.faults);
    out.reply(r);
  }

  void call_log() {
    if (!need_gauge<wire::CallsReply>()) return;
    calls.flush(*gauge, "");
    // Read once, the calls are let go: a page left open all day keeps no
    // log of them. A trace kept (the page's coverage) reads them first.
    if (tracing) tracer.flush(*gauge, "");
    gauge->host.clear_calls();
    calls.calls_cleared();
    if (tracing) tracer.calls_cleared();
    wire::CallsReply r;
    r.omitted = int64_t(calls.omitted());
    std::string lines = calls.take();
    for (size_t at = 0; at < lines.size();) {
      size_t end = lines.find('\n', at);
      wire::Call call;
      // The call log is the trace's lines, read as the parent reads them.
      wire::take(json::parse(lines.substr(at, end - at), nullptr, false), call, wire::MAX_REPLY_TEXT, wire::Reading{});
      r.calls.push_back(std::move(call));
      at = end == std::string::npos ? lines.size() : end + 1;
    }
    r.faults = faults_since(gauge->host, faults_seen);
    time_faults(r.faults);
    out.reply(r);
  }
};

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> w;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
    size_t end = line.find_first_of(" \t", at);
    w.push_back(line.substr(at, end - at));
    at = end == std::string::npos ? line.size() : end;
  }
  return w;
}

// The channel is the standard streams the parent gave; the module gets
// none of them, so what it prints goes nowhere.
bool take_standard_streams(HANDLE& in, HANDLE& out) {
  HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, GetStdHandle(STD_INPUT_HANDLE), self, &in, 0, FALSE, DUPLICATE_SAME_ACCESS) ||
      !DuplicateHandle(self, GetStdHandle(STD_OUTPUT_HANDLE), self, &out, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return false;
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  std::freopen("NUL", "r", stdin);
  std::freopen("NUL", "w", stdout);
  std::freopen("NUL", "w", stderr);
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE old = GetStdHandle(which);
    SetStdHandle(which, nul);
    if (old && old != INVALID_HANDLE_VALUE && old != nul) CloseHandle(old);
  }
  return true;
}

// Under wine the parent's end of the channel does not see a handle the
// module closes: the process keeps the streams it was started with. So
// the child looks for itself, and ends as a broken channel ends it.
HANDLE watched[2];

DWORD WINAPI channel_watch(void*) {
  for (DWORD flags;; Sleep(250))
    if (!GetHandleInformation(watched[0], &flags) || !GetHandleInformation(watched[1], &flags) ||
        GetFileType(watched[1]) != FILE_TYPE_PIPE)
      end_process(wire::CHANNEL_BROKEN_EXIT);
}

void watch_channel(HANDLE in, HANDLE out) {
  watched[0] = in;
  watched[1] = out;
  if (HANDLE thread = CreateThread(nullptr, 64 << 10, channel_watch, nullptr, 0, nullptr)) CloseHandle(thread);
}

wire::SharedHeader* map_shared(const std::string& path) {
  HANDLE f = CreateFileW(host::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE mapping = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, DWORD(wire::SHARED_BYTES), nullptr);
  CloseHandle(f);
  void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, wire::SHARED_BYTES) : nullptr;
  if (mapping) CloseHandle(mapping);
  return static_cast<wire::SharedHeader*>(view);
}

}  // namespace

int serve_requests(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(on_unhandled);
  host::set_thread_fault_handler([](void* e) { on_unhandled(static_cast<EXCEPTION_POINTERS*>(e)); });
  g_main_thread = GetCurrentThreadId();
  std::set_new_handler(on_out_of_memory);
  std::string token, module, shared_path;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--shared" && i + 1 < argc) shared_path = argv[++i];
    else module = a;
  }
  if (shared_path.empty() || module.empty()) {
    std::fprintf(stderr, "gaugebench-child: __session is started by the bench itself\n");
    return 2;
  }
  wire::SharedHeader* shared = map_shared(shared_path);
  if (!shared) {
    std::fprintf(stderr, "gaugebench-child: cannot map the area the bench shares, %s\n", shared_path.c_str());
    return 3;
  }
  set_exit_record(shared);
  watch_exit_process();
  g_shared = shared;
  g_progress = &shared->progress;
  HANDLE in = nullptr, reply = nullptr;
  if (!take_standard_streams(in, reply)) return 3;
  watch_channel(in, reply);
  set_check_progress_sink(progress_to_shared);
  RequestReader requests(in);
  // The token comes first on the channel, never on the command line or
  // in the environment, where anything in this process could read it.
  if (!requests.next(token) || token.size() != wire::TOKEN_LENGTH) return 3;
  ReplyWriter out(reply, token);
  out.share_frames(shared, reinterpret_cast<uint8_t*>(shared) + wire::FRAMES_AT);
  set_step_record_area(reinterpret_cast<char*>(shared) + wire::FRAMES_AT, wire::FRAME_AREA_BYTES,
                       &shared->steps_recorded);
  RequestServer server{module, out, nullptr, {}, {}};
  out.reply(wire::ReadyReply{true});
  bool quit = false;
  namespace verb = wire;
  for (std::string line; !quit && requests.next(line);) {
    std::vector<std::string> w = split(line);
    if (w.empty()) continue;
    const std::string& first = w[0];
    if (first == verb::CHECK) server.check(w);
    else if (first == verb::OPEN) server.open();
    else if (first == verb::CLOSE) server.close();
    else if (first == verb::TRACE) {
      server.tracing = w.size() > 1 && (w[1] == "on" || w[1] == "counted");
      server.trace_counted = w.size() > 1 && w[1] == "counted";
      out.reply(wire::TraceReply{});
    } else if (first == verb::STEPS) server.batch(line.substr(line.find_first_of(" \t") + 1), requests);
    else if (first == verb::SKIP && w.size() == 4) {
      // skip CHECK KIND NUMBER: that routine hung during that check.
      host::CallLabel call{host::Routine(std::strtoul(w[2].c_str(), nullptr, 10)),
                           uint32_t(std::strtoul(w[3].c_str(), nullptr, 10))};
      server.skipped.push_back(
          {call, "not run: the module hung in the " + host::label_text(call) + " during the " + w[1] + " check"});
      out.reply(wire::SkipReply{});
    } else if (first == verb::DRAW) server.draw();
    else if (first == verb::STATE) server.state();
    else if (first == verb::CALLS) server.call_log();
    else if (first == verb::QUIT) {
      out.reply(wire::QuitReply{});
      quit = true;
    } else server.one_step(line);
  }
  // The module may have threads of its own; none of them decides the exit.
  end_process(quit ? 0 : wire::CHANNEL_BROKEN_EXIT);
}

}  // namespace bench
