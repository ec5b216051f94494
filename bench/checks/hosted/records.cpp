// The parts of the record checks that need the module loaded: the records
// as the module left them once loaded, and a version-610 gauge's mouse
// areas, which it hands over only when installed. Both apply the rules of
// the file's checks (checks/records.h) to the loaded module.
#include "checks/hosted/hosted.h"
#include "checks/records.h"
#include "modfile/mapped_image.h"

namespace bench {

using modfile::word;

void check_loaded_records(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  // The file laid out where the module was loaded: every word of the
  // records that differs was written by the module.
  modfile::MappedImage file;
  std::string why;
  if (!modfile::map_image(h.file(), word(h.module_handle()), file, why)) return out.fail(FindingId::not_a_module, why);
  modfile::GaugeRecords r;
  uint32_t base = file.base;
  auto linkage = h.file().exports.find("Linkage"), import = h.file().exports.find("ImportTable");
  if (linkage == h.file().exports.end() || import == h.file().exports.end() ||
      !modfile::find_records(file, base + linkage->second, base + import->second, r, why))
    return out.fail(FindingId::records_rewritten, "the module rewrote its records as it loaded: the file has none a host finds (" + why +
                    "), the loaded module has; a host reads the records as loaded, so the checks of the file do "
                    "not speak for them: leave the records as the file has them");
  loaded_records_rules(file, r, h, out);
}

void check_installed_mouse_areas(const std::string&, host::Host& h, const CheckOptions&, Findings& out) {
  // The file's part read a version-800 gauge's list from its header.
  if (h.version_800()) return;
  h.install();
  MOUSE_AREA* list = h.installed_areas();
  if (!list)
    out.fail(FindingId::area_list_missing, "no mouse-area list was handed to the host");
  else
    area_list_rules(h, word(list), false, h.canvas(), out);
  h.kill();
}

void check_loading_records(host::Host& h, Findings& out) {
  // The host found them at load; only their words are read again here.
  modfile::GaugeRecords r;
  std::string why;
  modfile::find_records(h, word(h.linkage()), word(h.import_table()), r, why);
  // In the file, before the host writes it, the table word is null.
  const modfile::PeFile& pe = h.file();
  int64_t off = pe.file_offset(pe.exports.at("ImportTable") + 4, 4);
  uint32_t in_file = off < 0 ? 1 : pe.bytes[off] | pe.bytes[off + 1] | pe.bytes[off + 2] | pe.bytes[off + 3];
  linkage_rules(h, r, in_file, out);
  pointer_rules(h, r, out);
}

void check_installed_areas(host::Host& h, Findings& out) { area_shape_rules(h, word(h.installed_areas()), out); }

}  // namespace bench
