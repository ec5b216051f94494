// A stand-in for the bench's child that answers "ready", then breaks its
// next answer as its mode says: the ROGUE_CHILD variable, or else the name
// of the module file it is given ("wrong-type.gau"), since a sandbox
// passes no variable through:
//   half-record    the head line of a record is sent, its body never, and
//                  the process ends
//   frame-overrun  a frame event whose bytes, it says, run past the end of
//                  the frame area
//   wrong-type     a check reply whose verdict is a number
//   missing-member a state reply with an element that lacks its fields
//   huge-length    a record that claims a terabyte
//   huge-frame     a frame of 8192 x 8192 pixels
//   no-nul         the words of where it is and why it ends, in the shared
//                  area, filled to their ends with no NUL, then it ends
//   foreign-frame  a frame for an expect frame step the scenario does not
//                  have, naming a file of its own choosing
//   deaf           reads no more of the channel after the request's first
//                  line, and waits for ever
//   many-events    frames of one pixel, one more than a reply may carry
#include <windows.h>

#include <cstddef>

#include "host/progress.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  // The token is the channel's first line.
  std::string token;
  char c;
  DWORD got;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') token += c;
  std::string mode = std::getenv("ROGUE_CHILD") ? std::getenv("ROGUE_CHILD") : "";
  if (mode.empty() && argc > 1) {
    std::string module = argv[argc - 1];
    size_t from = module.find_last_of("/\\") + 1, dot = module.rfind('.');
    mode = module.substr(from, dot == std::string::npos || dot < from ? std::string::npos : dot - from);
  }
  auto send = [&](const std::string& s) {
    DWORD done;
    WriteFile(out, s.data(), DWORD(s.size()), &done, nullptr);
  };
  auto record = [&](const std::string& kind, const std::string& body) {
    send("GBR " + token + " " + kind + " " + std::to_string(body.size()) + "\n" + body);
  };
  record("reply", "{\"ready\":true}");
  record("end", "");
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
  }
  if (mode == "frame-overrun") {
    record("event", "{\"width\":4096,\"height\":4096,\"format\":\"rgba\"}");
    record("shared", std::to_string(4096ull * 4097 * 4));
    Sleep(INFINITE);
  }
  if (mode == "wrong-type" || mode == "missing-member" || mode == "unknown-id" || mode == "bare-cause") {
    record("reply", mode == "wrong-type"   ? "{\"check\":\"lifecycle\",\"verdict\":5,\"causes\":[]}"
                    : mode == "unknown-id" ? "{\"verdict\":\"fail\",\"causes\":[{\"id\":\"GB999\",\"text\":\"x\"}]}"
                    : mode == "bare-cause" ? "{\"verdict\":\"fail\",\"causes\":[\"x\"]}"
                                           : "{\"name\":\"x\",\"elements\":[{\"image\":1}]}");
    record("end", "");
    Sleep(INFINITE);
  }
  if (mode == "foreign-frame") {
    record("event", "{\"width\":1,\"height\":1,\"format\":\"rgba\",\"line\":1,\"expect_frame\":\"/etc/passwd\"}");
    record("data", std::string("\xff\x00\x00\xff", 4));
    Sleep(INFINITE);
  }
  if (mode == "deaf") Sleep(INFINITE);
  if (mode == "many-events") {
    for (int i = 0; i <= 65536; ++i) {
      record("event", "{\"width\":1,\"height\":1,\"format\":\"rgba\"}");
      record("data", std::string("\xff\x00\x00\xff", 4));
    }
    Sleep(INFINITE);
  }
  if (mode == "huge-length") {
    send("GBR " + token + " reply 1099511627776\n{");
    Sleep(INFINITE);
  }
  if (mode == "huge-frame") {
    record("event", "{\"width\":8192,\"height\":8192,\"format\":\"rgba\"}");
    Sleep(INFINITE);
  }
  if (mode == "no-nul") {
    // The shared area is the file after --shared; its first page holds
    // the progress record, which this fills past every field's end.
    for (int i = 1; i + 1 < argc; ++i)
      if (!std::strcmp(argv[i], "--shared")) {
        HANDLE f = CreateFileA(argv[i + 1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE m = f != INVALID_HANDLE_VALUE ? CreateFileMappingA(f, nullptr, PAGE_READWRITE, 0, 4096, nullptr) : nullptr;
        char* page = m ? static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 4096)) : nullptr;
        constexpr size_t words = offsetof(host::Progress, where);
        if (page) std::memset(page + words, 'A', sizeof(host::Progress) - words);
      }
    ExitProcess(9);
  }
  send("GBR " + token + " reply 100\n{\"fau");
  ExitProcess(7);
}
