/*
 * Carries the child's side of the channel: requests come in as lines cut from a byte buffer, and
 * answers go out as records stamped with the token. An event's bytes follow it directly, through
 * the frame area or the pipe, and a reply is closed by its end record. A write that fails ends the
 * process at once, so callers get no error to handle.
 */
#define _CRT_RAND_S
#include "session/channel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace bench {

std::string new_session_token() {
  std::string token;
  for (int i = 0; i < 4; ++i) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) r = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ unsigned(i * 0x9e3779b9u);
    // Zero padding keeps each part at eight digits, so four parts make 32.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", r);
    token += part;
  }
  return token;
}

void ReplyWriter::record(const char* kind, const void* bytes, size_t length) {
  std::string head = "GBR " + token_ + " " + kind + " " + std::to_string(length) + "\n";
  auto write_all = [&](const void* p, size_t n) {
    auto* c = static_cast<const char*>(p);
    while (n) {
      // WriteFile may take fewer bytes than asked, so the rest is sent again from where it
      // stopped.
      DWORD done = 0;
      if (!WriteFile(static_cast<HANDLE>(pipe_), c, DWORD(n), &done, nullptr) || done == 0) return false;
      c += done;
      n -= done;
    }
    return true;
  };
  if (!write_all(head.data(), head.size()) || !write_all(bytes, length))
    TerminateProcess(GetCurrentProcess(), CHANNEL_BROKEN_EXIT);
}

void ReplyWriter::event(const json& body, const std::vector<uint8_t>* data) {
  // The replace handler puts a substitute for invalid UTF-8, where the default one would throw.
  std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
  record("event", text.data(), text.size());
  if (!data) return;
  if (area_ && data->size() <= FRAME_AREA_BYTES && WaitForSingleObject(area_free_, INFINITE) == WAIT_OBJECT_0) {
    // The copy comes before the record that announces it, so the reader finds the bytes complete.
    std::memcpy(area_, data->data(), data->size());
    std::string count = std::to_string(data->size());
    record("shared", count.data(), count.size());
  } else {
    record("data", data->data(), data->size());
  }
}

void ReplyWriter::reply(const json& body) {
  std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
  record("reply", text.data(), text.size());
  record("end", "", 0);
}

bool RequestReader::next(std::string& line) {
  for (;;) {
    size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    char chunk[4096];
    DWORD got = 0;
    // A last line without its newline is dropped when the pipe closes.
    if (!ReadFile(static_cast<HANDLE>(pipe_), chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
    buffer_.append(chunk, got);
  }
}

}  // namespace bench
