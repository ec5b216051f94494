// Words for what went wrong in a module: Windows exceptions by name, and
// the text of a Windows error without its placeholders.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// "access violation (0xc0000005)", "breakpoint (0x80000003)", ...; a code
// with no name reads "software exception 0xe0001234 (raised by code, not
// by the processor)".
std::string exception_name(uint32_t code);

// An exit code as words: an exception name for the codes Windows ends a
// crashed process with, otherwise "exit code N".
std::string exit_code_words(uint32_t code);

// Whether a text the module gave holds a control byte, which a host shows
// as garbage.
bool has_control_byte(const std::string& text);
// That text as a finding shows it, in quotes: well-formed UTF-8 as it is;
// control bytes (C0, DEL, C1), bytes that are no UTF-8, the backslash and
// the quote as \xNN.
std::string shown_text(const std::string& text);
// Any text for a terminal that a module or a file name could have made
// (causes, steps, names, paths): the same escapes bar the backslash and
// the quote, so that no ESC, CR or newline of theirs reaches the terminal.
// A text made with shown_text comes through unchanged.
std::string terminal_text(const std::string& text);

#ifdef _WIN32
// The system's message for an error number, trailing dots and line ends
// cut and any "%1" replaced by `subject`.
std::string windows_message(uint32_t error, const std::string& subject);
#endif

}  // namespace host
