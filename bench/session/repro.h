// A failing driving check's steps made into a short scenario that fails
// the same way: the steps the child recorded, checked, replayed and
// shrunk in that child, the module loaded afresh for every try.
#pragma once

#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "session/client.h"

namespace bench {

// The failure a replay must meet again, in the host's words: a host
// fault, or what took the module's process down (without the step it
// was at, which changes as steps go).
struct ReproTarget {
  std::string fault;
  std::string crash;
};
// The target a check's reply names; false when it has none a replay can
// meet (it passed, hung, or the bench itself failed), with why in `why_not`
// when it failed all the same.
bool repro_target(const Reply<wire::CheckReply>& check_reply, ReproTarget& out, std::string& why_not);

// Steps past this many are not shrunk: each try would replay them all.
constexpr size_t MOST_REPRO_STEPS = 200000;
// Tries of a shrink, unless --shrink-runs says otherwise.
constexpr long long DEFAULT_SHRINK_RUNS = 1000;

struct Repro {
  bool made = false;
  std::string why_not;     // when not made, in words
  std::vector<Step> steps;
  size_t recorded = 0;     // steps the check took
  long long runs = 0;      // replays, the first check of the recorded steps included
  double seconds = 0;
  bool bounded = false;    // the shrink stopped at most_runs
};

// `record` is the child's step lines (ChildClient::step_record).
Repro make_repro(ChildClient& child, const std::string& record, const ReproTarget& target, long long most_runs);

// The scenario file: a comment that says what it reproduces and how to
// run it, then one step a line.
std::string repro_text(const Repro& r, const std::string& module, const std::string& path, const std::string& failure,
                       const std::string& how_found);

}  // namespace bench
