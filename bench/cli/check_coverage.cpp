// What the checks reached, from their replies, as a coverage file.
#include "cli/check_coverage.h"

#include "coverage/coverage_file.h"
#include "coverage/parts.h"
#include "modfile/file_io.h"

namespace bench {

// Turns the trace, boundaries and areas of one check's reply into reached parts and merges them
// into a CheckCoverage that gathers several checks; write_check_coverage then writes the sum as
// JSON with the module's name and SHA-256.
void add_check_reach(const std::string& check, const wire::CheckReach& r, CheckCoverage& into) {
  Probed probed;
  for (const wire::Boundary& b : r.boundaries) probed.boundaries.push_back({uint32_t(b.variable), b.below.number, b.above.number});
  for (const wire::Area& a : r.areas)
    probed.areas.push_back({int(a.index), uint32_t(a.event_mask), int(a.x), int(a.y), int(a.width), int(a.height)});
  merge(into.reached, reached_from_trace(r.trace, probed));
  into.checks.push_back(check);
}

bool write_check_coverage(const std::string& module, const std::string& path, const CheckCoverage& c,
                          std::string& why) {
  ModuleParts parts;
  if (!read_parts(module, parts, why)) {
    // read_parts has left its cause in `why`, and the module's path is put before it.
    why = "'" + module + "': " + why;
    return false;
  }
  CoverageFile out;
  out.module = parts.name;
  out.sha256 = parts.sha256;
  out.from = "check";
  out.runs = c.checks;
  out.reached = c.reached;
  return modfile::write_file(path, coverage_json(out), why);
}

}  // namespace bench
