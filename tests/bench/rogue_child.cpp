// A stand-in for the bench's child that answers "ready", then breaks its
// next answer as ROGUE_CHILD says:
//   half-record    the head line of a record is sent, its body never, and
//                  the process ends
//   frame-overrun  a frame event whose bytes, it says, run past the end of
//                  the frame area
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  // The token is the channel's first line.
  std::string token;
  char c;
  DWORD got;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') token += c;
  const char* mode = std::getenv("ROGUE_CHILD");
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
  if (mode && !std::strcmp(mode, "frame-overrun")) {
    record("event", "{\"width\":4096,\"height\":4097,\"format\":\"rgba\"}");
    record("shared", std::to_string(4096ull * 4097 * 4));
    Sleep(INFINITE);
  }
  send("GBR " + token + " reply 100\n{\"fau");
  ExitProcess(7);
}
