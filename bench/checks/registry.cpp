// The table of checks, the verdict's words and the grouping of findings.
#include <algorithm>
#include <cstring>

#include "checks/check.h"
#include "modfile/file_io.h"

namespace bench {

const std::vector<Check>& all_checks() {
  static const std::vector<Check> checks = {
      {"exports", "a 32-bit DLL exporting Linkage and ImportTable, importing only system DLLs", check_exports, false},
      {"linkage", "Linkage and ImportTable fields; header version agrees with module_version; the records as loaded "
       "are the file's", check_linkage, true},
      {"header", "gauge header fields and zero words; a printable name", check_header, false},
      {"pointers", "every pointer of the records lies inside the module image", check_pointers, false},
      {"elements", "element kinds, child chains and terminators, failure lists", check_elements, false},
      {"mouse-areas", "the mouse-area list's shape; click areas inside the drawn area", check_mouse_areas, true},
      {"bitmaps", "every image the elements name exists as an 8-bit uncompressed bitmap", check_bitmaps, false},
      {"placement", "every element the host draws lies inside the gauge's frame", check_placement, false},
      {"routines", "the routines the header version calls for lie in the module's code", check_routines, false},
      {"lifecycle", "install, the panel's opening, updates, a click on every area, draw, kill (or the services), "
       "install again: call order, no trap, the host's words kept, states it draws, sounds that exist, play "
       "without a flood and are released at kill",
       nullptr, true},
      {"allocation", "no heap allocation inside update, the state routines and the handlers", nullptr, true},
      {"random", "a seeded random lifecycle over the gauge's own variables, near where its icons flip: no fault",
       nullptr, true, true},
      {"compat", "loads on Windows 95 and NT 4 and runs on a Pentium: header versions, no TLS callbacks, imports, "
       "instructions", check_compat, false},
  };
  return checks;
}

// The pointer leads into the static table, so it stays valid after the call. The name must match
// exactly; nullptr means there is no such check.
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
  // Reached only by a value outside the four enumerators, which then reads as a failure rather
  // than a pass.
  return "fail";
}

// Compares against verdict_name's own words, so the two directions can't drift apart; "not run"
// needs its space. `out` is left as it was when nothing matches.
bool parse_verdict(const std::string& text, Verdict& out) {
  for (Verdict v : {Verdict::pass, Verdict::warn, Verdict::fail, Verdict::not_run})
    if (text == verdict_name(v)) {
      out = v;
      return true;
    }
  return false;
}

namespace {

// These overloads let grouped_as treat plain strings and Found alike. Blanking the text leaves a
// Found's id to compare, while all strings become equal.
const std::string& text_of(const std::string& s) { return s; }
const std::string& text_of(const Found& f) { return f.text; }
std::string with_text(const std::string&, std::string text) { return text; }
Found with_text(const Found& f, std::string text) { return {f.id, std::move(text)}; }

// Counts equal findings in the order first met, then writes at most `most` of them and a tail for
// the rest. With most = 2, the strings A, B, A, C, D give "A (2 times)", "B" and "... and 2 more
// different findings".
template <class T>
std::vector<T> grouped_as(const std::vector<T>& findings, size_t most) {
  std::vector<std::pair<T, int>> counted;
  for (const T& p : findings) {
    auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& g) { return g.first == p; });
    if (it == counted.end())
      counted.push_back({p, 1});
    else
      ++it->second;
  }
  std::vector<T> out;
  for (size_t i = 0; i < counted.size(); ++i) {
    const auto& [p, n] = counted[i];
    if (i == most) {
      // What is left, by kind, in the order first met.
      std::vector<std::pair<T, size_t>> left;
      for (size_t k = i; k < counted.size(); ++k) {
        // The tail counts distinct findings, not their repeats: strings share one line, and Found
        // gets one line for each id.
        auto same = [&](const auto& l) { return with_text(l.first, "") == with_text(counted[k].first, ""); };
        auto it = std::find_if(left.begin(), left.end(), same);
        if (it == left.end()) left.push_back({counted[k].first, 1});
        else ++it->second;
      }
      for (const auto& [kind, more] : left)
        out.push_back(with_text(kind, "... and " + std::to_string(more) + " more different findings"));
      break;
    }
    out.push_back(n > 1 ? with_text(p, text_of(p) + " (" + std::to_string(n) + " times)") : p);
  }
  return out;
}

}  // namespace

std::vector<Found> grouped(const std::vector<Found>& findings, size_t most) { return grouped_as(findings, most); }
std::vector<std::string> grouped(const std::vector<std::string>& findings, size_t most) {
  return grouped_as(findings, most);
}

bool read_module_file(const std::string& path, ModuleFile& f, Findings& out) {
  f = ModuleFile{};
  f.path = path;
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!modfile::read_file(path, bytes, reason) || !modfile::parse_pe(std::move(bytes), f.pe, reason)) {
    out.fail(FindingId::not_a_module, reason);
    return false;
  }
  lay_out(f);
  return true;
}

void lay_out(ModuleFile& f) {
  if (!modfile::map_image(f.pe, 0, f.image, f.unmapped)) {
    f.unfound = f.unmapped;
    return;
  }
  auto linkage = f.pe.exports.find("Linkage"), import = f.pe.exports.find("ImportTable");
  // When both exports are missing, only Linkage is named.
  if (linkage == f.pe.exports.end() || import == f.pe.exports.end())
    f.unfound = std::string("it exports no ") + (linkage == f.pe.exports.end() ? "Linkage" : "ImportTable");
  else
    modfile::find_records(f.image, f.image.base + linkage->second, f.image.base + import->second, f.records, f.unfound);
}

bool has_records(const ModuleFile& f, Findings& out) {
  if (f.unfound.empty()) return true;
  out.fail(FindingId::no_records, "'" + f.path + "' is not a gauge module: " + f.unfound);
  out.unfit = true;
  return false;
}

Findings run_file_check(const Check& c, const std::string& path) {
  Findings found;
  ModuleFile f;
  if (c.file && read_module_file(path, f, found)) c.file(f, found);
  return found;
}

}  // namespace bench
