/*
 * Finds RCDATA resources through one cached module handle and gives them out in place or as
 * copies. The chunk walk runs on a copy, so its result does not point into the module.
 */
#include "waves_module.h"

#include <cstring>
#include <string>

#include "host/wide_path.h"
#include "module_files.h"

namespace sound_test {

HMODULE waves_module() {
  // A null from a failed load is kept too; later calls do not retry.
  static HMODULE module = [] {
    return LoadLibraryW(host::widen(testing_support::fixture_path("sound_waves")).c_str());
  }();
  return module;
}

const uint8_t* resource_image(const char* name) {
  HRSRC r = FindResourceA(waves_module(), name, RT_RCDATA);
  return r ? static_cast<const uint8_t*>(LockResource(LoadResource(waves_module(), r))) : nullptr;
}

std::vector<uint8_t> resource_bytes(const char* name) {
  HRSRC r = FindResourceA(waves_module(), name, RT_RCDATA);
  if (!r) return {};
  const uint8_t* p = resource_image(name);
  return std::vector<uint8_t>(p, p + SizeofResource(waves_module(), r));
}

std::vector<uint8_t> data_bytes(const char* name) {
  std::vector<uint8_t> image = resource_bytes(name);
  // Chunks follow the 12-byte RIFF header: a 14-byte chunk at 12 puts the next at 34, its body at
  // 42.
  for (size_t at = 12; at + 8 <= image.size();) {
    uint32_t n;
    std::memcpy(&n, &image[at + 4], 4);
    if (at + 8 + n > image.size()) break;
    if (std::memcmp(&image[at], "data", 4) == 0 && n > 0)
      return std::vector<uint8_t>(image.begin() + at + 8, image.begin() + at + 8 + n);
    at += 8 + n + (n & 1);
  }
  return {};
}

}  // namespace sound_test
