// The child's side: one module in this process, served over the pipes the
// page's server handed down. A crash anywhere becomes a last answer that
// names it, and the process ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "driver.h"
#include "local_driver.h"

namespace bench::view {
namespace {

using nlohmann::json;

// This and token are set in view_host_main before the crash filter goes in, because on_crash
// answers through send.
HANDLE replies = nullptr;
std::string token;
std::string doing;  // the request in hand, for a crash's words

// Writes a header line of token, JSON length and binary length, then the JSON, then the raw bytes,
// so the reader knows how much to take. With token T, {"ok":true} and no binary give "T 11 0" and
// a newline before the 11 bytes.
void send(const json& j, const void* binary = nullptr, size_t size = 0) {
  // Text from a module may not be valid UTF-8; dump would throw on it by default, and here puts
  // replacement characters instead.
  std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
  std::string head = token + " " + std::to_string(text.size()) + " " + std::to_string(size) + "\n";
  std::string all = head + text;
  DWORD wrote = 0;
  WriteFile(replies, all.data(), DWORD(all.size()), &wrote, nullptr);
  if (size) WriteFile(replies, binary, DWORD(size), &wrote, nullptr);
}

// Gives an offset from the module's load base, which stays the same wherever the module is loaded.
// The lookup leaves the module's reference count alone, so there is nothing to free.
std::string where(const void* address) {
  HMODULE m = nullptr;
  if (!address) return "outside any module";
  char name[MAX_PATH] = "";
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &m) ||
      !GetModuleFileNameA(m, name, sizeof name))
    return "outside any module";
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  char s[MAX_PATH + 64];
  std::snprintf(s, sizeof s, "at offset 0x%lx of %s", (unsigned long)(uintptr_t(address) - uintptr_t(m)), base);
  return s;
}

LONG WINAPI on_crash(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  char what[160];
  // For an access violation the first parameter is the kind of access and the second the address
  // touched.
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2) {
    const char* how = r->ExceptionInformation[0] == 0 ? "reading" : r->ExceptionInformation[0] == 8 ? "executing" : "writing";
    std::snprintf(what, sizeof what, "access violation %s 0x%08lx", how, (unsigned long)r->ExceptionInformation[1]);
  } else if (r->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    std::snprintf(what, sizeof what, "stack overflow");
  } else if (r->ExceptionCode == EXCEPTION_INT_DIVIDE_BY_ZERO) {
    std::snprintf(what, sizeof what, "integer division by zero");
  } else {
    std::snprintf(what, sizeof what, "exception 0x%08lx", (unsigned long)r->ExceptionCode);
  }
  std::string text = "the module crashed: " + std::string(what) + " " + where(r->ExceptionAddress);
  // A call to a wild address: the return address on the stack tells who called.
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2 && r->ExceptionInformation[0] == 8) {
    // The call had already pushed its return address when the jump failed, so it is the word at
    // the top of the stack.
    auto* stack = reinterpret_cast<void* const*>(uintptr_t(e->ContextRecord->Esp));
    if (!IsBadReadPtr(stack, sizeof *stack) && *stack) text += ", called from " + where(*stack).substr(3);
  }
  send({{"crash", text + ", during '" + doing + "'"}});
  // Ends the process without running destructors or DLL detach code in the crashed state; the
  // exception code becomes the exit code.
  TerminateProcess(GetCurrentProcess(), r->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Reads up to a newline, which it drops. Bytes past 4096 are discarded but still consumed, so
// after a 5000-byte line the next request starts in its right place. False when the pipe closes or
// fails, even with part of a line read.
bool read_line(HANDLE in, std::string& line) {
  line.clear();
  char c;
  DWORD got = 0;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return true;
    if (line.size() < 4096) line += c;
  }
  return false;
}

}  // namespace

int view_host_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "gaugebench __view-host: for gaugebench view's own use\n");
    return 2;
  }
  HANDLE requests = reinterpret_cast<HANDLE>(uintptr_t(std::strtoull(argv[0], nullptr, 10)));
  replies = reinterpret_cast<HANDLE>(uintptr_t(std::strtoull(argv[1], nullptr, 10)));
  token = argv[2];
  // Without this a system error box could hold the process open, waiting for a click.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(on_crash);
  LocalDriver driver;
  Pixels last;  // the frame last sent; an unchanged one is not sent again
  for (std::string line; read_line(requests, line);) {
    size_t space = line.find(' ');
    // Splits at the first space, so later spaces stay in rest; a line with no space is all verb.
    std::string verb = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    doing = verb == "show" ? "frame" : rest;
    if (verb == "open") {
      std::string error;
      bool ok = driver.open(rest, error);
      send({{"ok", ok}, {"error", error}});
    } else if (verb == "apply") {
      send(driver.apply(rest));
    } else if (verb == "show") {
      Pixels p;
      bool drawn = driver.frame(p);
      // Compared with the last frame sent, not the last drawn. When same is true no pixels follow,
      // and the reader keeps those it has.
      bool same = drawn && p.width == last.width && p.height == last.height && p.rgba == last.rgba;
      json reply = {{"drawn", drawn}, {"same", same}, {"width", p.width}, {"height", p.height}};
      reply["events"] = driver.events();
      reply["state"] = driver.state();
      send(reply, p.rgba.data(), drawn && !same ? p.rgba.size() : 0);
      // After send, which still reads p's pixels.
      if (drawn && !same) last = std::move(p);
    } else {
      send({{"ok", false}, {"error", "unknown request '" + verb + "'"}});
    }
  }
  return 0;
}

}  // namespace bench::view
