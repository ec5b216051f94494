// The expect frame references a page hands over, in a private folder of
// the bench's that goes with it: the child judges a frame only against
// files beside a scenario, and a page has no folder of its own.
#pragma once

#include <string>
#include <vector>

namespace bench::view {

class ReferenceFolder {
 public:
  ReferenceFolder() = default;
  ~ReferenceFolder();
  ReferenceFolder(const ReferenceFolder&) = delete;
  ReferenceFolder& operator=(const ReferenceFolder&) = delete;

  // Keeps `png` as `name`, a plain file name ending .png; false with why.
  bool keep(const std::string& name, const std::vector<uint8_t>& png, std::string& why);
  bool has(const std::string& name) const;
  // A scenario's path in the folder, for the references beside it.
  std::string scenario() const;

  // A plain PNG file name: letters, digits, '.', '-', '_', no path.
  static bool plain_name(const std::string& name);

 private:
  std::string path_;  // made at the first keep
};

}  // namespace bench::view
