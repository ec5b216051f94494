// The session's coverage, in the words of gaugebench coverage.
#include "view/module_coverage.h"

#include "coverage/parts.h"
#include "coverage/tally.h"

namespace bench::view {

using nlohmann::json;

// The module's parts are read anew on each call and tallied against what the session reached; a
// module that cannot be read gives an answer with only "error".
json coverage_answer(const std::string& module, const bench::Reached& reached) {
  bench::ModuleParts parts;
  std::string why;
  if (!bench::read_parts(module, parts, why)) return {{"error", "'" + module + "': " + why}};
  bench::Tally t = bench::tally(parts, reached);
  json kinds = json::array();
  // Rounded down, so 199 of 200 is 99, not 100; a kind with nothing to reach counts as 100.
  auto percent = [](size_t r, size_t n) { return n ? r * 100 / n : 100; };
  for (const bench::KindCount& k : t.kinds)
    kinds.push_back({{"name", k.name}, {"reached", k.reached}, {"total", k.total}, {"percent", percent(k.reached, k.total)}});
  return {{"summary", parts.name + ": " + bench::summary_words(t)},
          {"kinds", kinds},
          {"percent", percent(t.reached(), t.total())},
          {"gaps", t.gaps},
          {"keys", t.keys}};
}

}  // namespace bench::view
