// The page, built into the bench: its HTML with the style sheet in line,
// and its scripts, each an ES module served as a file of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bench::view {

// Where the page's scripts are served: page.js is the one the HTML loads.
constexpr std::string_view SCRIPT_PATH = "/page/";

std::string page();

struct PageScript {
  std::string_view name;  // "stage.js"
  std::string_view text;
};
// Every script of page/, in the order of their names.
const std::vector<PageScript>& page_scripts();

}  // namespace bench::view
