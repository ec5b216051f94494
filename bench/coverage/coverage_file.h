// A coverage file: what some runs of one module reached, as JSON, tied to
// the module by its SHA-256. Read back only when whole and of this version.
#pragma once

#include <string>
#include <vector>

#include "coverage/reached.h"

namespace bench {

constexpr int COVERAGE_FILE_VERSION = 1;

struct CoverageFile {
  std::string module;  // the module file's name
  std::string sha256;
  std::string from;    // "run" (an author's scenarios) or "check" (its lifecycle and random walk)
  std::vector<std::string> runs;  // the scenarios, or the checks, it holds
  Reached reached;
};

std::string coverage_json(const CoverageFile& f);
// From text: false with what is wrong, a phrase ("is no JSON: ...").
bool parse_coverage(const std::string& text, CoverageFile& out, std::string& why);
// From a file: false with its name and what is wrong.
bool read_coverage_file(const std::string& path, CoverageFile& out, std::string& why);

}  // namespace bench
