// Finding the built modules, and reading their records straight from the
// file bytes, as built, before anything has run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modfile/pe_file.h"

namespace testing_support {

// The environment variable NAME in UTF-8, as the bench and the host take
// paths (getenv gives the code page's bytes), or `otherwise` when unset.
std::string environment(const char* name, const std::string& otherwise = "");
// GAUGE_MODULE_DIR/NAME.gau
std::string module_path(const std::string& name);
// GAUGE_FIXTURE_DIR/NAME.gau: modules built only for the tests.
std::string fixture_path(const std::string& name);
// A file of the test's own under the temp directory.
std::string temp_path(const std::string& name);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A module file whose data is read at the addresses the records hold
// (virtual addresses at the file's preferred base).
struct ModuleFile {
  modfile::PeFile pe;

  explicit ModuleFile(const std::string& path);
  uint32_t export_va(const std::string& name) const;
  uint32_t u32(uint32_t va) const;
  int32_t i32(uint32_t va) const { return int32_t(u32(va)); }
  std::string text(uint32_t va) const;
  // True when every word of [va, va + size) is zero.
  bool zero(uint32_t va, uint32_t size) const;
  // The section that holds va.
  std::string section_of(uint32_t va) const;
};

}  // namespace testing_support
