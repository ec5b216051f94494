// The table of mouse events by name.
#include "scenario/mouse_events.h"

#include "record_numbers.h"

namespace bench {

// format_step reads entry 0 as the event a click line may leave out, so the order matters beyond
// the help text.
const MouseEventName MOUSE_EVENT_NAMES[10] = {
    {"left", MOUSE_LEFT_PRESS},          {"right", MOUSE_RIGHT_PRESS},         {"middle", MOUSE_MIDDLE_PRESS},
    {"left-double", MOUSE_LEFT_DOUBLE},  {"right-double", MOUSE_RIGHT_DOUBLE}, {"left-release", MOUSE_LEFT_RELEASE},
    {"right-release", MOUSE_RIGHT_RELEASE}, {"move", MOUSE_MOVE},          {"wheel-up", MOUSE_WHEEL_UP},
    {"wheel-down", MOUSE_WHEEL_DOWN},
};

// `bit` keeps its old value when nothing matches.
bool mouse_event_of(const std::string& name, uint32_t& bit) {
  for (const MouseEventName& e : MOUSE_EVENT_NAMES)
    if (name == e.name) {
      bit = e.bit;
      return true;
    }
  return false;
}

// The whole value is compared, not tested as a mask, so two events combined match neither one.
const char* mouse_event_name(uint32_t bit) {
  for (const MouseEventName& e : MOUSE_EVENT_NAMES)
    if (bit == e.bit) return e.name;
  return nullptr;
}

std::string mouse_event_words() {
  std::string out;
  for (const MouseEventName& e : MOUSE_EVENT_NAMES) out += (out.empty() ? "" : ", ") + std::string(e.name);
  return out;
}

}  // namespace bench
