#pragma once

#include "host.h"

namespace bench {

int render_command(int argc, char** argv);
int sheet_command(int argc, char** argv);

// Prints the faults the host saw; true when there were none.
bool report_faults(const char* module, const host::Host& h);

}  // namespace bench
