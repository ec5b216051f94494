// The parts of a gauge a coverage counts, read from its module file with
// no module code run: its icons and their images, its click areas and
// their events, its sounds, and whether it takes services.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct IconPart {
  uint32_t image = 0;   // its first image, by which the icon is known
  uint32_t images = 0;  // states 0 to images - 1
  std::vector<bool> drawn;  // each state's image is a bitmap the module carries
  int x = 0, y = 0;     // where it sits in the gauge
};
struct AreaPart {
  int index = 0;  // in the mouse-area list, as the host counts entries
  uint32_t events = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
struct ModuleParts {
  std::string name;    // the file's name, without its folder
  std::string sha256;  // of the file's bytes
  bool v800 = false;
  uint32_t background = 0;  // the first element's image
  std::vector<IconPart> icons;  // in the chain's order
  std::vector<AreaPart> areas;  // the click areas of a version-800 gauge's header
  std::vector<std::string> sounds;  // the WAV resources it carries, upper case
};

// False with the reason, in words that follow the file's name, when the
// file is no module whose records a host finds.
bool read_parts(const std::string& path, ModuleParts& out, std::string& why);

// The services a host sends a version-800 gauge, in order.
const std::vector<uint32_t>& host_services();

}  // namespace bench
