// check --coverage: what the lifecycle and random checks say they reached,
// merged parent-side and written as a coverage file of its own kind.
#pragma once

#include <string>
#include <vector>

#include "coverage/reached.h"
#include "wire/replies.h"

namespace bench {

struct CheckCoverage {
  Reached reached;
  std::vector<std::string> checks;  // those that said what they reached
  bool whole = true;                // every check that drives the gauge said it
};

// Adds what one check's reply says: its trace lines read as a run's are,
// with the flip points and click areas it found.
void add_check_reach(const std::string& check, const wire::CheckReach& r, CheckCoverage& into);

// Writes `path` for `module`, "from" "check"; false with the words.
bool write_check_coverage(const std::string& module, const std::string& path, const CheckCoverage& c,
                          std::string& why);

}  // namespace bench
