// Where a gauge's records are, what an element is, and places in words.
#include "modfile/record_walks.h"

#include <cstddef>

namespace modfile {

// Checks run in pointer order, ImportTable, Linkage, header, root, so each record is
// bounds-checked before it is read. The first failure sets why and returns false, with the fields
// filled so far left in out.
bool find_records(const ModuleMemory& m, uint32_t linkage, uint32_t import_table, GaugeRecords& out,
                  std::string& why) {
  out = GaugeRecords{};
  out.linkage = linkage;
  out.import_table = import_table;
  if (!m.inside(import_table, 2 * sizeof(ImportEntry32))) return why = "ImportTable lies outside the module image", false;
  if (!m.inside(linkage, sizeof(Linkage32))) return why = "Linkage lies outside the module image", false;
  out.link = m.read<Linkage32>(linkage);
  uint32_t h = out.header = out.link.gauges[0];
  if (!m.inside(h, sizeof(Header32))) return why = "Linkage names no gauge header inside the module image", false;
  out.head = m.read<Header32>(h);
  uint32_t version = out.head.header_version;
  if (version != HEADER_VERSION_610 && version != HEADER_VERSION_800)
    return why = "gauge header version " + std::to_string(version) + "; the host knows 610 and 800", false;
  out.v800 = version == HEADER_VERSION_800;
  // The version sits in the common header, so only after reading that can the longer version-800
  // size be checked.
  if (out.v800 && !m.inside(h, sizeof(Header800_32)))
    return why = "version-800 gauge header runs past the module image", false;
  // The elements word is the address of a list whose first entry is the root's address; 0 stands
  // for an unreadable list.
  uint32_t elements = out.head.elements;
  out.root = m.inside(elements, 4) ? m.read<uint32_t>(elements) : 0;
  if (!out.root || !m.inside(out.root, sizeof(ElementHead32)))
    return out.root = 0, why = "the gauge header names no root element inside the module image", false;
  return true;
}

uint32_t element_size(bool v800, uint32_t kind) {
  bool icon = kind == ICON_ELEMENT_KIND;
  if (v800) return icon ? sizeof(Icon800_32) : sizeof(Static800_32);
  return icon ? sizeof(Icon32) : sizeof(Static32);
}

// Does no bounds check: the caller must know that element_size bytes at icon are inside the image.
IconWords icon_words(const ModuleMemory& m, bool v800, uint32_t icon) {
  IconWords w;
  w.variable = icon + offsetof(Icon32, state_variable);
  if (v800) {
    const Icon800_32 i = m.read<Icon800_32>(icon);
    w.var = i.state_variable, w.state_routine = i.state_routine, w.image_count = i.image_count;
  } else {
    const Icon32 i = m.read<Icon32>(icon);
    w.var = i.state_variable, w.state_routine = i.state_routine, w.image_count = i.image_count;
  }
  return w;
}

// Depth 2 with children 0 and 3 gives "root element > child 0 > child 3"; depth 0 gives the root
// alone.
std::string ChainPlace::text() const {
  std::string s = "root element";
  for (int i = 0; i < depth; ++i) s += " > child " + std::to_string(child[i]);
  return s;
}

std::string as_text(uint32_t w) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first, as in memory: 0x4B434F4C reads "LOCK". One unprintable byte empties the
    // whole result, so callers can append it unconditionally.
    char c = char(w >> (8 * i));
    if (c < 0x20 || c > 0x7e) return "";
    text += c;
  }
  return " (the text \"" + text + "\")";
}

// Only a hint, since other data may hold the same kind value.
bool looks_like_element(const ModuleMemory& m, uint32_t e) {
  if (!m.inside(e, sizeof(ElementHead32))) return false;
  uint32_t kind = m.read<uint32_t>(e);
  return kind == STATIC_ELEMENT_KIND || kind == ICON_ELEMENT_KIND;
}

std::string area_list_unended() {
  return "the mouse-area list has no AREA_LIST_END inside the image within " + std::to_string(AREA_LIST_LIMIT) +
         " entries";
}

}  // namespace modfile
