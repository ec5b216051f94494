// The one walk of a gauge's element chain, used by the host and by every
// check: depth first, parent before children, as the host draws. A fault
// in the chain's shape (a pointer outside the image, a loop, an element of
// no known kind or running past the image, a child list without its null
// end, a chain deeper than the host follows) is told once, in words, and
// the walk does not go below it.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"
#include "modfile/words.h"

namespace host {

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

// True when p points at the head of an element of a known kind inside
// the module image.
bool looks_like_element(const Host& h, const ELEMENT_HEAD* p);

// `visit(element, place)` for each sound element; `problem(words, place)`
// for each fault of the shape, `place` being where it was met.
template <class Visit, class Problem>
void walk_chain(const Host& h, ELEMENT_HEAD* root, Visit&& visit, Problem&& problem) {
  ELEMENT_HEAD* seen[CHAIN_MAX_ELEMENTS];
  size_t count = 0;
  ChainPlace place;
  auto go = [&](auto& self, ELEMENT_HEAD* e) -> void {
    if (place.depth >= CHAIN_MAX_DEPTH || count >= CHAIN_MAX_ELEMENTS)
      return problem("the element chain goes deeper than the " + std::to_string(CHAIN_MAX_DEPTH) +
                         " levels and " + std::to_string(CHAIN_MAX_ELEMENTS) + " elements the host follows",
                     place);
    if (!h.in_image(e, sizeof(ELEMENT_HEAD)))
      return problem("element " + hex(word(e)) + " lies outside the module image", place);
    // Chains are a few elements long: a look back is cheaper than a set.
    for (size_t i = 0; i < count; ++i)
      if (seen[i] == e) return problem("the element chain loops back to element " + hex(word(e)), place);
    if (e->element_kind != STATIC_ELEMENT_KIND && e->element_kind != ICON_ELEMENT_KIND)
      return problem("element " + hex(word(e)) + " has kind " + std::to_string(e->element_kind) +
                         " (0 static or 4 icon)",
                     place);
    if (!h.in_image(e, element_size(h.header(), e)))
      return problem("element " + hex(word(e)) + " runs past the module image", place);
    seen[count++] = e;
    visit(e, static_cast<const ChainPlace&>(place));
    if (!e->children) return;
    for (int n = 0;; ++n) {
      ELEMENT_HEAD** c = e->children + n;
      if (n == CHAIN_MAX_CHILDREN || !h.in_image(c, sizeof *c))
        return problem("its child list " + hex(word(e->children)) + " has no null end inside the module image", place);
      if (!*c) return;
      // Past the first child, a word that is no element is most likely
      // whatever the linker put after a list that lacks its null end.
      if (n > 0 && !looks_like_element(h, *c))
        return problem("its child list has no null end: entry " + std::to_string(n) + " holds " + hex(word(*c)) +
                           as_text(word(*c)) + ", which is no element; end the list with a null pointer",
                       place);
      place.child[place.depth++] = uint8_t(n);
      self(self, *c);
      --place.depth;
    }
  };
  if (root) go(go, root);
}

}  // namespace host
