// The framework's names for services and mouse events, as the log says them.
#include "call_words.h"

#include "modfile/words.h"
#include "record_numbers.h"
#include "services.h"

namespace host {

std::string service_words(uint32_t number) {
  const char* name = number == SERVICE_SETUP      ? "SERVICE_SETUP"
                     : number == SERVICE_EVALUATE ? "SERVICE_EVALUATE"
                     : number == SERVICE_RESET    ? "SERVICE_RESET"
                     : number == SERVICE_RELEASE  ? "SERVICE_RELEASE"
                                                  : nullptr;
  return name ? std::string(name) + " (" + std::to_string(number) + ")" : "service " + std::to_string(number);
}

std::string mouse_event_words(uint32_t event) {
  static const struct {
    uint32_t flag;
    const char* words;
  } names[] = {{MOUSE_LEFT_PRESS, "left press"},      {MOUSE_RIGHT_PRESS, "right press"},
               {MOUSE_MIDDLE_PRESS, "middle press"},  {MOUSE_LEFT_DOUBLE, "left double"},
               {MOUSE_RIGHT_DOUBLE, "right double"},  {MOUSE_LEFT_RELEASE, "left release"},
               {MOUSE_RIGHT_RELEASE, "right release"}, {MOUSE_MOVE, "move"},
               {MOUSE_WHEEL_UP, "wheel up"},          {MOUSE_WHEEL_DOWN, "wheel down"}};
  std::string out;
  for (const auto& n : names)
    if (event & n.flag) {
      out += (out.empty() ? "" : "+") + std::string(n.words);
      event &= ~n.flag;
    }
  if (event) out += (out.empty() ? "" : "+") + modfile::hex(event);
  return out.empty() ? "no event" : out;
}

}  // namespace host
