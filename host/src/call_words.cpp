// The log's calls in words: services and mouse events by the framework's
// names, and the frequent calls' numbers put into words as they are read.
#include "call_words.h"

#include <cstdio>

#include "host/host.h"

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
  // A number outside the four named ones still gets words, so any value service() sends can be
  // logged: 10 reads "SERVICE_RESET (10)", 7 reads "service 7".
  return name ? std::string(name) + " (" + std::to_string(number) + ")" : "service " + std::to_string(number);
}

// Several flags in one event are joined with "+" in the table's order, such as "left press+move".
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
      // Each named flag is cleared once written, so what remains after the loop is only bits the
      // table has no name for.
      event &= ~n.flag;
    }
  // Unnamed bits are shown together as one hex number rather than dropped.
  if (event) out += (out.empty() ? "" : "+") + modfile::hex(event);
  return out.empty() ? "no event" : out;
}

// Turns the numbers say_call() stored into text on each read; a new About kind needs a case here
// or it reads as empty.
std::string call_words(const Call& c) {
  switch (c.about) {
    case Call::About::nothing: return "";
    case Call::About::text: return c.words;
    case Call::About::root_element: return c.name + " of the root element";
    case Call::About::state_routine: {
      char said[32];
      // %g keeps six significant digits, so 2.0 reads "2" and 0.1234567 reads "0.123457"; even the
      // longest double fits the buffer.
      std::snprintf(said, sizeof said, "%g", c.value);
      return "state routine of icon " + std::to_string(c.number) + " \u2192 " + said;
    }
    case Call::About::refresh: return "variable_refresh of " + std::to_string(c.number);
    // The name is borrowed through a pointer, not copied into the call; a null one gives empty
    // quotes.
    case Call::About::refresh_named: return "variable_refresh of \"" + (c.named ? *c.named : std::string()) + "\"";
    case Call::About::service: return "event_routine, " + service_words(c.number);
  }
  return "";
}

}  // namespace host
