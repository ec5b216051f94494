// Each module's file size less its resources (.rsrc's raw size).
#include "modfile/pe_file.h"
#include "modfile/file_io.h"
#include "timing.h"

namespace perf {

// A module that cannot be read or parsed gets no row and makes the result 1, but the remaining
// ones are still measured.
int size_figures(const std::string& dir) {
  int status = 0;
  for (const char* name : {"thrustlamp", "hatchlamp", "flipswitch", "frostpane"}) {
    std::string path = dir + "/" + name + ".gau", reason;
    std::vector<uint8_t> bytes;
    modfile::PeFile pe;
    if (!modfile::read_file(path, bytes, reason) || !modfile::parse_pe(bytes, pe, reason)) {
      std::fprintf(stderr, "gaugeperf: %s: %s\n", path.c_str(), reason.c_str());
      status = 1;
      continue;
    }
    uint32_t resources = 0;
    for (const modfile::PeSection& s : pe.sections)
      if (s.name == ".rsrc") resources += s.raw_size;
    // Headers and section padding still count: a 12,288-byte file with 5,120 bytes of .rsrc leaves
    // 7,168, which meets the goal. Exactly 8,192 also does.
    size_t code = bytes.size() - resources;
    row(std::string(name) + ".gau less resources", std::to_string(code) + " B",
        std::to_string(bytes.size()) + " B file, " + std::to_string(resources) + " B .rsrc", "—", "<= 8192 B",
        code <= 8192 ? "met" : "**missed**");
  }
  return status;
}

}  // namespace perf
