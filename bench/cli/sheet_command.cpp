// gaugebench sheet: a scenario's labelled frames laid out in one PNG.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/options.h"
#include "session/exit_codes.h"
#include "pictures/png.h"
#include "pictures/label_font.h"
#include "session/replay.h"
#include "scenario/scenario.h"

namespace bench {
namespace {

const char* SHEET_HELP =
    "usage: gaugebench sheet MODULE SCENARIO [--timeout S] -o FILE.png\n"
    "\n"
    "Runs SCENARIO against MODULE and lays every frame it draws side by side,\n"
    "each with its label under it, in one picture. The scenario's expect steps\n"
    "are checked too; see gaugebench run --help for the language. The module\n"
    "runs in a child process (--timeout S as for run: {--timeout}); the\n"
    "sheet is written only when it has finished.\n";

constexpr int PAD = 12;
constexpr int LABEL_PIXELS = 13;
constexpr int COLUMNS = 5;
constexpr int SMALL_GAUGE = 160;  // pixels: smaller gauges are enlarged

struct Labelled {
  std::string label;
  host::Frame frame;
};

// Long labels break at spaces to fit the cell.
std::vector<std::string> wrap(const std::string& text, int width) {
  // Greedy: a word joins the line while the joined text still measures within `width`. A single
  // word wider than that is kept whole, since a break needs a non-empty line before it. Empty text
  // gives no lines.
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t next = text.find(' ', i);
    std::string word = text.substr(i, next == std::string::npos ? std::string::npos : next - i);
    std::string tried = line.empty() ? word : line + " " + word;
    if (!line.empty() && label_width(LABEL_PIXELS, tried) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = tried;
    }
    if (next == std::string::npos) break;
    i = next + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Small gauges are shown at a whole multiple of their size, so that
// their pixels can be told apart.
host::Frame enlarged(const host::Frame& f, int scale) {
  if (scale == 1) return f;
  host::Frame big;
  big.width = f.width * scale;
  big.height = f.height * scale;
  big.rgba.resize(size_t(big.width) * big.height);
  // Each target pixel copies the source pixel at its coordinates divided by the scale: at scale 3,
  // columns 0 to 2 show source column 0 and columns 3 to 5 show column 1.
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) big.rgba[size_t(y) * big.width + x] = f.rgba[size_t(y / scale) * f.width + x / scale];
  return big;
}

host::Frame compose(std::vector<Labelled> cells) {
  // Starting at 1 keeps the division below from dividing by zero when the frames have no size.
  int largest = 1;
  for (const Labelled& c : cells) largest = std::max({largest, c.frame.width, c.frame.height});
  // One factor serves the whole sheet, so the gauges keep their relative sizes. The division drops
  // the remainder: a largest side of 50 gives 3, 100 gives 1, and 200 gives 0, which is raised to
  // 1.
  int scale = std::max(1, SMALL_GAUGE / largest);
  for (Labelled& c : cells) c.frame = enlarged(c.frame, scale);
  int cell_w = 0, cell_h = 0;
  for (const Labelled& c : cells) {
    cell_w = std::max(cell_w, c.frame.width);
    cell_h = std::max(cell_h, c.frame.height);
  }
  cell_w = std::max(cell_w, 96);
  int label_lines = 1;
  // The wrap width is PAD more than the cell, so a centred label may reach 6 pixels into the gap
  // on either side. The drawing loop must wrap with the same width, or the height reserved here no
  // longer fits.
  for (const Labelled& c : cells) label_lines = std::max(label_lines, int(wrap(c.label, cell_w + PAD).size()));
  int label_h = label_lines * (LABEL_PIXELS + 3) + 4;
  int columns = std::min<int>(COLUMNS, int(cells.size()));
  // Rounds up: 7 cells in 5 columns give (7 + 4) / 5 = 2 rows. An empty list would divide by zero
  // here, so the caller turns it away first.
  int rows = (int(cells.size()) + columns - 1) / columns;
  host::Frame sheet;
  sheet.width = PAD + columns * (cell_w + PAD);
  sheet.height = PAD + rows * (cell_h + label_h + PAD);
  sheet.rgba.assign(size_t(sheet.width) * sheet.height, host::rgba_word(0x303030));
  for (size_t i = 0; i < cells.size(); ++i) {
    const Labelled& c = cells[i];
    int x0 = PAD + int(i % columns) * (cell_w + PAD);
    int y0 = PAD + int(i / columns) * (cell_h + label_h + PAD);
    int fx = x0 + (cell_w - c.frame.width) / 2;
    for (int y = 0; y < c.frame.height; ++y)
      std::copy_n(&c.frame.rgba[size_t(y) * c.frame.width], size_t(c.frame.width),
                  &sheet.rgba[size_t(y0 + y) * sheet.width + fx]);
    // Measured from the cell's height, not the frame's, so labels along a row line up under frames
    // of different heights.
    int ly = y0 + cell_h + 4;
    for (const std::string& line : wrap(c.label, cell_w + PAD)) {
      draw_label(sheet, x0 + (cell_w - label_width(LABEL_PIXELS, line)) / 2, ly, LABEL_PIXELS, line);
      ly += LABEL_PIXELS + 3;
    }
  }
  return sheet;
}

}  // namespace

int sheet_command(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string output;
  int timeout = DEFAULT_TIMEOUT_SECONDS;
  const Options options = {
      {.flag = "-o", .value = "FILE.png", .missing = "{flag} needs a file name",
       .take = [&](const std::string& v, long long) { return output = v, GO_ON; }},
      timeout_option(timeout),
  };
  auto help = [&] { std::fputs(filled_help(SHEET_HELP, options, 0).c_str(), stdout); };
  auto given = [&](const std::string& a) { return positional.push_back(a), GO_ON; };
  if (int code = parse_options("sheet", options, argc, argv, given, help); code != GO_ON) return code;
  if (positional.size() != 2 || output.empty()) {
    say(stderr, "gaugebench sheet: needs MODULE SCENARIO -o FILE.png; see gaugebench sheet --help\n");
    return 2;
  }
  Scenario sc;
  std::string error;
  if (ScenarioRefusal why; !parse_scenario_file(positional[1], sc, error, &why)) {
    say(stderr, "gaugebench sheet: %s\n", error.c_str());
    return scenario_exit_code(why);
  }
  std::vector<Labelled> cells;
  ReplayOptions o;
  o.timeout_seconds = timeout;
  o.on_frame = [&](const Step& step, host::Frame& f) { cells.push_back({step.label, std::move(f)}); };
  Replay run = replay(positional[0], sc, o);
  return report_run("sheet", positional[0], run, [&] {
    if (cells.empty()) {
      say(stderr, "gaugebench sheet: %s draws no frame; add 'frame LABEL' steps\n", positional[1].c_str());
      return false;
    }
    std::string err;
    if (write_png(output, compose(cells), err)) return true;
    say(stderr, "gaugebench sheet: %s\n", err.c_str());
    return false;
  });
}

}  // namespace bench
