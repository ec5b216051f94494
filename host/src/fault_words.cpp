// Exceptions and exit codes in words, and Windows errors as the system says them.
#include "host/fault_words.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include "host/wide_path.h"
#endif

namespace host {
namespace {

// Turns numeric codes and raw strings into text fit for a message. exception_name searches one
// table and falls back to a generic wording; exit_code_words passes it the codes that look like
// exceptions and prints the rest in decimal. Separately, windows_message asks the system for its
// text, and the last two functions detect and escape awkward bytes.
struct Named {
  uint32_t code;
  const char* name;
};

constexpr Named NAMES[] = {
    {0xc0000005, "access violation"},
    {0x80000003, "breakpoint (int3)"},
    {0x80000004, "single step (the trap flag)"},
    {0xc000001d, "illegal instruction"},
    {0xc0000096, "privileged instruction"},
    {0xc00000fd, "stack overflow"},
    {0xc0000094, "integer divide by zero"},
    {0xc0000095, "integer overflow"},
    {0xc000008c, "array bounds exceeded"},
    {0xc000008d, "floating-point denormal operand"},
    {0xc000008e, "floating-point divide by zero"},
    {0xc000008f, "floating-point inexact result"},
    {0xc0000090, "floating-point invalid operation"},
    {0xc0000091, "floating-point overflow"},
    {0xc0000092, "floating-point stack check"},
    {0xc0000093, "floating-point underflow"},
    {0x80000001, "guard page violation"},
    {0x80000002, "datatype misalignment"},
    {0xc0000006, "in-page error"},
    {0xc0000025, "noncontinuable exception"},
    {0xc0000026, "invalid exception disposition"},
    {0xc0000409, "stack buffer overrun (fast fail)"},
    {0xc0000417, "invalid C runtime parameter"},
    {0xc0000135, "a DLL it needs was not found"},
    {0xc0000142, "a DLL failed to initialise"},
    {0xc000013a, "ended by Ctrl+C"},
    {0xe06d7363, "C++ exception (Microsoft C++ runtime)"},
    {0x20474343, "C++ exception (GCC runtime)"},
    {0x40010005, "Ctrl+C"},
    {0x40010006, "debug output"},
};

}  // namespace

std::string exception_name(uint32_t code) {
  char s[112];
  for (const Named& n : NAMES)
    if (n.code == code) {
      std::snprintf(s, sizeof s, "%s (0x%08x)", n.name, code);
      return s;
    }
  std::snprintf(s, sizeof s, "software exception 0x%08x (raised by code, not by the processor)", code);
  return s;
}

std::string exit_code_words(uint32_t code) {
  // A process ended by an unhandled exception exits with that exception's code, so 0xc0000005
  // reads as an access violation while 3 stays "exit code 3". The two 0x8000000x codes lie below
  // the range and are listed singly.
  if (code >= 0xc0000000u || code == 0x80000003u || code == 0x80000004u) return exception_name(code);
  return "exit code " + std::to_string(code);
}

#ifdef _WIN32
std::string windows_message(uint32_t error, const std::string& subject) {
  wchar_t text[512] = {};
  // No insert arguments are passed, so FORMAT_MESSAGE_IGNORE_INSERTS is needed; it leaves %1 in
  // the text, where the subject goes afterwards.
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                 sizeof text / sizeof *text, nullptr);
  std::string s = narrow(text);
  for (size_t at; (at = s.find("%1")) != std::string::npos;) s.replace(at, 2, subject);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s.empty() ? "Windows error " + std::to_string(error) : s + " (Windows error " + std::to_string(error) + ")";
}
#endif

// The cast matters where char is signed: without it, bytes from 0x80 up would be negative and
// count as control bytes.
bool has_control_byte(const std::string& text) {
  for (char c : text)
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7f) return true;
  return false;
}

std::string shown_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    uint8_t b = uint8_t(c);
    // The backslash is escaped too, so an escape in the output cannot be confused with the same
    // characters in the input. A newline becomes \x0a; bytes from 0x80 up pass unchanged.
    if (b >= 0x20 && b != 0x7f && b != '\\' && b != '"') {
      out += c;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", b);
      out += esc;
    }
  }
  return out;
}

}  // namespace host
