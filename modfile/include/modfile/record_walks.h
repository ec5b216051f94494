// The one reading of a gauge's records, for the host that drives the
// module and for the bench that reads its file: where the records are,
// the walk of the element chain and the walk of a mouse-area list. Each
// follows a pointer only once it is known to lie inside the image, and
// tells a fault of the shape once, in words.
#pragma once

#include <cstdint>
#include <string>

#include "modfile/module_memory.h"
#include "modfile/records32.h"
#include "modfile/words.h"

namespace modfile {

// The records a host starts from, as it finds them after load.
struct GaugeRecords {
  uint32_t linkage = 0, import_table = 0, header = 0;
  Linkage32 link{};
  Header32 head{};
  bool v800 = false;
  uint32_t root = 0;  // elements[0]
};
// From the Linkage and ImportTable addresses: false with the reason a
// host refuses the module for ("Linkage lies outside the module image").
bool find_records(const ModuleMemory& m, uint32_t linkage, uint32_t import_table, GaugeRecords& out,
                  std::string& why);

// An element's size as the header's version lays it out, and an icon's
// parts wherever that version puts them.
uint32_t element_size(bool v800, uint32_t element_kind);
struct IconWords {
  uint32_t variable = 0;  // address of the embedded HOST_VARIABLE
  Variable32 var{};
  uint32_t state_routine = 0;
  uint32_t image_count = 0;
};
// Only for an icon that lies inside the image.
IconWords icon_words(const ModuleMemory& m, bool v800, uint32_t icon);

// More images than this an icon cannot show.
constexpr uint32_t MAX_ICON_IMAGES = 1024;

constexpr int CHAIN_MAX_DEPTH = 32;
constexpr int CHAIN_MAX_CHILDREN = 64;
constexpr size_t CHAIN_MAX_ELEMENTS = 256;

// Where an element sits: the child index at each level below the root.
struct ChainPlace {
  int depth = 0;
  uint8_t child[CHAIN_MAX_DEPTH] = {};
  // "root element", "root element > child 0 > child 1".
  std::string text() const;
};

// A word whose four bytes are printable, as the text it also is:
// " (the text "faul")", or "".
std::string as_text(uint32_t word);

// True when `address` holds the head of an element of a known kind.
bool looks_like_element(const ModuleMemory& m, uint32_t address);

// The element chain, depth first, parent before children, as the host
// draws: a fault in its shape (a pointer outside the image, a loop, an
// element of no known kind or running past the image, a child list
// without its null end, a chain deeper than the host follows) goes to
// `problem(words, place)` and the walk does not go below it; every sound
// element to `visit(address, head, place)`.
template <class Visit, class Problem>
void walk_chain(const ModuleMemory& m, bool v800, uint32_t root, Visit&& visit, Problem&& problem) {
  uint32_t seen[CHAIN_MAX_ELEMENTS];
  size_t count = 0;
  ChainPlace place;
  auto go = [&](auto& self, uint32_t e) -> void {
    if (place.depth >= CHAIN_MAX_DEPTH || count >= CHAIN_MAX_ELEMENTS)
      return problem("the element chain goes deeper than the " + std::to_string(CHAIN_MAX_DEPTH) +
                         " levels and " + std::to_string(CHAIN_MAX_ELEMENTS) + " elements the host follows",
                     place);
    if (!m.inside(e, sizeof(ElementHead32))) return problem("element " + hex(e) + " lies outside the module image", place);
    // Chains are a few elements long: a look back is cheaper than a set.
    for (size_t i = 0; i < count; ++i)
      if (seen[i] == e) return problem("the element chain loops back to element " + hex(e), place);
    const ElementHead32 head = m.read<ElementHead32>(e);
    if (head.element_kind != STATIC_ELEMENT_KIND && head.element_kind != ICON_ELEMENT_KIND)
      return problem("element " + hex(e) + " has kind " + std::to_string(head.element_kind) + " (0 static or 4 icon)",
                     place);
    if (!m.inside(e, element_size(v800, head.element_kind)))
      return problem("element " + hex(e) + " runs past the module image", place);
    seen[count++] = e;
    visit(e, head, static_cast<const ChainPlace&>(place));
    if (!head.children) return;
    for (int n = 0;; ++n) {
      uint32_t c = head.children + 4 * uint32_t(n);
      if (n == CHAIN_MAX_CHILDREN || !m.inside(c, 4))
        return problem("its child list " + hex(head.children) + " has no null end inside the module image", place);
      uint32_t child = m.read<uint32_t>(c);
      if (!child) return;
      // Past the first child, a word that is no element is most likely
      // whatever the linker put after a list that lacks its null end.
      if (n > 0 && !looks_like_element(m, child))
        return problem("its child list has no null end: entry " + std::to_string(n) + " holds " + hex(child) +
                           as_text(child) + ", which is no element; end the list with a null pointer",
                       place);
      place.child[place.depth++] = uint8_t(n);
      self(self, child);
      --place.depth;
    }
  };
  if (root) go(go, root);
}

constexpr int AREA_LIST_LIMIT = 64;

enum class AreaListEnd {
  end,       // AREA_LIST_END was met, at `count`
  stopped,   // the visit asked to stop
  outside,   // an entry lay outside the module image
  too_long,  // no AREA_LIST_END within AREA_LIST_LIMIT entries
};
struct AreaListWalk {
  AreaListEnd how = AreaListEnd::end;
  int count = 0;  // entries visited
  bool ended() const { return how == AreaListEnd::end || how == AreaListEnd::stopped; }
};

// The words for a list that never ends: "the mouse-area list has no
// AREA_LIST_END inside the image within 64 entries".
std::string area_list_unended();

// A mouse-area list from its first entry up to its AREA_LIST_END, every
// entry inside the image, at most AREA_LIST_LIMIT of them:
// `visit(address, area, index)` for each entry before the end; returning
// false stops the walk. A null list has no entries.
template <class Visit>
AreaListWalk walk_areas(const ModuleMemory& m, uint32_t list, Visit&& visit) {
  AreaListWalk w;
  if (!list) return w;
  for (;; ++w.count) {
    uint64_t a = uint64_t(list) + uint64_t(w.count) * sizeof(MouseArea32);
    if (w.count == AREA_LIST_LIMIT) return w.how = AreaListEnd::too_long, w;
    if (a > 0xffffffffu || !m.inside(uint32_t(a), sizeof(MouseArea32))) return w.how = AreaListEnd::outside, w;
    const MouseArea32 area = m.read<MouseArea32>(uint32_t(a));
    if (area.area_kind == AREA_LIST_END) return w;
    if (!visit(uint32_t(a), area, w.count)) return w.how = AreaListEnd::stopped, w;
  }
}

}  // namespace modfile
