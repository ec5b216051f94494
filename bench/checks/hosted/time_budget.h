// Each routine past the host's time budget (host/call_times.h), as the
// findings of a check and as the faults a session reports.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "checks/check.h"
#include "host/fault_kind.h"
#include "host/host.h"

namespace bench {

// The routines past a budget so far: slow_routine past the failure
// budget, slow_routine_warning past the warning budget, with their words.
std::vector<std::pair<host::FaultKind, std::string>> slow_routines(const host::Host& h);
// The same as findings of kind slow-routine: a failure, `tail` after its
// words, or a warning.
void judge_times(const host::Host& h, Findings& out, const std::string& tail = "");

}  // namespace bench
