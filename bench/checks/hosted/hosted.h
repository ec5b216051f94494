// The checks that load the module, run in the child that hosts it: each
// is given a fresh host with the module loaded (checks/check.h has the
// table of all checks).
#pragma once

#include <string>

#include "checks/check.h"
#include "host/host.h"

namespace bench {

using HostedCheck = void (*)(const std::string& path, host::Host& h, const CheckOptions& o, Findings& out);
// The part of a check that loads the module; null for a check of the file alone.
HostedCheck hosted_check(const std::string& name);

// A routine that hung in an earlier check, and the finding it gives in
// the checks that would call it again.
struct SkippedRoutine {
  host::CallLabel call;
  std::string why;
};

// The part of one check that loads the module, the one way the child and
// a replay by hand run it: with the module loaded afresh, the skipped
// routines not called (a check that needed one fails), and what the host
// finds at unload a finding too.
struct CheckRun {
  Findings found;
  std::string load_error;  // the module did not load
  std::string bench_error;  // the bench could not run the check, through no fault of the module's
  bool tainted = false;    // this process can host nothing more
};
CheckRun run_check(const Check& c, const std::string& path, const CheckOptions& o, host::Progress* progress = nullptr,
                   const std::vector<SkippedRoutine>& skipped = {});

// The host's fault `i` as a finding of its kind, its words after `prefix`.
void fail_fault(Findings& out, const host::Host& h, size_t i, const std::string& prefix = "");

// Runs one check in this process, its part of the file first and the part
// that loads the module when that found nothing wrong, and prints its
// findings, one a line, to stdout; the exit code is 0 when it passed.
int run_check_here(const std::string& path, const std::string& name, const CheckOptions& o);

// Where a long check is, printf-style ("seed 7 step 12: update 3"), so
// that a crash or a hang can say how far it got. Printed as "@ ..." lines
// to stdout unless a sink is set.
void check_progress(const char* format, ...);
void set_check_progress_sink(void (*sink)(const char* text));

// The parts that load the module of the record checks (records.cpp),
// and the checks that drive the gauge (drive.cpp).
void check_loaded_records(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_installed_mouse_areas(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_lifecycle(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_allocation(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_random(const std::string&, host::Host&, const CheckOptions&, Findings&);
// What a host refuses a module for when it loads it, before it drives
// it: the linkage and pointers checks' findings, and once installed, a
// mouse-area list whose kinds break its shape. render, run and sheet
// refuse such a module as check fails it.
void check_loading_records(host::Host& h, Findings& out);
void check_installed_areas(host::Host& h, Findings& out);

}  // namespace bench
