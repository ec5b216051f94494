// libFuzzer target for the reading of a module file, which the bench does
// natively on files from anyone: whatever the bytes, parsing, mapping,
// relocating, finding the records, walking them and finding resources stay
// inside what they were given and end.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "modfile/mapped_image.h"
#include "modfile/pe_file.h"
#include "modfile/record_walks.h"

static volatile uint32_t sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  modfile::PeFile pe;
  std::string why;
  if (!modfile::parse_pe(std::vector<uint8_t>(data, data + size), pe, why)) return 0;
  // Big images are refused elsewhere; here they would only be slow.
  if (pe.size_of_image > (4u << 20)) return 0;
  modfile::MappedImage m;
  // At home and moved: the relocations run both ways.
  for (uint32_t base : {0u, 0x10000000u}) {
    if (!modfile::map_image(pe, base, m, why)) return 0;
    auto linkage = pe.exports.find("Linkage"), import = pe.exports.find("ImportTable");
    if (linkage == pe.exports.end() || import == pe.exports.end()) return 0;
    modfile::GaugeRecords r;
    if (!modfile::find_records(m, m.base + linkage->second, m.base + import->second, r, why)) continue;
    uint32_t sum = uint32_t(m.text_at(r.head.name, modfile::MAX_NAME_BYTES).size());
    modfile::walk_chain(
        m, r.v800, r.root,
        [&](uint32_t e, const modfile::ElementHead32& h, const modfile::ChainPlace&) {
          sum += h.image_id;
          if (h.element_kind == ICON_ELEMENT_KIND) sum += modfile::icon_words(m, r.v800, e).image_count;
          modfile::Resource res;
          if (modfile::find_resource(m, modfile::RESOURCE_BITMAP, h.image_id & 0xffff, res, why) ==
              modfile::ResourceFind::found) {
            if (!m.inside(res.address, res.size)) __builtin_trap();
            // An empty resource may sit at the image's very end.
            if (res.size) sum += m.bytes[res.address - m.base] + m.bytes[res.address - m.base + res.size - 1];
          }
        },
        [&](const std::string& words, const modfile::ChainPlace&) { sum += uint32_t(words.size()); });
    modfile::walk_areas(m, r.head.mouse_areas, [&](uint32_t, const modfile::MouseArea32& a, int) {
      sum += a.area_kind;
      return true;
    });
    sink = sum;
  }
  return 0;
}
