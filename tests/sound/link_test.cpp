// The fixture module links the whole library the way a gauge does, with no
// C runtime; what it imports is what a gauge linking the library will.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "module_files.h"

namespace {

TEST(SoundLink, GaugeWithTheLibraryImportsOnlySystemDlls) {
  testing_support::ModuleFile file(testing_support::fixture_path("sound_waves"));
  std::vector<std::string> imports;
  for (std::string name : file.pe.imports) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    imports.push_back(name);
  }
  EXPECT_THAT(imports, ::testing::UnorderedElementsAre("kernel32.dll", "user32.dll", "dsound.dll"));
}

}  // namespace
