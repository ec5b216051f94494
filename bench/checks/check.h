// The bench's named checks: the one table of them, what a check finds and
// its verdict. What a check reads from the module file runs wherever the
// file is (the parent), and no module code runs for it; what needs the
// module loaded runs in the child that hosts it (checks/hosted/), afresh
// for each check, so a module that crashes or hangs fails that check and
// nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checks/findings.h"
#include "host/message_words.h"
#include "modfile/mapped_image.h"
#include "modfile/pe_file.h"
#include "modfile/record_walks.h"

namespace bench {

// A call into the module that has not returned after this has hung,
// unless --timeout says otherwise.
constexpr int DEFAULT_TIMEOUT_SECONDS = 60;

struct CheckOptions {
  uint64_t seed = 1;
  int steps = 500;
  int timeout_seconds = DEFAULT_TIMEOUT_SECONDS;
};

enum class Verdict { pass, warn, fail, not_run };
// "pass", "warn", "fail", "not run": the words of the JSON and the protocol.
const char* verdict_name(Verdict v);
// False for anything that is not one of those words.
bool parse_verdict(const std::string& text, Verdict& out);

// One finding: its kind (checks/findings.h) and its words.
struct Found {
  FindingId id = FindingId::none;
  std::string text;
  bool operator==(const Found&) const = default;
};

// What one check found: no problems means it passed. A warning is a
// finding that is not an error (a host may still take the module); it
// turns a pass into "warn", never into a failure.
struct Findings {
  std::vector<Found> problems;
  std::vector<Found> warnings;
  // The module is not fit for this check at all (no records); a later
  // check of the same kind need not say why again.
  bool unfit = false;
  void fail(FindingId id, std::string what) { problems.push_back({id, host::said(std::move(what))}); }
  void warn(FindingId id, std::string what) { warnings.push_back({id, host::said(std::move(what))}); }
  bool passed() const { return problems.empty(); }
  Verdict verdict() const { return !passed() ? Verdict::fail : warnings.empty() ? Verdict::pass : Verdict::warn; }
};

// The same finding met many times reads once, counted: "... (7 times)";
// past `most` different findings, one line of each kind left says how
// many more of it there are.
std::vector<Found> grouped(const std::vector<Found>& findings, size_t most = 20);
std::vector<std::string> grouped(const std::vector<std::string>& findings, size_t most = 20);

// What a module file says, read once for every check of the file: its
// PE layout; its image mapped at its preferred base, relocated; and where
// a host would find its records in that image.
struct ModuleFile {
  std::string path;
  modfile::PeFile pe;
  modfile::MappedImage image;
  std::string unmapped;  // why it could not be mapped, or ""
  modfile::GaugeRecords records;
  std::string unfound;   // why a host finds no records in it, or ""
};
// Maps the parsed file and finds its records, saying why not in
// `unmapped` and `unfound`.
void lay_out(ModuleFile& f);
// False with the reason a host refuses the module for as a finding; the
// finding marks `out` unfit, so that later checks can point to it.
bool has_records(const ModuleFile& f, Findings& out);

// A check's part that reads the module file; it runs wherever the file
// is (the parent).
using FileCheck = void (*)(const ModuleFile& f, Findings& out);

struct Check {
  const char* name;
  const char* what;
  // The part that reads the file, or null.
  FileCheck file;
  // Has a part that loads the module, run in the child once the part of
  // the file (if any) found nothing wrong.
  bool loads;
  // Runs --steps steps: its run may take that many times longer.
  bool stepped = false;
};

const std::vector<Check>& all_checks();
const Check* find_check(const std::string& name);

// The module's file as the checks of the file read it; false with the
// reason as a finding when it is no Windows module.
bool read_module_file(const std::string& path, ModuleFile& f, Findings& out);
// The part of the file of a check, on the file at `path`.
Findings run_file_check(const Check& c, const std::string& path);

// A 32-bit DLL exporting Linkage and ImportTable, importing only system DLLs.
void check_exports(const ModuleFile& f, Findings& out);
// What the machines of the host's era take (compat.cpp).
void check_compat(const ModuleFile& f, Findings& out);
// The records, read from the file (records.cpp).
void check_linkage(const ModuleFile& f, Findings& out);
void check_header(const ModuleFile& f, Findings& out);
void check_pointers(const ModuleFile& f, Findings& out);
void check_elements(const ModuleFile& f, Findings& out);
void check_mouse_areas(const ModuleFile& f, Findings& out);
void check_bitmaps(const ModuleFile& f, Findings& out);
void check_placement(const ModuleFile& f, Findings& out);
void check_routines(const ModuleFile& f, Findings& out);

}  // namespace bench
