// The records between the bench and the child process that hosts a
// module (see session/client.h). Shared by both sides.
//
// Child to parent, on an inherited pipe that nothing else in the child
// writes to: records, each a header line and a body,
//   "GBR " TOKEN " " KIND " " LENGTH "\n"  then LENGTH bytes
// KIND is "event" (JSON), "data" (bytes belonging to the event before
// it), "shared" (the same, but the bytes are in the frame area and the
// body is their count in decimal), "reply" (the JSON answer to the
// request) or "end" (LENGTH 0, after the reply). TOKEN is random per
// child and given to it on its command line, so a record that lacks it
// was not written by the bench.
//
// The frame area is memory the parent shares with the child: a pipe moves
// a large frame at a fraction of the speed. The child waits for the area's
// event before it writes the next frame there; the parent sets it once it
// has copied the last one out.
//
// Parent to child, on a second pipe: one request a line (see
// session/client.h); a batch of steps is its header line then its lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bench {

using json = nlohmann::json;

// The child's exit code when its end of a pipe fails under it: the module
// closed or overwrote the channel's handles (or the parent is gone).
constexpr unsigned long CHANNEL_BROKEN_EXIT = 0x0c4a77e1;

// Frames up to this size go through the frame area, larger ones the pipe.
constexpr size_t FRAME_AREA_BYTES = size_t(16) << 20;

// 32 hexadecimal digits from the system's random source.
std::string new_session_token();

// The child's side of the reply pipe.
class ReplyWriter {
 public:
  ReplyWriter(void* pipe, std::string token) : pipe_(pipe), token_(std::move(token)) {}
  // The frame area's view and its event; without them every frame goes
  // through the pipe.
  void share_frames(void* area, void* free_event) {
    area_ = area;
    area_free_ = free_event;
  }
  void event(const json& body, const std::vector<uint8_t>* data = nullptr);
  // The answer, then the end record.
  void reply(const json& body);

 private:
  void record(const char* kind, const void* bytes, size_t length);
  void* pipe_;
  std::string token_;
  void* area_ = nullptr;
  void* area_free_ = nullptr;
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

}  // namespace bench
