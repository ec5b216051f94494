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

#include "checks/findings.h"
#include "checks/hosted/step_record.h"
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

struct RemoteSession::Process {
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
  std::string pending;  // bytes read, not yet parsed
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

RemoteSession::RemoteSession(std::string module, int timeout_seconds, std::string program)
    : module_(std::move(module)), timeout_seconds_(timeout_seconds), program_(std::move(program)) {}

RemoteSession::~RemoteSession() { stop(); }

bool RemoteSession::running() const { return child_ && !child_->gone; }

bool RemoteSession::start(std::string& error) { return launch(error) && ready(error); }

bool RemoteSession::launch(std::string& error) {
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
  std::vector<std::string> argv = child_command(program_);
#ifdef _WIN32
  for (std::string a : {std::string("__session"), std::string("--shared"), c->shared.child_path(), module_})
    argv.push_back(a);
  c->process.contained = sandbox_wanted();
#else
  // Ending the box's first process ends everything in it; a wine child
  // outside a box shares wine's system processes with others.
  c->process.kill_group = false;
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

bool RemoteSession::ready(std::string& error) {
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
                      : ready.cause.rfind("the child", 0) == 0 || !child_->process.wait(0)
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

bool RemoteSession::refresh_module(std::string& error) {
#ifndef _WIN32
  if (child_ && sandbox_wanted()) return modfile::readable_file(module_, error) && child_->sandbox.stage(error);
#endif
  (void)error;
  return true;
}

wire::Reading RemoteSession::reading() {
  return {[](const std::string& id) { return find_finding(id) != nullptr; }};
}

Reply<wire::CheckReply> RemoteSession::check(const std::string& name, uint64_t seed, int steps, long long work) {
  return request<wire::CheckReply>(std::string(wire::CHECK) + " " + name + " " + std::to_string(seed) + " " + std::to_string(steps),
                 {}, nullptr, "the " + name + " check", nullptr, work);
}

Reply<wire::SkipReply> RemoteSession::skip(const std::string& check, host::CallLabel call) {
  return request<wire::SkipReply>(std::string(wire::SKIP) + " " + check + " " + std::to_string(uint32_t(call.routine)) + " " +
                 std::to_string(call.number));
}

Reply<wire::StepsReply> RemoteSession::steps(const std::string& path, const std::vector<StepLine>& lines, bool frames,
                           const std::function<void(Record&)>& on_frame, const std::string& doing,
                           const std::function<void(const std::string&)>& on_progress) {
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

bool RemoteSession::step_record(std::string& lines, std::string& why) {
  if (!child_) {
    why = "the module's process is not running";
    return false;
  }
  if (!child_->look()) {
    why = AREA_BROKEN;
    return false;
  }
  uint32_t n = child_->seen.steps_recorded;
  if (n == STEPS_OVERFLOWED) {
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

void RemoteSession::stop() {
  if (!child_) return;
  // Its answers are in: nothing the child still does can matter, and
  // waiting for it to wind down would only cost time.
  child_->process.kill();
  child_.reset();
}

Outcome RemoteSession::exchange(const std::string& line, const std::vector<std::string>& more,
                               const std::function<void(Record&)>& on_frame, const std::string& doing,
                               const std::function<void(const std::string&)>& on_progress, long long work,
                               const std::function<std::string(const json&)>& take) {
  const std::string during = "during " + (doing.empty() ? "'" + line + "'" : doing);
  Outcome r;
  bool replied = false;
  if (running() && !ready_ && !starting_) {
    std::string error;
    if (!ready(error)) {
      r.cause = error;
      return r;
    }
  }
  if (!running()) {
    r.cause = "the module's process is not running";
    return r;
  }
  Process& c = *child_;
  // Each "return broken(...), std::move(r)": a comma expression is no
  // name, so without the move the reply, frames and all, would be copied.
  auto broken = [&](const std::string& why, ChildLost how = ChildLost::channel) {
    c.process.kill();
    c.gone = true;
    r.cause = why;
    r.lost = how;
  };
  const host::Progress& progress = c.progress();
  {
    const char nowhere[sizeof progress.where] = {};
    const uint32_t no_call = 0;
    constexpr size_t at = offsetof(wire::SharedHeader, progress);
    if (!c.look() || !c.shared.write_header(at + offsetof(host::Progress, where), nowhere, sizeof nowhere) ||
        !c.shared.write_header(at + offsetof(host::Progress, call_routine), &no_call, sizeof no_call) || !c.look())
      return broken(AREA_BROKEN + std::string(" ") + during, ChildLost::malformed), std::move(r);
  }
  std::string text;
  if (!line.empty()) {
    text = line + "\n";
    for (const std::string& m : more) text += m + "\n";
  }
  size_t sent = 0;
  std::string& pending = c.pending;
  // What this request's replies have carried so far, against the total
  // bound (protocol.h).
  long long carried = 0;
  size_t events = 0;
  // The bytes the record being read still lacks: no more is read until it
  // is whole, so the buffer holds one record and never grows past it.
  size_t lacking = 0;
  Record* last_event = nullptr;
  bool want_data = false;
  // No module code runs before the child is ready: its start, the bench's
  // own (a sandbox's wine boots there), is not held to the module's time.
  const int wait = starting_ ? std::max(timeout_seconds_, START_SECONDS) : timeout_seconds_;
  // The parent's own clock: what the child's process says of itself (its
  // heartbeat) cannot stretch a request past this.
  const auto started = Clock::now();
  // Twice the timeout, so that a call that hangs is named by the heartbeat
  // first, and a second for every step past the first.
  const long long allowed = 2ll * wait + std::max(0ll, work - 1) * std::min(wait, 1);
  uint32_t beat = progress.beat;
  std::string shown_step = field(progress.step);
  auto quiet_since = Clock::now();
  const std::string prefix = wire::RECORD_PREFIX + c.token + " ";
  auto too_much = [&](const std::string& what) {
    broken("the module's process sent more than the bench takes in one reply (" + what + ") " + during +
               "; the bench ended it",
           ChildLost::malformed);
  };
  static thread_local char chunk[1 << 16];
  for (;;) {
    // Parse every whole record we have.
    for (lacking = 0;;) {
      size_t eol = pending.find('\n');
      if (eol == std::string::npos || eol > wire::MAX_HEAD_LINE) {
        if (pending.size() > wire::MAX_HEAD_LINE) return broken("the child's reply channel carried bytes that are no record"), std::move(r);
        break;
      }
      std::string head = pending.substr(0, eol);
      if (head.compare(0, prefix.size(), prefix) != 0)
        return broken("the child's reply channel carried a record without this run's token"), std::move(r);
      std::string kind = head.substr(prefix.size(), head.find(' ', prefix.size()) - prefix.size());
      long long length = -1;
      if (!parse_int(head.substr(std::min(head.size(), prefix.size() + kind.size() + 1)), length) || length < 0 ||
          length > wire::MAX_RECORD_BYTES)
        return broken("the child's reply channel carried a bad record length"), std::move(r);
      // Refused on its head, before its body is waited for and kept.
      if (carried + length > wire::MAX_REPLY_BYTES)
        return too_much(std::to_string(wire::MAX_REPLY_BYTES >> 20) + " MiB of records and frames together"), std::move(r);
      bool is_json = kind != wire::KIND_DATA && kind != wire::KIND_SHARED;
      if (is_json && length > wire::MAX_JSON_RECORD_BYTES)
        return too_much("a JSON record of " + std::to_string(length >> 20) + " MiB, past the " +
                        std::to_string(wire::MAX_JSON_RECORD_BYTES >> 20) + " MiB one may hold"), std::move(r);
      if (pending.size() < eol + 1 + size_t(length)) {
        // Room for the whole record at once, not twice it by doubling.
        if (pending.capacity() < eol + 1 + size_t(length)) pending.reserve(eol + 1 + size_t(length));
        lacking = eol + 1 + size_t(length) - pending.size();
        break;
      }
      carried += length;
      // A frame's bytes are copied once, straight to where they are kept.
      std::string body;
      std::vector<uint8_t> bytes;
      if (kind == wire::KIND_DATA && want_data)
        bytes.assign(pending.begin() + std::ptrdiff_t(eol + 1), pending.begin() + std::ptrdiff_t(eol + 1 + size_t(length)));
      else
        body = pending.substr(eol + 1, size_t(length));
      pending.erase(0, eol + 1 + size_t(length));
      if (kind == wire::KIND_END) {
        r.finished = replied;
        if (!r.finished) return broken("the child ended a reply it had not sent"), std::move(r);
        if (sent < text.size()) {
          r.finished = false;
          return broken("the child answered a request it had not read whole"), std::move(r);
        }
        // A reply that came at once had no other look at the area.
        if (!c.look()) {
          r.finished = false;
          return broken(AREA_BROKEN + std::string(" ") + during, ChildLost::malformed), std::move(r);
        }
        return r;
      }
      if ((kind == wire::KIND_DATA || kind == wire::KIND_SHARED) && want_data) {
        if (kind == wire::KIND_DATA) {
          last_event->data = std::move(bytes);
        } else {
          long long n = -1;
          if (!c.look()) return broken(AREA_BROKEN + std::string(" ") + during, ChildLost::malformed), std::move(r);
          const wire::SharedHeader& h = c.seen;
          if (!parse_int(body, n) || n < 0 || size_t(n) > wire::FRAME_AREA_BYTES || h.frames_written != h.frames_taken + 1)
            return broken("the child's reply channel named frame bytes outside the frame area"), std::move(r);
          if (carried + n > wire::MAX_REPLY_BYTES)
            return too_much(std::to_string(wire::MAX_REPLY_BYTES >> 20) + " MiB of records and frames together"), std::move(r);
          carried += n;
          last_event->data.resize(size_t(n));
          const uint32_t taken = h.frames_written;
          if (!c.shared.read_frames(last_event->data.data(), size_t(n)) ||
              !c.shared.write_header(offsetof(wire::SharedHeader, frames_taken), &taken, sizeof taken))
            return broken(AREA_BROKEN + std::string(" ") + during, ChildLost::malformed), std::move(r);
        }
        want_data = false;
        if (const wire::FrameHead& head = last_event->head; head.expect_frame) {
          // The child draws; the author's file is read here, never there,
          // and only the file the parent's own reading of the step names.
          auto file = head.line ? c.expected_files.find(int(*head.line)) : c.expected_files.end();
          if (file == c.expected_files.end() || *head.expect_frame != file->second)
            return broken("the child's report was malformed: an expected frame of no expect frame step", ChildLost::malformed), std::move(r);
          FrameJudgement j = judge_frame(c.scenario_path, file->first, file->second, frame_of(*last_event));
          if (j.outcome != FrameJudgement::same) r.judged.push_back(std::move(j));
          r.frames.pop_back();
          continue;
        }
        if (on_frame) {
          on_frame(*last_event);
          r.frames.pop_back();
        }
        continue;
      }
      json j = json::parse(body, nullptr, false);
      if (j.is_discarded()) return broken("the child's report was malformed: a record that is not JSON", ChildLost::malformed), std::move(r);
      if (kind == wire::KIND_EVENT) {
        wire::FrameHead head;
        if (std::string why = wire::read_event(j, head); !why.empty())
          return broken("the child's report was malformed: " + why, ChildLost::malformed), std::move(r);
        if (++events > wire::MAX_REPLY_FRAMES)
          return too_much(std::to_string(wire::MAX_REPLY_FRAMES) + " frames and events"), std::move(r);
        want_data = bool(head.width);
        r.frames.push_back({std::move(head), {}});
        last_event = &r.frames.back();
      } else if (kind == wire::KIND_REPLY) {
        if (std::string why = take(j); !why.empty())
          return broken("the child's report was malformed: " + why, ChildLost::malformed), std::move(r);
        replied = true;
      } else {
        return broken("the child's reply channel carried a record of kind '" + kind + "'"), std::move(r);
      }
    }
    // The user may call a long request off: the child's state halfway
    // through is nothing to go on from, so its process ends.
    if (cancel_ && cancel_->load()) {
      std::string step = field(progress.step);
      c.process.kill();
      c.gone = true;
      r.cancelled = true;
      r.cause = "called off by the user " + during + (step.empty() ? "" : " (at " + step + ")");
      return r;
    }
    // The request goes out under the request's own clock, its replies read
    // meanwhile: a child that stops reading is timed out, never waited on.
    if (sent < text.size()) {
      long put = c.process.write_some(text.data() + sent, text.size() - sent, 20);
      if (put > 0) quiet_since = Clock::now();
      // A broken pipe: the child's end shows on its output.
      sent = put < 0 ? text.size() : sent + size_t(put);
    }
    // Wait for more, watching for the end of the child and for a hang.
    long got = c.process.read_some(chunk, lacking ? std::min(lacking, sizeof chunk) : sizeof chunk,
                                   sent < text.size() ? 0 : 20);
    // Only new bytes count as life: a child that died halfway through a
    // record leaves a head line whose body never comes.
    if (got > 0) {
      pending.append(chunk, size_t(got));
      quiet_since = Clock::now();
      continue;
    }
    // All below reads the child's header: only a whole copy of it.
    if (!c.look()) return broken(AREA_BROKEN + std::string(" ") + during, ChildLost::malformed), std::move(r);
    bool closed = got < 0;
    bool exited = c.process.wait(0);
    if (closed || exited) {
      if (exited && !closed) {
        // Its last bytes may still be on their way.
        got = c.process.read_some(chunk, lacking ? std::min(lacking, sizeof chunk) : sizeof chunk, 200);
        if (got > 0) {
          pending.append(chunk, size_t(got));
          continue;
        }
      }
      bool ended = c.process.wait(2000);
      if (!c.look()) return broken(AREA_BROKEN + std::string(" ") + during, ChildLost::malformed), std::move(r);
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
      if (!step.empty()) r.cause += " (at " + step + ")";
      return r;
    }
#ifndef _WIN32
    if (Clock::now() - c.limits_looked > std::chrono::milliseconds(250)) {
      c.limits_looked = Clock::now();
      if (LimitReached limit = c.sandbox.reached(c.process.pid()); limit.what != Reached::none) {
        std::string step = field(progress.step);
        c.sandbox.end();
        c.process.kill();
        c.gone = true;
        limit_reached(r, limit, during);
        if (!step.empty()) r.cause += " (at " + step + ")";
        return r;
      }
    }
#endif
    if (progress.beat != beat) {
      beat = progress.beat;
      quiet_since = Clock::now();
      if (on_progress) {
        std::string step = field(progress.step);
        if (step != shown_step) on_progress(shown_step = step);
      }
    } else if (Clock::now() - quiet_since > std::chrono::seconds(wait)) {
      std::string where = host::where_text(progress), step = field(progress.step);
      c.process.kill();
      c.gone = true;
      r.hung = true;
      r.lost = ChildLost::hang;
      place(r, progress);
      r.cause = "hung for " + std::to_string(wait) + " s " + (where.empty() ? during : where) +
                (step.empty() ? "" : " (at " + step + ")") +
                (sent < text.size() ? ": it stopped reading the request (" + std::to_string(sent) + " of " +
                                          std::to_string(text.size()) + " bytes taken)"
                                    : "");
      return r;
    }
    // Only a process that kept its heartbeat going gets here.
    if (Clock::now() - started > std::chrono::seconds(allowed)) {
      std::string where = host::where_text(progress);
      c.process.kill();
      c.gone = true;
      r.hung = true;
      r.lost = ChildLost::hang;
      place(r, progress);
      r.cause = "hung: no answer " + (where.empty() ? during : where) + " within the " + std::to_string(allowed) +
                " s the bench's own clock allows it, though something in the module's process kept signalling life "
                "(which the bench does not take for an answer)";
      return r;
    }
  }
}

host::Frame frame_of(const Record& r) {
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
