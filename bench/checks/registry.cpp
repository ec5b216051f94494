#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "checks/check.h"

namespace bench {

const std::vector<Check>& all_checks() {
  static const std::vector<Check> checks = {
      {"exports", "a 32-bit DLL exporting Linkage and ImportTable, importing only system DLLs", false, check_exports},
      {"linkage", "Linkage and ImportTable fields; header version agrees with module_version", true, check_linkage},
      {"header", "gauge header fields and zero words", true, check_header},
      {"pointers", "every pointer of the records lies inside the module image", true, check_pointers},
      {"elements", "element kinds, child chains and terminators, failure lists", true, check_elements},
      {"mouse-areas", "the mouse-area list's shape; click areas inside the drawn area", true, check_mouse_areas},
      {"bitmaps", "every image the elements name exists as an 8-bit uncompressed bitmap", true, check_bitmaps},
      {"routines", "the routines the header version calls for lie in the module's code", true, check_routines},
      {"lifecycle", "install, updates, a click on every area, draw, kill (or the services): call order, no trap",
       true, check_lifecycle},
      {"allocation", "no heap allocation inside update, the state routines and the handlers", true,
       check_allocation},
      {"random", "a seeded random lifecycle over the gauge's own variables, near where its icons flip: no fault",
       true, check_random},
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

namespace {
void (*progress_sink)(const char*) = nullptr;
}

void set_check_progress_sink(void (*sink)(const char* text)) { progress_sink = sink; }

void check_progress(const char* format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  size_t n = std::strlen(text);
  while (n && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
  if (progress_sink)
    progress_sink(text);
  else
    std::printf("@ %s\n", text);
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

int run_check_here(const std::string& path, const std::string& name, const CheckOptions& o) {
  const Check* c = find_check(name);
  if (!c) {
    std::printf("no check named '%s'\n", name.c_str());
    return 2;
  }
  Findings out;
  host::Host h;
  if (c->loads) {
    std::string error;
    if (!h.load(path, error)) {
      std::printf("%s\n", error.c_str());
      std::fflush(stdout);
      return 1;
    }
  }
  c->run(path, h, o, out);
  for (const std::string& p : grouped(out.problems)) std::printf("%s\n", p.c_str());
  for (const std::string& w : grouped(out.warnings)) std::printf("warning: %s\n", w.c_str());
  std::fflush(stdout);
  return out.passed() ? 0 : 1;
}

}  // namespace bench
