// The fixture module sound_waves.gau and the bytes of its WAV resources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace sound_test {

// Loaded once per program from GAUGE_FIXTURE_DIR.
HMODULE waves_module();
// A resource's bytes, and the body of its first non-empty "data" chunk,
// read past the library.
std::vector<uint8_t> resource_bytes(const char* name);
std::vector<uint8_t> data_bytes(const char* name);
// Where the resource's image lies once locked.
const uint8_t* resource_image(const char* name);

}  // namespace sound_test
