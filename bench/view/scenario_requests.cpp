// The page's scenario requests, read by the bench's parser and bounded.
#include "view/scenario_requests.h"

#include <sstream>

#include "scenario/scenario.h"

namespace bench::view {
namespace {

// Bounds what the page sends before it reaches the module. A scenario file goes through the parser
// and comes back as steps in the grammar's own form; a batch to play is only split into lines
// here, and LiveGauge::play parses them. A false return can leave the output list partly filled,
// so callers must drop it.
constexpr size_t MAX_STEPS = 10000;
constexpr size_t MAX_LINE = 1000;
constexpr size_t MAX_PIXELS = 64;

}  // namespace

nlohmann::json parse_for_page(const std::string& text) {
  if (text.find('\0') != std::string::npos) return {{"ok", false}, {"error", "the file holds a NUL byte: it is no scenario"}};
  Scenario sc;
  std::string error;
  if (!parse_scenario_text(text, "", sc, error)) return {{"ok", false}, {"error", error}};
  if (sc.steps.size() > MAX_STEPS)
    return {{"ok", false}, {"error", "the page takes scenarios of at most " + std::to_string(MAX_STEPS) + " steps"}};
  nlohmann::json steps = nlohmann::json::array();
  for (const Step& s : sc.steps) {
    bool expect = s.kind == Step::EXPECT;
    steps.push_back({{"line", s.line},
                     {"text", format_step(s)},
                     {"expect", expect},
                     {"frame_file", expect && s.expect == Step::FRAME_FILE ? s.file : ""}});
  }
  return {{"ok", true}, {"steps", steps}};
}

bool step_lines(const std::string& body, std::vector<std::string>& lines, std::string& why) {
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are not kept, so the step numbers in play's errors count only the lines that
    // remain.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (line.size() > MAX_LINE || line.find('\0') != std::string::npos) {
      why = "a step is one line of at most " + std::to_string(MAX_LINE) + " characters";
      return false;
    }
    lines.push_back(line);
    // Tested after the push: exactly 10000 lines pass, and the next one is refused.
    if (lines.size() > MAX_STEPS) {
      why = "at most " + std::to_string(MAX_STEPS) + " steps a request";
      return false;
    }
  }
  return true;
}

bool pixel_list(const std::string& text, std::vector<std::pair<int, int>>& pixels, std::string& why) {
  // Filled in advance for the one refusal below, so `why` holds this text on success too and means
  // something only after false.
  why = "pixels are X,Y pairs split by ';', at most " + std::to_string(MAX_PIXELS) + " of them";
  std::istringstream in(text);
  // Empty text gives no pairs and succeeds. "3,4;" gives one pair, while ";3,4" fails on the empty
  // pair before the ';'.
  for (std::string pair; std::getline(in, pair, ';');) {
    size_t comma = pair.find(',');
    long long x = 0, y = 0;
    if (comma == std::string::npos || !parse_int(pair.substr(0, comma), x) || !parse_int(pair.substr(comma + 1), y) ||
        x < 0 || y < 0 || x > 4095 || y > 4095 || pixels.size() >= MAX_PIXELS)
      return false;
    pixels.push_back({int(x), int(y)});
  }
  return true;
}

}  // namespace bench::view
