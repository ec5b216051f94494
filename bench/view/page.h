// The page, built into the bench: its HTML with the script and the
// style sheet in line, so that one request with the token brings it all.
#pragma once

#include <string>

namespace bench::view {

std::string page();

}  // namespace bench::view
