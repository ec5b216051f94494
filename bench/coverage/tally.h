// A module's parts against what its runs reached: the count of each kind,
// the gaps in words, the summary line and the JSON of the merged result.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "coverage/coverage_file.h"
#include "coverage/parts.h"

namespace bench {

struct KindCount {
  const char* name;  // "states", "areas", "crossings", "services", "sounds", "variables"
  size_t reached = 0, total = 0;
};

struct Tally {
  std::vector<KindCount> kinds;  // each kind, in that order, 0 of 0 where the gauge has none
  std::vector<std::string> gaps;  // "area 2 (right) never clicked"
  std::vector<std::string> keys;  // "65910 (parameter 0)": sent, which no file names beforehand
  size_t reached() const;
  size_t total() const;
  // Below `percent` in all; a gauge with nothing to reach is at 100.
  bool under(double percent) const;
};

// A state whose image the module does not carry counts for nothing: the
// host draws none. The click areas are the header's (version 800) or
// those the runs found installed.
Tally tally(const ModuleParts& parts, const Reached& r);

// The click areas a coverage counts.
std::vector<AreaPart> counted_areas(const ModuleParts& parts, const Reached& r);

// "states 100 % (4 of 4), areas 50 % (1 of 2); in all 83 % (5 of 6)":
// whole percents, rounded down, so that 100 means all.
std::string summary_words(const Tally& t);

// The merged result: the merged coverage, each kind's count, the gaps.
std::string tally_json(const CoverageFile& merged, const Tally& t);

// A number as short as it can be said and still be told from its neighbour.
std::string short_number(double below, double above);

}  // namespace bench
