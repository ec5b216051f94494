// The bench's named checks: the one table of them, what a check finds and
// its verdict. A check that reads the module file alone runs wherever the
// file is (the parent); the others load the module, in the child that
// hosts it (checks/hosted/), afresh for each check, so a module that
// crashes or hangs fails that check and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modfile/pe_file.h"

namespace bench {

struct CheckOptions {
  uint64_t seed = 1;
  int steps = 500;
  int timeout_seconds = 60;  // a check still running then has hung
};

enum class Verdict { pass, warn, fail, not_run };
// "pass", "warn", "fail", "not run": the words of the JSON and the protocol.
const char* verdict_name(Verdict v);
// False for anything that is not one of those words.
bool parse_verdict(const std::string& text, Verdict& out);

// What one check found: no problems means it passed. A warning is a
// finding that is not an error (a host may still take the module); it
// turns a pass into "warn", never into a failure.
struct Findings {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
  void fail(std::string what) { problems.push_back(std::move(what)); }
  void warn(std::string what) { warnings.push_back(std::move(what)); }
  bool passed() const { return problems.empty(); }
  Verdict verdict() const { return !passed() ? Verdict::fail : warnings.empty() ? Verdict::pass : Verdict::warn; }
};

// The same finding met many times reads once, counted: "... (7 times)";
// past `most` different findings, one line says how many more there are.
std::vector<std::string> grouped(const std::vector<std::string>& findings, size_t most = 20);

// A check of the module file alone.
using FileCheck = void (*)(const modfile::PeFile& pe, Findings& out);

struct Check {
  const char* name;
  const char* what;
  // Loads the module; false for a check of the file alone.
  bool loads;
  // The check of the file, for one that does not load the module.
  FileCheck file;
};

const std::vector<Check>& all_checks();
const Check* find_check(const std::string& name);

// The module's file as the checks of the file read it; false with the
// reason as a finding.
bool read_module_file(const std::string& path, modfile::PeFile& pe, Findings& out);
// A check of the file on the file at `path`.
Findings run_file_check(const Check& c, const std::string& path);

// A 32-bit DLL exporting Linkage and ImportTable, importing only system DLLs.
void check_exports(const modfile::PeFile& pe, Findings& out);
// What the machines of the host's era take (compat.cpp).
void check_compat(const modfile::PeFile& pe, Findings& out);

}  // namespace bench
