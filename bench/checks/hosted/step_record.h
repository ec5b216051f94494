// The steps a driving check takes, kept as scenario lines where the parent
// can read them even after the module took the child down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/fault_kind.h"
#include "wire/protocol.h"
#include "scenario/scenario.h"

namespace bench {

// The record's own marks, which the parent reads back, are the wire's
// (wire/protocol.h): STEPS_OVERFLOWED, STEPS_UNFIT, STEPS_PROBE_BEGIN/END.

// Where the lines go: `area` of `size` bytes, with their length in `used`
// (STEPS_OVERFLOWED once they no longer fit). Without an area
// (a check run by hand) nothing is kept.
void set_step_record_area(char* area, size_t size, volatile uint32_t* used);
// Forgets the last check's steps and its failure, and keeps the steps
// until the check ends: the gauge driven for anything else (a scenario,
// the page, a probe for coverage) writes no line nobody reads.
void begin_step_record();
void end_step_record();
// One step the check takes, making exactly the host calls `step` makes in
// a scenario; recorded before its calls, so that a step the child dies in
// is kept. Updates in a row are kept as one `update N`.
void record_step(const Step& step);
// The calls between these two probe the gauge for the check's own
// knowledge (its state routines, say): recorded too, and marked so.
void record_probing(bool begins);
// The check took a step no scenario line makes (the words say which): no
// scenario of this run can repeat it.
void record_unfit(const std::string& why);
// The host fault that ended the check's run, as the host words it, and
// its kind.
void record_failure(const std::string& fault, host::FaultKind kind);
const std::string& recorded_failure();
host::FaultKind recorded_failure_kind();

}  // namespace bench
