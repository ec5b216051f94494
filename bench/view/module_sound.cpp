// The module file mapped, its named RCDATA resource found and judged.
#include "view/module_sound.h"

#include "checks/wave_rules.h"
#include "modfile/file_io.h"
#include "modfile/mapped_image.h"
#include "modfile/pe_file.h"

namespace bench::view {

// Reads the module purely as data: the file is loaded, parsed, mapped at base 0, searched for the
// resource and judged as a WAV, and the first step that fails ends the call. The caller's `wav` is
// written only after the last check, so a refusal leaves it as it was.
bool module_sound(const std::string& module_path, const std::string& name, std::vector<uint8_t>& wav,
                  std::string& why) {
  std::vector<uint8_t> bytes;
  modfile::PeFile pe;
  modfile::MappedImage image;
  if (!modfile::read_file(module_path, bytes, why) || !modfile::parse_pe(std::move(bytes), pe, why) ||
      !modfile::map_image(pe, 0, image, why))
    return false;
  modfile::Resource r;
  switch (modfile::find_named_resource(image, modfile::RESOURCE_RCDATA, name, r, why)) {
    case modfile::ResourceFind::missing: why = "the module carries no RCDATA resource '" + name + "'"; return false;
    case modfile::ResourceFind::damaged: return false;
    case modfile::ResourceFind::found: break;
  }
  // An address less the image's base is an offset into its bytes.
  const uint8_t* at = image.bytes.data() + (r.address - image.base);
  if (std::string fault = wave_fault(at, r.size); !fault.empty()) {
    why = "resource " + name + " " + fault;
    return false;
  }
  wav.assign(at, at + r.size);
  return true;
}

}  // namespace bench::view
