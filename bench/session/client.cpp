// The parent's side of a session: the child started through the process
// layer, its records read and checked against protocol.h, and the shared
// area watched for a hang or for the words of a death.
#include "session/client.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "checks/findings.h"
#include "host/fault_kind.h"
#include "host/fault_words.h"
#include "modfile/file_io.h"
#include "pictures/png.h"
#include "scenario/numbers.h"
#include "scenario/scenario.h"
#include "session/expected_frame.h"
#include "session/box_limits.h"
#include "session/child_program.h"
#include "session/cleanup.h"
#include "session/process.h"
#include "session/packet_reader.h"
#include "wire/protocol.h"
#include "session/sandbox.h"
#include "session/shared_area.h"
#include "session/token.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Where the child was when it was lost: the words for people, and the
// kinds the bench decides by.
void place(Outcome& r, const host::Progress& p) {
  r.where = host::where_text(p);
  if (p.call_routine && p.call_routine <= uint32_t(host::Routine::service))
    r.call = {host::Routine(p.call_routine), p.call_number};
  r.at_load = !p.call_routine && p.phase == uint32_t(host::Phase::load);
  r.at_unload = !p.call_routine && p.phase == uint32_t(host::Phase::unload);
}

// A box the bench ended at one of its limits, `at` where the child was.
void limit_reached(Outcome& r, const LimitReached& limit, const std::string& at) {
  r.cause = "the module's sandbox reached its limit of " + limit.words + ", and the bench ended it " + at;
  switch (limit.what) {
    case Reached::memory: r.lost = ChildLost::memory_limit; break;
    case Reached::processes: r.lost = ChildLost::process_limit; break;
    // An hour of CPU is a routine that never returns.
    case Reached::cpu_time: r.lost = ChildLost::hang; break;
    case Reached::disk: case Reached::none: r.lost = ChildLost::sandbox_full; break;
  }
}

// A bounded copy of a field the child writes.
template <size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

struct ChildClient::Process {
  ChildProcess process;
  SharedArea shared;
#ifndef _WIN32
  Sandbox sandbox;
  Clock::time_point limits_looked = Clock::now();
#endif
  std::string token;
  // The scenario the current batch comes from: an `expect frame` file is
  // found beside it.
  std::string scenario_path = "request";
  // Its expect frame steps' files by line, as the parent read them: a
  // file the child names is never taken from the child.
  std::map<int, std::string> expected_files;
  PacketReader reader;  // the child's records out of its bytes
  bool gone = false;
  // The child's id as the signals' registry knows it (session/cleanup.h).
  std::string remembered;
  ~Process() { forget_leftover(Leftover::process, remembered); }
  // The shared header as look() last copied it: the child's to write, so
  // only ever a copy, and kept whole when a later copy fails.
  wire::SharedHeader seen{};
  bool area_broken = false;

  // Copies the header again; false once the module has resized the area.
  bool look() {
    wire::SharedHeader now{};
    if (area_broken || !shared.read_header(now)) return !(area_broken = true);
    seen = now;
    return true;
  }
  const host::Progress& progress() const { return seen.progress; }

  // The exit code in full: what the child said before it ended itself,
  // else what the system kept of it.
  uint32_t exit_code() {
    ChildProcess::Exit e = process.exit();
    look();
    return seen.exit_said ? seen.exit_code : e.code;
  }
};

// A module that resizes the shared area: the parent's copies no longer
// hold what the child wrote.
const char AREA_BROKEN[] = "the module broke the bench's shared area (it changed the size of the file the bench shares "
                           "with the module's process)";

ChildClient::ChildClient(std::string module, int timeout_seconds, std::string program)
    : module_(std::move(module)), timeout_seconds_(timeout_seconds), program_(std::move(program)) {}

ChildClient::~ChildClient() { stop(); }

bool ChildClient::running() const { return child_ && !child_->gone; }

bool ChildClient::start(std::string& error) { return launch(error) && ready(error); }

bool ChildClient::launch(std::string& error) {
  stop();
  auto c = std::make_unique<Process>();
#ifdef _WIN32
  const bool boxed = false;
#else
  // A box makes the area on its own disk as it starts.
  const bool boxed = sandbox_wanted();
#endif
  if (!boxed && !c->shared.create(error)) return false;
  if (!boxed && !c->shared.write_header(0, &c->seen, sizeof c->seen)) {
    error = "cannot write the file the bench shares with the module's process";
    return false;
  }
  c->token = random_token();
  c->reader.set_token(c->token);
  std::vector<std::string> argv = child_command(program_);
#ifdef _WIN32
  for (std::string a : {std::string("__session"), std::string("--shared"), c->shared.child_path(), module_})
    argv.push_back(a);
  c->process.contained = sandbox_wanted();
#else
  // Ending the box's first process ends everything in it; a wine child
  // outside a box shares wine's system processes with others.
  c->process.kill_group = false;
  // Wine refuses a prefix its user does not own, in words that would
  // read as the bench's damage: say the cause.
  if (struct stat st; !wine_prefix().empty() && stat(wine_prefix().c_str(), &st) == 0 && st.st_uid != geteuid()) {
    error = "this build's wine prefix " + wine_prefix() +
            " belongs to another user; build your own (make) or use the kit";
    return false;
  }
  if (sandbox_wanted()) {
    // Only a regular file goes into the box, and what is wrong with any
    // other is said here in the words the child would use.
    if (!modfile::readable_file(module_, error)) return false;
    if (!sandbox_unusable().empty()) {
      error = sandbox_unusable();
      return false;
    }
    SandboxPlan plan{argv[0], argv[1], module_, wine_prefix(), wine_home()};
    if (plan.wine_prefix.empty() || plan.wine_home.empty()) {
      error = "the bench knows no prepared wine prefix for its sandbox: set GAUGEBENCH_WINE_PREFIX and "
              "GAUGEBENCH_WINE_HOME, or run the bench from its build (make)";
      return false;
    }
    if (error = box_limits_refusal(); !error.empty()) return false;
    if (!c->sandbox.prepare(plan, error)) return false;
    argv = c->sandbox.command({"__session", "--shared", Sandbox::child_shared_path(), module_});
    c->process.file_size_limit = SANDBOX_FILE_BYTES;
    c->process.confinement = c->sandbox.confinement();
  } else {
    static bool said = false;
    if (!said)
      std::fprintf(stderr, "gaugebench: the module runs outside the sandbox (--no-sandbox, GAUGEBENCH_SANDBOX=off), with your rights over "
                           "your files and the network: do this only with modules you built\n");
    said = true;
    for (std::string a : {std::string("__session"), std::string("--shared"), c->shared.child_path(), module_})
      argv.push_back(a);
  }
#endif
  if (!c->process.spawn(argv, error)) {
    error = "cannot start the bench's child process: " + error;
    return false;
  }
  remember_leftover(Leftover::process, c->remembered = std::to_string(c->process.pid()));
#ifndef _WIN32
  // Before the token: until the child has it, no code of the module's runs.
  if (boxed && !c->shared.adopt(c->sandbox.shared_path(c->process.pid()), Sandbox::child_shared_path(), error))
    return false;
#endif
  // The token goes first on the channel, where only the child reads it.
  const std::string first = c->token + "\n";
  c->process.write_all(first.data(), first.size(), START_SECONDS * 1000);
  child_ = std::move(c);
  ready_ = false;
  return true;
}

bool ChildClient::ready(std::string& error) {
  if (!child_) {
    error = "the bench's child process was not started";
    return false;
  }
  if (ready_) return true;
  starting_ = true;
  Reply<wire::ReadyReply> ready = request<wire::ReadyReply>("", {}, nullptr, "its start");
  starting_ = false;
  if (!ready.finished) {
    // No module code runs before the child is ready: this is the bench's.
    // What broke the channel says more than the exit that followed.
    std::string why = ready.hung ? "it gave no sign of life for " + std::to_string(std::max(timeout_seconds_, START_SECONDS)) + " s"
                      : ready.garbled || !child_->process.wait(0)
                          ? ready.cause
                          : "it ended with " + host::exit_code_words(child_->exit_code());
    error = "the bench's child process " + child_command(program_).back() + " did not start (" + why +
            "); the bench is damaged or cannot run here: rebuild it (make) or reinstall it";
    child_.reset();
    return false;
  }
  child_->shared.unlink();
  ready_ = true;
  return true;
}

bool ChildClient::refresh_module(std::string& error) {
#ifndef _WIN32
  if (child_ && sandbox_wanted()) return modfile::readable_file(module_, error) && child_->sandbox.stage(error);
#endif
  (void)error;
  return true;
}

wire::Reading ChildClient::reading() {
  return {[](const std::string& id) { return find_finding(id) != nullptr; }};
}

Reply<wire::CheckReply> ChildClient::check(const std::string& name, uint64_t seed, int steps, long long work,
                                           const ProgressSink& on_progress) {
  return request<wire::CheckReply>(std::string(wire::CHECK) + " " + name + " " + std::to_string(seed) + " " + std::to_string(steps),
                 {}, nullptr, "the " + name + " check", on_progress, work);
}

Reply<wire::SkipReply> ChildClient::skip(const std::string& check, host::CallLabel call) {
  return request<wire::SkipReply>(std::string(wire::SKIP) + " " + check + " " + std::to_string(uint32_t(call.routine)) + " " +
                 std::to_string(call.number));
}

Reply<wire::StepsReply> ChildClient::steps(const std::string& path, const std::vector<StepLine>& lines, bool frames,
                           const std::function<void(Packet&)>& on_frame, const std::string& doing,
                           const ProgressSink& on_progress) {
  json head = {{"count", lines.size()}, {"path", path}, {"frames", frames}};
  if (child_) child_->scenario_path = path;
  if (child_) child_->expected_files.clear();
  std::vector<std::string> batch;
  long long work = 0;
  for (const StepLine& l : lines) {
    batch.push_back(std::to_string(l.line) + wire::BATCH_SEPARATOR + l.text);
    // A run of updates is a step a thousand updates.
    Step st;
    std::string error;
    bool parsed = parse_scenario_line(l.text, st, error);
    work += 1 + (parsed && (st.kind == Step::UPDATE || st.kind == Step::CLOCK) ? st.updates / 1000 : 0);
    if (parsed && child_ && st.kind == Step::EXPECT && st.expect == Step::FRAME_FILE) child_->expected_files[l.line] = st.file;
  }
  Reply<wire::StepsReply> r =
      request<wire::StepsReply>(std::string(wire::STEPS) + " " + head.dump(), batch, on_frame, doing, on_progress, work);
  if (!r.finished) return r;
  // The parent's failures among the child's, in the order of their lines.
  std::vector<wire::Failure>& all = r.body.failures;
  size_t before = all.size();
  for (const FrameJudgement& j : r.judged) {
    bool taken = accept_frames_ && (j.outcome == FrameJudgement::missing || j.outcome == FrameJudgement::differs);
    if (!taken) all.push_back({j.line, j.failure});
  }
  if (all.size() > before)
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  return r;
}

bool ChildClient::step_record(std::string& lines, std::string& why) {
  if (!child_) {
    why = "the module's process is not running";
    return false;
  }
  if (!child_->look()) {
    why = AREA_BROKEN;
    return false;
  }
  uint32_t n = child_->seen.steps_recorded;
  if (n == wire::STEPS_OVERFLOWED) {
    why = "its steps outgrew the " + std::to_string(wire::FRAME_AREA_BYTES >> 20) +
          " MiB the bench keeps of them; a run of fewer --steps may fail sooner";
    return false;
  }
  // The area is the module's to scribble on too: only its size is taken on trust.
  if (n > wire::FRAME_AREA_BYTES) {
    why = "the child's record of its steps was malformed: it claims " + std::to_string(n) + " bytes";
    return false;
  }
  lines.resize(n);
  if (!child_->shared.read_frames(lines.data(), n)) {
    lines.clear();
    why = AREA_BROKEN;
    return false;
  }
  return true;
}

void ChildClient::stop() {
  if (!child_) return;
  // Its answers are in: nothing the child still does can matter, and
  // waiting for it to wind down would only cost time.
  child_->process.kill();
  child_.reset();
}

namespace {

// Whether a request has hung: no sign of life from the child (new bytes,
// the request taken, its heartbeat) for `wait` seconds, or, however
// lively, no answer within the parent's own clock, which what the
// child's process says of itself cannot stretch.
class Watchdog {
 public:
  // Twice the timeout, so that a call that hangs is named by the heartbeat
  // first, and a second for every step past the first.
  Watchdog(int wait, long long work, uint32_t beat)
      : wait_(wait), allowed_(2ll * wait + std::max(0ll, work - 1) * std::min(wait, 1)), beat_(beat) {}
  void heard() { quiet_since_ = Clock::now(); }
  // True when the heartbeat moved since the last look.
  bool beat(uint32_t now) {
    if (now == beat_) return false;
    beat_ = now;
    heard();
    return true;
  }
  enum class Hang { no, silent, overdue };
  Hang hang() const {
    if (Clock::now() - quiet_since_ > std::chrono::seconds(wait_)) return Hang::silent;
    if (Clock::now() - started_ > std::chrono::seconds(allowed_)) return Hang::overdue;
    return Hang::no;
  }
  // The one way a hang is said: where the child was, and what it had
  // taken of the request (`sent` of `total` bytes).
  void say(Outcome& r, Hang how, const host::Progress& p, const std::string& during, size_t sent, size_t total) const {
    std::string where = host::where_text(p), step = field(p.step);
    r.hung = true;
    r.lost = ChildLost::hang;
    place(r, p);
    const std::string at = where.empty() ? during : where;
    if (how == Hang::silent) {
      const std::string reading = sent < total ? ": it stopped reading the request (" + std::to_string(sent) + " of " +
                                                     std::to_string(total) + " bytes taken)"
                                               : "";
      r.plain_cause = "hung for " + std::to_string(wait_) + " s " + at + reading;
      r.cause = "hung for " + std::to_string(wait_) + " s " + at + (step.empty() ? "" : " (at " + step + ")") + reading;
    } else {
      r.cause = r.plain_cause = "hung: no answer " + at + " within the " + std::to_string(allowed_) +
                                " s the bench's own clock allows it, though something in the module's process kept "
                                "signalling life (which the bench does not take for an answer)";
    }
  }

 private:
  int wait_;
  long long allowed_;
  uint32_t beat_;
  Clock::time_point started_ = Clock::now(), quiet_since_ = Clock::now();
};

}  // namespace

// One request's records taken as they come, each by its kind, into the
// outcome; every way the child can break the exchange ends its process.
struct ChildClient::Exchange {
  Process& c;
  const std::string during;
  const std::function<void(Packet&)>& on_frame;
  const std::function<std::string(const json&)>& take;
  std::string text = "";  // the request's bytes
  size_t sent = 0;   // of them, taken by the child
  Outcome r = {};
  bool replied = false;
  size_t events = 0;
  Packet* last_event = nullptr;
  bool want_data = false;  // the event before wants its bytes

  // Each "return x.broken(...), std::move(x.r)": a comma expression is no
  // name, so without the move the reply, frames and all, would be copied.
  void broken(const std::string& why, ChildLost how = ChildLost::channel) {
    c.process.kill();
    c.gone = true;
    r.cause = r.plain_cause = why;
    r.lost = how;
  }
  // What the child sent broke the protocol: its words say how.
  void garbled(const std::string& why, ChildLost how = ChildLost::channel) {
    broken(why, how);
    r.garbled = true;
  }
  void too_much(const std::string& what) {
    broken("the module's process sent more than the bench takes in one reply (" + what + ") " + during +
               "; the bench ended it",
           ChildLost::malformed);
  }
  void area_broken() { broken(AREA_BROKEN + std::string(" ") + during, ChildLost::malformed); }

  // One record; true when the exchange is over, answered or broken.
  bool dispatch(PacketReader::Raw& raw) {
    const std::string& kind = raw.kind;
    if (kind == wire::KIND_END) return end();
    if ((kind == wire::KIND_DATA || kind == wire::KIND_SHARED) && want_data) return frame_bytes(raw);
    json j = json::parse(raw.body, nullptr, false);
    if (j.is_discarded()) return garbled("the child's report was malformed: a record that is not JSON", ChildLost::malformed), true;
    if (kind == wire::KIND_EVENT) {
      wire::FrameHead head;
      if (std::string why = wire::read_event(j, head); !why.empty())
        return garbled("the child's report was malformed: " + why, ChildLost::malformed), true;
      if (++events > wire::MAX_REPLY_FRAMES) return too_much(std::to_string(wire::MAX_REPLY_FRAMES) + " frames and events"), true;
      want_data = bool(head.width);
      r.frames.push_back({std::move(head), {}});
      last_event = &r.frames.back();
      return false;
    }
    if (kind == wire::KIND_REPLY) {
      if (std::string why = take(j); !why.empty())
        return garbled("the child's report was malformed: " + why, ChildLost::malformed), true;
      replied = true;
      return false;
    }
    return garbled("the child's reply channel carried a record of kind '" + kind + "'"), true;
  }

  bool end() {
    if (!replied) return garbled("the child ended a reply it had not sent"), true;
    if (sent < text.size()) return garbled("the child answered a request it had not read whole"), true;
    // A reply that came at once had no other look at the area.
    if (!c.look()) return area_broken(), true;
    r.finished = true;
    return true;
  }

  // The bytes of the frame the event before announced.
  bool frame_bytes(PacketReader::Raw& raw) {
    if (raw.kind == wire::KIND_DATA) {
      last_event->data = std::move(raw.data);
    } else {
      long long n = -1;
      if (!c.look()) return area_broken(), true;
      const wire::SharedHeader& h = c.seen;
      if (!parse_int(raw.body, n) || n < 0 || size_t(n) > wire::FRAME_AREA_BYTES || h.frames_written != h.frames_taken + 1)
        return garbled("the child's reply channel named frame bytes outside the frame area"), true;
      if (std::string why; !c.reader.carry(n, why)) return too_much(why), true;
      last_event->data.resize(size_t(n));
      const uint32_t taken = h.frames_written;
      if (!c.shared.read_frames(last_event->data.data(), size_t(n)) ||
          !c.shared.write_header(offsetof(wire::SharedHeader, frames_taken), &taken, sizeof taken))
        return area_broken(), true;
    }
    want_data = false;
    if (const wire::FrameHead& head = last_event->head; head.expect_frame) {
      // The child draws; the author's file is read here, never there,
      // and only the file the parent's own reading of the step names.
      auto file = head.line ? c.expected_files.find(int(*head.line)) : c.expected_files.end();
      if (file == c.expected_files.end() || *head.expect_frame != file->second)
        return garbled("the child's report was malformed: an expected frame of no expect frame step", ChildLost::malformed), true;
      FrameJudgement j = judge_frame(c.scenario_path, file->first, file->second, frame_of(*last_event));
      if (j.outcome != FrameJudgement::same) r.judged.push_back(std::move(j));
      r.frames.pop_back();
    } else if (on_frame) {
      on_frame(*last_event);
      r.frames.pop_back();
    }
    return false;
  }

  // The child's process ended, or its channel closed: what became of it,
  // in words and kinds.
  void child_ended() {
    bool ended = c.process.wait(2000);
    if (!c.look()) return area_broken();
    const host::Progress& p = c.progress();
    std::string where = host::where_text(p), step = field(p.step), cause = field(p.cause);
    ChildProcess::Exit e = ended ? c.process.exit() : ChildProcess::Exit{};
    uint32_t code = ended ? c.exit_code() : 0;
    // A limit the kernel held it to says more than the death it caused.
    LimitReached limit;
#ifndef _WIN32
    limit = c.sandbox.reached(c.process.pid(), ended && !c.seen.exit_said ? int(code) : -1);
    if (limit.what != Reached::none) c.sandbox.end();
#endif
    // A child whose channel closed while it runs on has lost it to the
    // module (handles closed or overwritten); it is ended here, so
    // nothing of it outlives the request.
    c.process.kill();
    c.gone = true;
    place(r, p);
    const std::string at = where.empty() ? during : where;
    r.bench_failed = ended && code == wire::OUT_OF_MEMORY_EXIT;
    bool crash_code = code >= 0xc0000000u || code == 0x80000003u;
    if (limit.what != Reached::none) {
      limit_reached(r, limit, at);
      r.bench_failed = false;
    } else if (!cause.empty()) {
      r.cause = cause;
      r.lost = r.bench_failed ? ChildLost::no : code == host::TRAP_OUTSIDE_CALL_EXIT ? ChildLost::trap : ChildLost::crash;
    } else if (!ended || code == wire::CHANNEL_BROKEN_EXIT) {
      r.cause = "the module closed or broke the bench's channel " + at;
      r.lost = ChildLost::channel;
    } else if (e.signalled && !c.seen.exit_said) {
      r.cause = "the module's process was ended by signal " + std::to_string(e.signal) + " " + at;
      r.lost = ChildLost::exit;
    } else if (crash_code) {
      r.cause = "crashed: " + host::exception_name(code) + ", " + at;
      r.lost = ChildLost::crash;
    } else {
      r.cause = "the module ended the process (" + host::exit_code_words(code) + ") " + at;
      r.lost = ChildLost::exit;
    }
    r.plain_cause = r.cause;
    if (!step.empty()) r.cause += " (at " + step + ")";
  }

  // True when the box met one of its limits, the child then ended.
  bool over_limit() {
#ifndef _WIN32
    if (Clock::now() - c.limits_looked > std::chrono::milliseconds(250)) {
      c.limits_looked = Clock::now();
      if (LimitReached limit = c.sandbox.reached(c.process.pid()); limit.what != Reached::none) {
        std::string step = field(c.progress().step);
        c.sandbox.end();
        c.process.kill();
        c.gone = true;
        limit_reached(r, limit, during);
        r.plain_cause = r.cause;
        if (!step.empty()) r.cause += " (at " + step + ")";
        return true;
      }
    }
#endif
    return false;
  }
};

Outcome ChildClient::exchange(const std::string& line, const std::vector<std::string>& more,
                               const std::function<void(Packet&)>& on_frame, const std::string& doing,
                               const ProgressSink& on_progress, long long work,
                               const std::function<std::string(const json&)>& take) {
  const std::string during = "during " + (doing.empty() ? "'" + line + "'" : doing);
  if (running() && !ready_ && !starting_) {
    Outcome r;
    if (!ready(r.cause)) return r;
  }
  if (!running()) {
    Outcome r;
    r.cause = "the module's process is not running";
    return r;
  }
  Process& c = *child_;
  Exchange x{c, during, on_frame, take};
  const host::Progress& progress = c.progress();
  {
    const char nowhere[sizeof progress.where] = {};
    const uint32_t no_call = 0;
    constexpr size_t at = offsetof(wire::SharedHeader, progress);
    if (!c.look() || !c.shared.write_header(at + offsetof(host::Progress, where), nowhere, sizeof nowhere) ||
        !c.shared.write_header(at + offsetof(host::Progress, call_routine), &no_call, sizeof no_call) || !c.look())
      return x.area_broken(), std::move(x.r);
  }
  if (!line.empty()) {
    x.text = line + "\n";
    for (const std::string& m : more) x.text += m + "\n";
  }
  c.reader.begin_request();
  // No module code runs before the child is ready: its start, the bench's
  // own (a sandbox's wine boots there), is not held to the module's time.
  const int wait = starting_ ? std::max(timeout_seconds_, START_SECONDS) : timeout_seconds_;
  Watchdog watchdog(wait, work, progress.beat);
  std::string shown_step = field(progress.step);
  PacketReader::Raw raw;
  static thread_local char chunk[1 << 16];
  // No more is read than the record being read lacks, so that the buffer
  // holds one record and never grows past it.
  auto read = [&](int ms) {
    size_t lacking = c.reader.lacking();
    return c.process.read_some(chunk, lacking ? std::min(lacking, sizeof chunk) : sizeof chunk, ms);
  };
  for (;;) {
    // Every whole record we have, in order.
    for (;;) {
      std::string why;
      PacketReader::Got got = c.reader.next(raw, x.want_data, why);
      if (got == PacketReader::Got::more) break;
      if (got == PacketReader::Got::garbled) return x.garbled(why), std::move(x.r);
      if (got == PacketReader::Got::too_much) return x.too_much(why), std::move(x.r);
      if (x.dispatch(raw)) return std::move(x.r);
    }
    // The user may call a long request off: the child's state halfway
    // through is nothing to go on from, so its process ends.
    if (cancel_ && cancel_->load()) {
      std::string step = field(progress.step);
      c.process.kill();
      c.gone = true;
      x.r.cancelled = true;
      x.r.plain_cause = "called off by the user " + during;
      x.r.cause = x.r.plain_cause + (step.empty() ? "" : " (at " + step + ")");
      return std::move(x.r);
    }
    // The request goes out under the request's own clock, its replies read
    // meanwhile: a child that stops reading is timed out, never waited on.
    if (x.sent < x.text.size()) {
      long put = c.process.write_some(x.text.data() + x.sent, x.text.size() - x.sent, 20);
      if (put > 0) watchdog.heard();
      // A broken pipe: the child's end shows on its output.
      x.sent = put < 0 ? x.text.size() : x.sent + size_t(put);
    }
    // Wait for more, watching for the end of the child and for a hang.
    long got = read(x.sent < x.text.size() ? 0 : 20);
    // Only new bytes count as life: a child that died halfway through a
    // record leaves a head line whose body never comes.
    if (got > 0) {
      c.reader.add(chunk, size_t(got));
      watchdog.heard();
      continue;
    }
    // All below reads the child's header: only a whole copy of it.
    if (!c.look()) return x.area_broken(), std::move(x.r);
    bool closed = got < 0;
    if (closed || c.process.wait(0)) {
      // Its last bytes may still be on their way.
      if (!closed && (got = read(200)) > 0) {
        c.reader.add(chunk, size_t(got));
        continue;
      }
      x.child_ended();
      return std::move(x.r);
    }
    if (x.over_limit()) return std::move(x.r);
    if (watchdog.beat(progress.beat) && on_progress) {
      std::string step = field(progress.step);
      if (step != shown_step) on_progress(shown_step = step, wire::StepWords(c.seen.step_words));
    }
    if (Watchdog::Hang how = watchdog.hang(); how != Watchdog::Hang::no) {
      c.process.kill();
      c.gone = true;
      watchdog.say(x.r, how, progress, during, x.sent, x.text.size());
      return std::move(x.r);
    }
  }
}

host::Frame frame_of(const Packet& r) {
  host::Frame f;
  auto dimension = [](const std::optional<int64_t>& side) {
    return side && *side >= 0 && uint64_t(*side) <= wire::MAX_FRAME_SIDE ? int(*side) : 0;
  };
  f.width = dimension(r.head.width);
  f.height = dimension(r.head.height);
  if (f.width && f.height && size_t(f.width) * size_t(f.height) * 4 == r.data.size()) {
    f.rgba.resize(r.data.size() / 4);
    std::memcpy(f.rgba.data(), r.data.data(), r.data.size());
  } else {
    f.width = f.height = 0;
  }
  return f;
}

}  // namespace bench
