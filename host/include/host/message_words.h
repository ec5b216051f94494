// What the module's process puts before every message it says: nothing,
// but in the child built to show that the bench decides nothing on words.
#pragma once

#include <string>

namespace host {

// "" here; the reworded child links its own.
const char* message_prefix();
// A message as the process says it; no words stay none.
inline std::string said(std::string text) { return text.empty() ? text : message_prefix() + std::move(text); }

}  // namespace host
