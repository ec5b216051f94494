// A template's @KEY@ placeholders filled in, as placeholders.h says.
#include "scaffold/placeholders.h"

namespace bench {

std::string filled_in(std::string_view text, std::span<const Placeholder> values) {
  std::string out;
  size_t at = 0;
  for (size_t open = text.find('@'); open != std::string_view::npos; open = text.find('@', at)) {
    size_t close = text.find('@', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view key = text.substr(open + 1, close - open - 1);
    const Placeholder* found = nullptr;
    for (const Placeholder& p : values)
      if (p.key == key) found = &p;
    out.append(text.substr(at, open - at));
    // An unknown word keeps its first @ only, so its second may open a key.
    out.append(found ? std::string_view(found->value) : text.substr(open, 1));
    at = found ? close + 1 : open + 1;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace bench
