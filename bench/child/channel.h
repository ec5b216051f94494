// The child's side of the wire to the parent (wire/protocol.h): its
// requests read from one handle, its packets written to another, frames
// through the shared area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "wire/protocol.h"
#include "wire/replies.h"

namespace bench {

using json = nlohmann::json;

// The child's side of the reply pipe.
class ReplyWriter {
 public:
  ReplyWriter(void* pipe, std::string token) : pipe_(pipe), token_(std::move(token)) {}
  // The shared area; without it every frame goes through the pipe.
  void share_frames(wire::SharedHeader* header, uint8_t* area) {
    header_ = header;
    area_ = area;
  }
  void event(const wire::FrameHead& head, const std::vector<uint8_t>* data = nullptr) { event(json(head), data); }
  // The answer, then the end packet.
  template <wire::Described Body>
  void reply(const Body& body) {
    reply(json(body));
  }

 private:
  void event(const json& body, const std::vector<uint8_t>* data);
  void reply(const json& body);

  void packet(const char* kind, const void* bytes, size_t length);
  void* pipe_;
  std::string token_;
  wire::SharedHeader* header_ = nullptr;
  uint8_t* area_ = nullptr;
};

// The child's side of the request pipe, a line at a time.
class RequestReader {
 public:
  explicit RequestReader(void* pipe) : pipe_(pipe) {}
  // False when the pipe is closed.
  bool next(std::string& line);

 private:
  void* pipe_;
  std::string buffer_;
};

// Ends this process with `code`, said first in the shared area, since a
// Linux parent sees only the low byte of a wine process's exit code.
[[noreturn]] void end_process(uint32_t code);
// Where end_process says it.
void set_exit_record(wire::SharedHeader* header);
// The same for a module that calls ExitProcess: its code is said before
// wine's teardown, which under load does not always finish cleanly. Where
// ExitProcess does not begin as expected, nothing is changed.
void watch_exit_process();

}  // namespace bench
