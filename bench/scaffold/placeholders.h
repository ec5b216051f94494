// How a template's words are filled in: @KEY@ stands for a value that
// the scaffold gives at the time it writes the file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace bench {

struct Placeholder {
  std::string_view key;  // KEY of @KEY@
  std::string value;
};

// `text` with every @KEY@ of `values` replaced in one pass, so a value is
// never itself filled in. Any other @WORD@ stays as it is, for a later
// filling (new fills @NAME@ itself).
std::string filled_in(std::string_view text, std::span<const Placeholder> values);

}  // namespace bench
