// A module file laid out as a loader lays it out, without running any of
// it: the headers and every section at their addresses from a base, the
// base relocations applied for that base, and its resources found by type
// and number. The bench reads the module's records from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modfile/module_memory.h"
#include "modfile/pe_file.h"

namespace modfile {

// Larger images the bench does not map; a gauge is a few hundred KiB.
constexpr uint32_t MAX_IMAGE_BYTES = 64u << 20;

class MappedImage : public ModuleMemory {
 public:
  uint32_t base = 0;
  std::vector<uint8_t> bytes;  // size_of_image bytes, from base
  std::vector<PeSection> sections;
  uint32_t resource_rva = 0;
  // Where the relocations fix up a 32-bit pointer, as RVAs: every address
  // the module's code or data refers to is held at one of them.
  std::vector<uint32_t> pointer_slots;

  bool inside(uint32_t address, uint64_t size) const override;
  bool in_code(uint32_t address) const override;
  void copy(uint32_t address, void* to, size_t size) const override;
};

// Maps `pe` at `base` (its preferred base when 0); false with a reason in
// the words of parse_pe when the file cannot be laid out.
bool map_image(const PeFile& pe, uint32_t base, MappedImage& out, std::string& reason);

// Resource types by number.
constexpr uint32_t RESOURCE_BITMAP = 2;

struct Resource {
  uint32_t address = 0;  // where its data lies in the image
  uint32_t size = 0;
};
enum class ResourceFind { found, missing, damaged };
// The resource of type `type` and number `id`, its first language, as a
// loader finds it; `why` says what is damaged ("claims 900 bytes, which
// run past ..." or "its resource directory is damaged (...)"). The data
// is inside the image when found.
ResourceFind find_resource(const MappedImage& image, uint32_t type, uint32_t id, Resource& out, std::string& why);
// The same for a resource known by name, as FindResource compares names:
// without regard to case. `names`, when given, gets every name of the type.
constexpr uint32_t RESOURCE_RCDATA = 10;
ResourceFind find_named_resource(const MappedImage& image, uint32_t type, const std::string& name, Resource& out,
                                 std::string& why, std::vector<std::string>* names = nullptr);

}  // namespace modfile
