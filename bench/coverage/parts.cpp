// A gauge's parts from its file, read as the checks of the file read it.
#include "coverage/parts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "checks/check.h"
#include "checks/wave_rules.h"
#include "coverage/sha256.h"
#include "modfile/file_io.h"
#include "modfile/mapped_image.h"
#include "modfile/record_walks.h"
#include "record_numbers.h"
#include "services.h"

namespace bench {

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::vector<uint32_t>& host_services() {
  static const std::vector<uint32_t> services = {SERVICE_SETUP, SERVICE_EVALUATE, SERVICE_RESET, SERVICE_RELEASE};
  return services;
}

// The file is read twice: as plain bytes for the hash, and by read_module_file for its records.
// Until both have succeeded, out is left as it was.
bool read_parts(const std::string& path, ModuleParts& out, std::string& why) {
  std::vector<uint8_t> bytes;
  if (!modfile::read_file(path, bytes, why)) return false;
  ModuleFile f;
  Findings found;
  if (!read_module_file(path, f, found) || !f.unmapped.empty() || !f.unfound.empty()) {
    // The most telling reason wins: records not found, then an image that could not be mapped,
    // then the first problem, then a general phrase.
    why = !f.unfound.empty() ? f.unfound : !f.unmapped.empty() ? f.unmapped
          : found.problems.empty() ? "it is no gauge module" : found.problems[0].text;
    return false;
  }
  // Starts from empty, so that parts from an earlier call do not mix with these.
  out = ModuleParts{};
  out.name = modfile::utf8_of(modfile::utf8_path(path).filename());
  out.sha256 = sha256_hex(bytes);
  const modfile::GaugeRecords& r = f.records;
  out.v800 = r.v800;
  const modfile::ModuleMemory& m = f.image;
  bool first = true;
  modfile::walk_chain(
      m, r.v800, r.root,
      [&](uint32_t at, const modfile::ElementHead32& head, const modfile::ChainPlace&) {
        // The chain's first element gives the background whatever its kind; if it is an icon it is
        // listed among the icons as well.
        if (first) out.background = head.image_id, first = false;
        if (head.element_kind != ICON_ELEMENT_KIND) return;
        modfile::IconWords w = modfile::icon_words(m, r.v800, at);
        // The count comes from the file, so it is capped before the loop below runs by it.
        IconPart icon{head.image_id, std::min(w.image_count, modfile::MAX_ICON_IMAGES), {}, head.position_x,
                      head.position_y};
        // State s is drawn with the image numbered s after the icon's first: an icon at 100 with 3
        // images looks up 100, 101 and 102. A missing one is noted as false, so drawn has an entry
        // for each state.
        for (uint32_t s = 0; s < icon.images; ++s) {
          modfile::Resource res;
          std::string why;
          icon.drawn.push_back(modfile::find_resource(f.image, modfile::RESOURCE_BITMAP, head.image_id + s, res, why) ==
                               modfile::ResourceFind::found);
        }
        out.icons.push_back(std::move(icon));
      },
      [](const std::string&, const modfile::ChainPlace&) {});
  if (r.v800) modfile::walk_areas(m, r.head.mouse_areas, [&](uint32_t, const modfile::MouseArea32& a, int n) {
    // Entries without a click or without events are left out, but the index kept is the n of the
    // walk, not the place in out.areas, so it still matches the area numbers in a trace.
    if (a.area_kind == AREA_CLICK && a.event_mask)
      out.areas.push_back({n, a.event_mask, a.box_x, a.box_y, a.box_width, a.box_height});
    return true;
  });
  modfile::Resource res;
  std::string damaged;
  std::vector<std::string> names;
  // Called for the list of names it fills; its own result is not looked at.
  modfile::find_named_resource(f.image, modfile::RESOURCE_RCDATA, "", res, damaged, &names);
  for (std::string& name : names) {
    // Only a resource that is found and has no fault as a WAV counts as a sound; other raw data is
    // passed over.
    if (modfile::find_named_resource(f.image, modfile::RESOURCE_RCDATA, name, res, damaged) !=
            modfile::ResourceFind::found ||
        !wave_fault(f.image.bytes.data() + (res.address - f.image.base), res.size).empty())
      continue;
    // Done after the lookup, which uses the name as stored. Upper case matches the names
    // reached_from_trace collects.
    for (char& c : name) c = char(std::toupper(uint8_t(c)));
    out.sounds.push_back(name);
  }
  std::sort(out.sounds.begin(), out.sounds.end());
  return true;
}

}  // namespace bench
