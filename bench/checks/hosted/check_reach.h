// What a lifecycle or random check reached, kept while the child's trace
// is on, for check --coverage: the trace lines a coverage counts, the
// flip points the check's probes found and the click areas installed.
#pragma once

#include <optional>
#include <vector>

#include "checks/hosted/gauge_variables.h"
#include "host/host.h"
#include "scenario/scenario.h"
#include "wire/replies.h"

namespace bench {

class SoundWatch;

// A call whose line a coverage counts: a click, a service, a variable
// read, a key event.
bool coverage_counts(const host::Call& c);

// On while the child traces; off, every call below costs a test of a flag.
void keep_check_reach(bool on);
// Each check starts afresh, its sounds heard through `sounds`.
void begin_check_reach(const SoundWatch* sounds);
// The calls since the last note, the icons' states now where the calls
// evaluated the gauge, the sounds since, and `step` when it sets a variable.
void reach(host::Host& h, const Step* step = nullptr);
// The calls until now are not counted: the bench's own probing, or a
// log the check has just cleared.
void reach_pass_over(const host::Host& h);
void reach_boundaries(const std::vector<StateBoundary>& found);
// What the check reached, or nothing when it noted none (or keeping is off).
std::optional<wire::CheckReach> take_check_reach();

}  // namespace bench
