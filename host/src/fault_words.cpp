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

namespace {

// The length of the well-formed UTF-8 character at `p` (no overlong
// form, no surrogate, nothing past U+10FFFF), or 0.
size_t utf8_length(const uint8_t* p, size_t left) {
  auto tail = [&](size_t i, uint8_t lo = 0x80, uint8_t hi = 0xbf) { return i < left && p[i] >= lo && p[i] <= hi; };
  uint8_t b = p[0];
  if (b < 0x80) return 1;
  if (b >= 0xc2 && b <= 0xdf) return tail(1) ? 2 : 0;
  if (b >= 0xe0 && b <= 0xef)
    return tail(1, b == 0xe0 ? 0xa0 : 0x80, b == 0xed ? 0x9f : 0xbf) && tail(2) ? 3 : 0;
  if (b >= 0xf0 && b <= 0xf4)
    return tail(1, b == 0xf0 ? 0x90 : 0x80, b == 0xf4 ? 0x8f : 0xbf) && tail(2) && tail(3) ? 4 : 0;
  return 0;
}

// Text with every byte that could steer a terminal as \xNN: C0 controls,
// DEL, C1 controls (U+0080 to U+009F, which some terminals obey like ESC
// sequences) and bytes that are no well-formed UTF-8. `quoted` also
// escapes the backslash and the quote, for a text shown in quotes.
std::string escaped(const std::string& text, bool quoted) {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0, n = text.size(); i < n;) {
    size_t len = utf8_length(p + i, n - i);
    bool c1 = len == 2 && p[i] == 0xc2 && p[i + 1] < 0xa0;
    bool plain = len > 1 ? !c1 : len == 1 && p[i] >= 0x20 && p[i] != 0x7f && !(quoted && (p[i] == '\\' || p[i] == '"'));
    if (plain) {
      out.append(text, i, len);
      i += len;
      continue;
    }
    // A C1 control is shown as both its bytes, anything else a byte at a time.
    for (size_t k = 0; k < (c1 ? 2 : 1); ++k) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", p[i++]);
      out += esc;
    }
  }
  return out;
}

}  // namespace

std::string shown_text(const std::string& text) { return escaped(text, true); }

std::string terminal_text(const std::string& text) { return escaped(text, false); }

}  // namespace host
