// A failing scenario made as small as it goes while it still fails the
// same way: fewer steps first, then simpler values, as a property-based
// test tool shrinks its counterexample.
#pragma once

#include <functional>
#include <vector>

#include "scenario/scenario.h"

namespace bench {

struct ShrinkResult {
  std::vector<Step> steps;  // the smallest that still failed
  long long runs = 0;       // tries made of the predicate
  bool bounded = false;     // stopped by the bound, not at a minimum
};

// `fails` runs a candidate and says whether it fails the same way; it is
// asked at most `most_runs` times, and never twice for the same steps.
// Steps are dropped in chunks, then one at a time (delta debugging);
// then each value is made simpler: update counts toward 1, numbers and
// click positions toward 0, integers by bisection, others to fewer
// digits, and updates that come to stand side by side joined. It repeats
// until no step can go and no value is simpler.
ShrinkResult shrink_steps(std::vector<Step> steps, const std::function<bool(const std::vector<Step>&)>& fails,
                          long long most_runs);

}  // namespace bench
