// The picture of a coverage: the gauge's background with its click areas
// outlined, green where every event of the area was clicked and red where
// not, and every image of every icon, those never shown dimmed and
// labelled.
#pragma once

#include <string>

#include "coverage/parts.h"
#include "coverage/reached.h"
#include "host/frame.h"

namespace bench {

// False with the reason when the module's bitmaps cannot be read or the
// label font is missing.
bool draw_coverage_sheet(const std::string& module, const ModuleParts& parts, const Reached& r, host::Frame& out,
                         std::string& why);

}  // namespace bench
