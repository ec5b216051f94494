// Calls and places in words, as a fault or a hang says them.
#include "host/progress.h"

#include <cstring>

namespace host {

// Turns the stored record of what the host is doing into a phrase for messages. A routine value
// outside the known cases still gets text, by its number.
std::string label_text(CallLabel l) {
  std::string n = std::to_string(l.number);
  switch (l.routine) {
    case Routine::none: return "";
    case Routine::install: return "install_routine";
    case Routine::initialize: return "initialize_routine";
    case Routine::query: return "query_routine";
    case Routine::update: return "update_routine";
    case Routine::generate: return "generate_routine";
    case Routine::draw: return "draw_routine";
    case Routine::kill: return "kill_routine";
    case Routine::state: return "state routine of icon " + n;
    case Routine::handler: return "handler of mouse area " + n;
    case Routine::service: return "event_routine (service " + n + ")";
  }
  return "routine " + std::to_string(uint32_t(l.routine));
}

// A routine in progress takes precedence over the `where` text.
std::string where_text(const Progress& p) {
  if (p.call_routine) return "in the " + label_text({Routine(p.call_routine), p.call_number});
  // `strnlen` stops at the array's size, so text that fills it without a NUL is still read within
  // bounds.
  return std::string(p.where, strnlen(p.where, sizeof p.where));
}

}  // namespace host
