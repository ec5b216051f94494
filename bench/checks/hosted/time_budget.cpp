// The routines past the time budget, as findings and as session faults.
#include "checks/hosted/time_budget.h"

namespace bench {

std::vector<std::pair<host::FaultKind, std::string>> slow_routines(const host::Host& h) {
  std::vector<std::pair<host::FaultKind, std::string>> out;
  if (!h.call_times().past_warning()) return out;
  // Fail is tested before warn, so a routine with both marks gives one entry, slow_routine, and
  // the order of the list is that of judged().
  for (const host::RoutineTime& t : h.call_times().judged())
    if (t.fail || t.warn)
      out.push_back({t.fail ? host::FaultKind::slow_routine : host::FaultKind::slow_routine_warning, host::time_words(t)});
  return out;
}

void judge_times(const host::Host& h, Findings& out, const std::string& tail) {
  // The tail follows failures only, and a warning keeps the bare words.
  for (auto& [kind, words] : slow_routines(h))
    if (kind == host::FaultKind::slow_routine)
      out.fail(FindingId::slow_routine, words + tail);
    else
      out.warn(FindingId::slow_routine, words);
}

}  // namespace bench
