// The coverage sheet, laid out in rows: the background, then each icon's images.
#include "coverage/sheet.h"

#include <algorithm>

#include "checks/check.h"
#include "host/bitmap.h"
#include "modfile/mapped_image.h"
#include "coverage/tally.h"
#include "pictures/label_font.h"

namespace bench {
namespace {

constexpr int GAP = 8, LABEL = 12;
constexpr uint32_t GREEN = 0x20c040, RED = 0xe02020, GREY = 0x303030;

// False when the module has no such bitmap or it does not decode; the reason is dropped. The
// resource's address less the image base is its offset in the mapped bytes.
bool bitmap(const ModuleFile& f, uint32_t id, host::Bitmap& out) {
  modfile::Resource res;
  std::string why;
  if (modfile::find_resource(f.image, modfile::RESOURCE_BITMAP, id, res, why) != modfile::ResourceFind::found)
    return false;
  return host::decode_bitmap(f.image.bytes.data() + (res.address - f.image.base), res.size, out, why);
}

// Clipped to the frame, so a rectangle may lie partly or wholly outside: x of -3 with a width of 5
// fills columns 0 and 1.
void fill(host::Frame& f, int x, int y, int w, int h, uint32_t rgb) {
  for (int r = std::max(0, y); r < std::min(f.height, y + h); ++r)
    for (int c = std::max(0, x); c < std::min(f.width, x + w); ++c) f.rgba[size_t(r) * f.width + c] = host::rgba_word(rgb);
}

// The lines lie inside the rectangle: at x 8 with a width of 10 the sides are columns 8 and 17.
void outline(host::Frame& f, int x, int y, int w, int h, uint32_t rgb) {
  fill(f, x, y, w, 1, rgb);
  fill(f, x, y + h - 1, w, 1, rgb);
  fill(f, x, y, 1, h, rgb);
  fill(f, x + w - 1, y, 1, h, rgb);
}

// A third of the brightness, for what was never reached.
void dim(host::Frame& f, int x, int y, int w, int h) {
  for (int r = std::max(0, y); r < std::min(f.height, y + h); ++r)
    for (int c = std::max(0, x); c < std::min(f.width, x + w); ++c) {
      uint32_t rgb = f.pixel(c, r);
      // Each channel is divided by itself, so the hue stays about the same: 0x20c040 becomes
      // 0x0a4015.
      uint32_t d = (rgb >> 16 & 0xff) / 3 << 16 | (rgb >> 8 & 0xff) / 3 << 8 | (rgb & 0xff) / 3;
      f.rgba[size_t(r) * f.width + c] = host::rgba_word(d);
    }
}

}  // namespace

// Works in two passes: the first decodes the images and adds up the size, the second draws. Both
// must step by the same widths and heights, or cells would run over each other or off the frame.
bool draw_coverage_sheet(const std::string& module, const ModuleParts& parts, const Reached& r, host::Frame& out,
                         std::string& why) {
  ModuleFile f;
  Findings found;
  if (!read_module_file(module, f, found) || !f.unmapped.empty()) {
    why = "'" + module + "' cannot be read for its bitmaps";
    return false;
  }
  host::Bitmap background;
  bool has_background = bitmap(f, parts.background, background);
  struct Row {
    const IconPart* icon;
    std::vector<host::Bitmap> images;
    int height = 0, width = 0;
  };
  std::vector<Row> rows;
  int width = has_background ? background.width + 2 * GAP : 0;
  int height = has_background ? background.height + 2 * GAP : GAP;
  for (const IconPart& icon : parts.icons) {
    // The width starts with the left margin, and each cell brings its own gap: cells of 40 and 60
    // give 8 + 48 + 68 = 124.
    Row row{&icon, {}, 0, GAP};
    for (uint32_t s = 0; s < icon.images; ++s) {
      host::Bitmap b;
      bitmap(f, icon.image + s, b);
      // Reckoned with the longer label even for an image that was shown, so the layout does not
      // shift with what the runs reached.
      int cell = std::max(b.width, label_width(LABEL, std::to_string(icon.image + s) + " never shown"));
      row.width += cell + GAP;
      // The label sits 2 pixels under its image, which leaves 2 more below it. The tallest image
      // sets the height of the row.
      row.height = std::max(row.height, b.height + LABEL + 4);
      row.images.push_back(std::move(b));
    }
    width = std::max(width, row.width);
    height += row.height + GAP;
    rows.push_back(std::move(row));
  }
  out.width = std::max(width, 1);
  out.height = std::max(height, 1);
  out.rgba.assign(size_t(out.width) * out.height, host::rgba_word(GREY));
  if (has_background) {
    host::blit(out, background, GAP, GAP, true);
    for (const AreaPart& a : counted_areas(parts, r)) {
      auto it = r.clicked.find(a.index);
      // Green takes every event the area handles: with events 5 and only 1 sent, 1 & 5 is 1 and
      // the outline is red.
      bool all = it != r.clicked.end() && (it->second & a.events) == a.events;
      outline(out, GAP + a.x, GAP + a.y, a.width, a.height, all ? GREEN : RED);
    }
  }
  // The same start as height had in the first pass.
  int y = has_background ? background.height + 2 * GAP : GAP;
  for (const Row& row : rows) {
    auto seen = r.shown.find(row.icon->image);
    int x = GAP;
    for (uint32_t s = 0; s < row.images.size(); ++s) {
      const host::Bitmap& b = row.images[s];
      bool shown = seen != r.shown.end() && seen->second.count(int(s));
      std::string label = std::to_string(row.icon->image + s) + (shown ? "" : " never shown");
      host::blit(out, b, x, y, true);
      // After the blit, since dim() darkens the pixels already in the frame; the label is drawn
      // later and keeps its full brightness.
      if (!shown) dim(out, x, y, b.width, b.height);
      // Placed under its own image, not at the foot of the row. On a failure out is left partly
      // drawn.
      if (!draw_label(out, x, y + b.height + 2, LABEL, label)) {
        why = "the bench's label font is missing";
        return false;
      }
      x += std::max(b.width, label_width(LABEL, std::to_string(row.icon->image + s) + " never shown")) + GAP;
    }
    y += row.height + GAP;
  }
  return true;
}

}  // namespace bench
