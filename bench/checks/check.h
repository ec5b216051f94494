// The bench's named checks. All checks of a module run in one child
// process (session/client.h), the module loaded afresh for each, so a
// module that crashes or hangs fails that check and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace bench {

struct CheckOptions {
  uint64_t seed = 1;
  int steps = 500;
  int timeout_seconds = 60;  // a check still running then has hung
};

// What one check found: no problems means it passed. A warning is a
// finding that is not an error (a host may still take the module); it
// turns a pass into "warn", never into a failure.
struct Findings {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
  void fail(std::string what) { problems.push_back(std::move(what)); }
  void warn(std::string what) { warnings.push_back(std::move(what)); }
  bool passed() const { return problems.empty(); }
};

// The same finding met many times reads once, counted: "... (7 times)";
// past `most` different findings, one line says how many more there are.
std::vector<std::string> grouped(const std::vector<std::string>& findings, size_t most = 20);

// Where a long check is, printf-style ("seed 7 step 12: update 3"), so
// that a crash or a hang can say how far it got. Printed as "@ ..." lines
// to stdout unless a sink is set.
void check_progress(const char* format, ...);
void set_check_progress_sink(void (*sink)(const char* text));

struct Check {
  const char* name;
  const char* what;
  // Static checks read the file alone; the others load the module.
  bool loads;
  void (*run)(const std::string& path, host::Host& h, const CheckOptions& o, Findings& out);
};

const std::vector<Check>& all_checks();
const Check* find_check(const std::string& name);

// Runs one check in this process and prints its findings, one a line, to
// stdout; the exit code is 0 when it passed.
int run_check_here(const std::string& path, const std::string& name, const CheckOptions& o);

// The module's file as the static checks read it; false with the reason
// as a finding.
bool read_module_file(const std::string& path, modfile::PeFile& pe, Findings& out);

// Checks that read the loaded records (records.cpp) and those that
// drive the gauge (drive.cpp).
void check_exports(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_linkage(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_header(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_pointers(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_elements(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_mouse_areas(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_bitmaps(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_routines(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_lifecycle(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_allocation(const std::string&, host::Host&, const CheckOptions&, Findings&);
void check_random(const std::string&, host::Host&, const CheckOptions&, Findings&);
// What a host refuses a module for when it loads it, before it drives
// it: the linkage and pointers checks' findings, and once installed, a
// mouse-area list whose kinds break its shape. render, run and sheet
// refuse such a module as check fails it.
void check_loading_records(host::Host& h, Findings& out);
void check_installed_areas(host::Host& h, Findings& out);
// What the machines of the host's era take (compat.cpp).
void check_compat(const std::string&, host::Host&, const CheckOptions&, Findings&);

}  // namespace bench
