// The session layer: one module hosted, driven and reported on in a child
// process, so that nothing the module does (crash, hang, raise, end the
// process, write to stdout) can take the bench down or forge a result.
// Every command (check, render, run, sheet) is a front end on it.
//
//   ChildClient s(path, timeout_seconds);     // path in UTF-8
//   std::string error;
//   if (!s.start(error)) ...                     // cannot start the child
//   auto o = s.open();                           // load and install
//   auto r = s.step("set 200 -2500");            // any scenario step line
//   r = s.step("frame lit");                     // r.frames[0]: the pixels
//   auto st = s.state();                         // st.body: a StateReply
//   auto c = s.close();                          // kill and unload
//   if (!r.finished) puts(r.cause.c_str());      // the child did not answer
//
// A Reply is `finished` only when the child sent its whole answer, ended
// by an end packet carrying this child's random token. Otherwise `cause`
// says why in words ("the module ended the process (exit code 0) in the
// install_routine", "hung for 60 s in the state routine of icon 8192",
// "crashed: access violation (0xc0000005) reading 0x00000000 at offset
// 0x1234 of the module, in the update_routine"), the child is gone and
// start() begins a fresh one. No exit code is ever taken as an answer.
//
// The requests and their replies, one type each, are in wire/protocol.h
// and wire/replies.h. A step's failures come as {line, text}; the words
// "FILE:LINE: what" are for the edge that shows them. Frames come as
// events before the reply: `frames` holds each with its head (a
// wire::FrameHead) and the pixels in `data`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checks/check.h"
#include "host/frame.h"
#include "session/exit_codes.h"
#include "session/expected_frame.h"
#include "wire/protocol.h"
#include "wire/replies.h"

namespace bench {

using json = nlohmann::json;

struct Packet {
  wire::FrameHead head;
  std::vector<uint8_t> data;
};

// How a child that did not answer in full was lost, for a check's finding.
enum class ChildLost { no, crash, trap, hang, exit, channel, malformed, sandbox_full, memory_limit, process_limit };

// How a request went; a Reply holds its typed body besides.
struct Outcome {
  bool finished = false;  // the child answered in full
  std::vector<Packet> frames;
  std::string cause;      // why not finished, in words
  // The same without the step the child was at (" (at ...)"), which
  // changes as steps go while the death stays the same.
  std::string plain_cause;
  bool hung = false;
  bool at_load = false;   // it died or hung while Windows loaded the module
  bool at_unload = false;  // or while Windows unloaded it
  host::CallLabel call;    // the module's routine it was in then, if any
  std::string where;      // the call in progress then ("in DllMain, at unload")
  bool bench_failed = false;  // the bench's own part failed there (its memory ran out)
  bool cancelled = false;     // the user called it off (set_cancel), and the child was ended
  ChildLost lost = ChildLost::no;  // what the module did to it, when not finished and not the bench's
  bool garbled = false;  // what the child sent broke the protocol (the cause says how)
  // The expect frame steps whose frame is not their reference's.
  std::vector<FrameJudgement> judged;
};

// The answer to a request: its body is the child's, read whole and
// checked against its shape, when `finished`.
template <class Body>
struct Reply : Outcome {
  Body body;
};

// Hears the child's words on how far a request is, and what they count.
using ProgressSink = std::function<void(const std::string& words, wire::StepWords kind)>;

class ChildClient {
 public:
  // A hang is a call into the module (or any request with no call into
  // it) that has not returned after `timeout_seconds`.
  // `program` stands for the child program (session/child_program.h).
  explicit ChildClient(std::string module, int timeout_seconds = DEFAULT_TIMEOUT_SECONDS, std::string program = "");
  ~ChildClient();
  ChildClient(const ChildClient&) = delete;
  ChildClient& operator=(const ChildClient&) = delete;

  bool start(std::string& error);
  // start() in two halves: the child launched, and then waited for until
  // it is ready. A child launched ahead of need boots meanwhile (wine's
  // start in a sandbox is most of a second). The thread that launches it
  // must outlive it: the child ends with that thread.
  bool launch(std::string& error);
  bool ready(std::string& error);
  bool running() const;
  // Sends a request (and the lines of a batch) and waits for its reply.
  // `on_frame` sees each frame as it comes; kept in Reply::frames when null.
  // `doing` names the request in a cause ("during doing") when no call
  // into the module was in progress; the line itself when empty.
  // `on_progress` sees the child's words on how far it is, when they change.
  // `work` is how many steps the request carries: the parent's own clock
  // allows it twice the timeout and a second for each further step, and
  // no sign of life from the child extends that.
  template <class Body>
  Reply<Body> request(const std::string& line, const std::vector<std::string>& more = {},
                      const std::function<void(Packet&)>& on_frame = nullptr, const std::string& doing = "",
                      const ProgressSink& on_progress = nullptr, long long work = 1) {
    Reply<Body> r;
    static_cast<Outcome&>(r) = exchange(line, more, on_frame, doing, on_progress, work, [&](const json& j) {
      Body body;
      std::string why = wire::from_json(j, body, reading());
      if (why.empty()) r.body = std::move(body);
      return why;
    });
    return r;
  }
  // The requests by name, each as wire/replies.h says, with the words a
  // cause gives for it.
  Reply<wire::OpenReply> open() { return request<wire::OpenReply>(wire::OPEN, {}, nullptr, "load and install"); }
  Reply<wire::CloseReply> close() {
    return request<wire::CloseReply>(wire::CLOSE, {}, nullptr, "the final kill and unload");
  }
  Reply<wire::DrawReply> draw() { return request<wire::DrawReply>(wire::DRAW, {}, nullptr, "the final draw"); }
  Reply<wire::StateReply> state() { return request<wire::StateReply>(wire::STATE); }
  Reply<wire::CallsReply> calls() { return request<wire::CallsReply>(wire::CALLS); }
  // `counted`: only the lines a coverage counts (wire/protocol.h).
  Reply<wire::TraceReply> trace(bool on, bool counted = false) {
    return request<wire::TraceReply>(std::string(wire::TRACE) + (!on ? " off" : counted ? " counted" : " on"));
  }
  // One scenario step line, as scenario.h has them.
  Reply<wire::StepsReply> step(const std::string& line) { return request<wire::StepsReply>(line); }
  Reply<wire::CheckReply> check(const std::string& name, uint64_t seed, int steps, long long work = 1,
                                const ProgressSink& on_progress = nullptr);
  Reply<wire::SkipReply> skip(const std::string& check, host::CallLabel call);
  // One batch: each step's line in `path` and its text.
  struct StepLine {
    int line;
    std::string text;
  };
  Reply<wire::StepsReply> steps(const std::string& path, const std::vector<StepLine>& lines, bool frames,
              const std::function<void(Packet&)>& on_frame = nullptr, const std::string& doing = "",
              const ProgressSink& on_progress = nullptr);
  // The step lines the last check recorded (protocol.h), readable after
  // the child died too, until the next start(); false with why when
  // there are none to take.
  bool step_record(std::string& lines, std::string& why);
  // A child started ahead of a new build of the module is to load the
  // file as it is now: in a sandbox, its copy there is taken again.
  bool refresh_module(std::string& error);
  // Ends the child (asking first when it is alive).
  void stop();
  // An expect frame step whose reference is missing or differs is no
  // failure: its frame is to become the reference (run --update-frames).
  void accept_frames(bool on) { accept_frames_ = on; }
  // While `*flag` is true, a request ends the child and returns cancelled.
  void set_cancel(const std::atomic<bool>* flag) { cancel_ = flag; }
  const std::string& module() const { return module_; }

 private:
  struct Process;
  struct Exchange;
  // Sends a request (and the lines of a batch) and reads its packets;
  // `take` reads the reply's body, "" when it fits its shape.
  Outcome exchange(const std::string& line, const std::vector<std::string>& more,
                   const std::function<void(Packet&)>& on_frame, const std::string& doing,
                   const ProgressSink& on_progress, long long work,
                   const std::function<std::string(const json&)>& take);
  static wire::Reading reading();
  std::string module_;
  bool accept_frames_ = false;
  const std::atomic<bool>* cancel_ = nullptr;
  int timeout_seconds_;
  std::string program_;
  std::unique_ptr<Process> child_;
  bool starting_ = false;
  bool ready_ = false;
  // A child has this long to start, whatever the module's timeout.
  static constexpr int START_SECONDS = 60;
};

// A frame as the child sends it; 0 x 0 when its size and its bytes do
// not agree.
host::Frame frame_of(const Packet& r);

}  // namespace bench
