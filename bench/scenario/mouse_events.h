// The mouse events by the words a scenario and the page give them, each
// the bit the host sends a click area's handler (record_numbers.h).
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct MouseEventName {
  const char* name;
  uint32_t bit;
};
// In the order help lists them; the first, "left", is a click's default.
extern const MouseEventName MOUSE_EVENT_NAMES[10];
// False when `name` names no event.
bool mouse_event_of(const std::string& name, uint32_t& bit);
// The event's word; null for a bit that is no single event.
const char* mouse_event_name(uint32_t bit);
// "left, right, ..." for help and errors.
std::string mouse_event_words();

}  // namespace bench
