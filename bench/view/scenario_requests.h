// What the page sends for its scenarios, read and bounded before use.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace bench::view {

// A scenario's text through the bench's parser: {"ok": true, "steps":
// [{"line", "text" (the step in the grammar's own form), "expect",
// "frame_file" (the reference an expect frame step names, or "")}]},
// or {"ok": false, "error": "LINE: what"}.
nlohmann::json parse_for_page(const std::string& text);
// Step lines, one a line, for LiveGauge::play; false with why.
bool step_lines(const std::string& body, std::vector<std::string>& lines, std::string& why);
// "X,Y;X,Y": the pixels picked on the stage; false with why.
bool pixel_list(const std::string& text, std::vector<std::pair<int, int>>& pixels, std::string& why);

}  // namespace bench::view
