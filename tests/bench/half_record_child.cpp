// A stand-in for the bench's child that answers "ready", then dies
// halfway through its next record: its head line is sent, its body never.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  HANDLE in = nullptr, out = nullptr;
  std::string token;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--in")) in = reinterpret_cast<HANDLE>(std::strtoul(argv[i + 1], nullptr, 10));
    if (!std::strcmp(argv[i], "--out")) out = reinterpret_cast<HANDLE>(std::strtoul(argv[i + 1], nullptr, 10));
    if (!std::strcmp(argv[i], "--token")) token = argv[i + 1];
  }
  auto send = [&](const std::string& s) {
    DWORD done;
    WriteFile(out, s.data(), DWORD(s.size()), &done, nullptr);
  };
  send("GBR " + token + " reply 14\n{\"ready\":true}GBR " + token + " end 0\n");
  char c;
  DWORD got;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
  }
  send("GBR " + token + " reply 100\n{\"fau");
  ExitProcess(7);
}
