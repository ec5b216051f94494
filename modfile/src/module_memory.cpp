// Words and text read out of a module's image.
#include "modfile/module_memory.h"

namespace modfile {

// Builds bounded reads on the inside() and copy() of the concrete image, asking inside() before
// each read.
uint32_t ModuleMemory::word_at(uint32_t address) const { return inside(address, 4) ? read<uint32_t>(address) : 0; }

std::string ModuleMemory::text_at(uint32_t address, size_t most, bool* ended) const {
  std::string text;
  // 64 bits wide, so that stepping past 0xffffffff ends the loop instead of wrapping to 0.
  uint64_t a = address;
  for (; a <= 0xffffffffu && inside(uint32_t(a), 1) && text.size() < most; ++a) {
    char c = read<char>(uint32_t(a));
    if (!c) break;
    text.push_back(c);
  }
  // Looks at the byte where the loop stopped: with `most` 4, "abcd" followed by a NUL still counts
  // as ended.
  if (ended) *ended = a <= 0xffffffffu && inside(uint32_t(a), 1) && read<char>(uint32_t(a)) == 0;
  return text;
}

}  // namespace modfile
