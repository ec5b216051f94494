// A module's sound as the page plays it: the WAV bytes of one of its RCDATA
// resources, read from the module file with no module code run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench::view {

// False with the reason when the file has no such resource, or it is no
// WAV the sound library plays (the page plays what a host would).
bool module_sound(const std::string& module_path, const std::string& name, std::vector<uint8_t>& wav,
                  std::string& why);

}  // namespace bench::view
