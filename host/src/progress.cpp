// Calls and places in words, as a fault or a hang says them.
#include "host/progress.h"

#include <cstring>

#include "modfile/header_routines.h"

namespace host {

// Puts a call or a place into words for faults and logs. The header's routines take their names
// from modfile's table, while an icon's, a mouse area's or a service call's words carry its
// number; a value outside the enum falls past the switch and is given as a number. where_text
// builds on label_text.
std::string label_text(CallLabel l) {
  std::string n = std::to_string(l.number);
  switch (l.routine) {
    case Routine::none: return "";
    case Routine::install: return modfile::header_routine_name(modfile::HeaderRoutineKind::install);
    case Routine::initialize: return modfile::header_routine_name(modfile::HeaderRoutineKind::initialize);
    case Routine::query: return modfile::header_routine_name(modfile::HeaderRoutineKind::query);
    case Routine::update: return modfile::header_routine_name(modfile::HeaderRoutineKind::update);
    case Routine::generate: return modfile::header_routine_name(modfile::HeaderRoutineKind::generate);
    case Routine::draw: return modfile::header_routine_name(modfile::HeaderRoutineKind::draw);
    case Routine::kill: return modfile::header_routine_name(modfile::HeaderRoutineKind::kill);
    case Routine::state: return "state routine of icon " + n;
    case Routine::handler: return "handler of mouse area " + n;
    case Routine::service: return "event_routine (service " + n + ")";
  }
  return "routine " + std::to_string(uint32_t(l.routine));
}

// A routine under way takes precedence over the where text. strnlen keeps the read inside the
// array when where fills it without a NUL.
std::string where_text(const Progress& p) {
  if (p.call_routine) return "in the " + label_text({Routine(p.call_routine), p.call_number});
  return std::string(p.where, strnlen(p.where, sizeof p.where));
}

}  // namespace host
