// The table of checks, the verdict's words and the grouping of findings.
#include <algorithm>
#include <cstring>

#include "checks/check.h"
#include "modfile/file_io.h"

namespace bench {

const std::vector<Check>& all_checks() {
  static const std::vector<Check> checks = {
      {"exports", "a 32-bit DLL exporting Linkage and ImportTable, importing only system DLLs", false, check_exports},
      {"linkage", "Linkage and ImportTable fields; header version agrees with module_version", true, nullptr},
      {"header", "gauge header fields and zero words", true, nullptr},
      {"pointers", "every pointer of the records lies inside the module image", true, nullptr},
      {"elements", "element kinds, child chains and terminators, failure lists", true, nullptr},
      {"mouse-areas", "the mouse-area list's shape; click areas inside the drawn area", true, nullptr},
      {"bitmaps", "every image the elements name exists as an 8-bit uncompressed bitmap", true, nullptr},
      {"routines", "the routines the header version calls for lie in the module's code", true, nullptr},
      {"lifecycle", "install, updates, a click on every area, draw, kill (or the services): call order, no trap",
       true, nullptr},
      {"allocation", "no heap allocation inside update, the state routines and the handlers", true, nullptr},
      {"random", "a seeded random lifecycle over the gauge's own variables, near where its icons flip: no fault",
       true, nullptr},
      {"compat", "loads on Windows 95 and NT 4 and runs on a Pentium: header versions, no TLS callbacks, imports, "
       "instructions", false, check_compat},
  };
  return checks;
}

const Check* find_check(const std::string& name) {
  for (const Check& c : all_checks())
    if (name == c.name) return &c;
  return nullptr;
}

const char* verdict_name(Verdict v) {
  switch (v) {
    case Verdict::pass: return "pass";
    case Verdict::warn: return "warn";
    case Verdict::fail: return "fail";
    case Verdict::not_run: return "not run";
  }
  return "fail";
}

bool parse_verdict(const std::string& text, Verdict& out) {
  for (Verdict v : {Verdict::pass, Verdict::warn, Verdict::fail, Verdict::not_run})
    if (text == verdict_name(v)) {
      out = v;
      return true;
    }
  return false;
}

std::vector<std::string> grouped(const std::vector<std::string>& findings, size_t most) {
  std::vector<std::pair<std::string, int>> counted;
  for (const std::string& p : findings) {
    auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& g) { return g.first == p; });
    if (it == counted.end())
      counted.push_back({p, 1});
    else
      ++it->second;
  }
  std::vector<std::string> out;
  for (const auto& [p, n] : counted) {
    if (out.size() == most) {
      out.push_back("... and " + std::to_string(counted.size() - most) + " more different findings");
      break;
    }
    out.push_back(n > 1 ? p + " (" + std::to_string(n) + " times)" : p);
  }
  return out;
}

bool read_module_file(const std::string& path, modfile::PeFile& pe, Findings& out) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (modfile::read_file(path, bytes, reason) && modfile::parse_pe(std::move(bytes), pe, reason)) return true;
  out.fail(reason);
  return false;
}

Findings run_file_check(const Check& c, const std::string& path) {
  Findings found;
  modfile::PeFile pe;
  if (c.file && read_module_file(path, pe, found)) c.file(pe, found);
  return found;
}

}  // namespace bench
