// Where an element sits in words, and what looks like one.
#include "host/element_chain.h"
#include "host/area_list.h"

namespace host {

// Puts places and suspect words of an element chain into text for fault messages, and tests
// whether a pointer leads to an element.
std::string ChainPlace::text() const {
  std::string s = "root element";
  for (int i = 0; i < depth; ++i) s += " > child " + std::to_string(child[i]);
  return s;
}

// Low byte first, as in memory: 0x44434241 gives ABCD. One unprintable byte makes the whole result
// empty.
std::string as_text(uint32_t w) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char c = char(w >> (8 * i));
    if (c < 0x20 || c > 0x7e) return "";
    text += c;
  }
  return " (the text \"" + text + "\")";
}

bool looks_like_element(const Host& h, const ELEMENT_HEAD* e) {
  return h.in_image(e, sizeof *e) && (e->element_kind == STATIC_ELEMENT_KIND || e->element_kind == ICON_ELEMENT_KIND);
}

std::string area_list_unended() {
  return "the mouse-area list has no AREA_LIST_END inside the image within " + std::to_string(AREA_LIST_LIMIT) +
         " entries";
}

}  // namespace host
