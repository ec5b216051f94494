// Artwork from a picture: the alpha rule, the lift of colours too dark to
// show, and the palette, exact or by median cut.
#include "pictures/indexed_art.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace bench {
namespace {

constexpr size_t MOST_COLOURS = 256;

uint32_t channel(uint32_t rgb, int axis) { return rgb >> (16 - 8 * axis) & 0xFF; }

struct Shade {
  uint32_t rgb;
  uint64_t pixels;
};

// The picture's colours, ascending, with how many pixels have each.
std::vector<Shade> histogram(std::vector<uint32_t> colours) {
  std::sort(colours.begin(), colours.end());
  std::vector<Shade> shades;
  for (uint32_t c : colours)
    if (!shades.empty() && shades.back().rgb == c)
      ++shades.back().pixels;
    else
      shades.push_back({c, 1});
  return shades;
}

// A box of median cut: shades[begin, end).
struct Box {
  size_t begin, end;
  int axis = 0;      // its longest channel
  uint32_t extent = 0;  // and that channel's range
};

void measure(const std::vector<Shade>& shades, Box& box) {
  uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (size_t i = box.begin; i < box.end; ++i)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], channel(shades[i].rgb, a));
      hi[a] = std::max(hi[a], channel(shades[i].rgb, a));
    }
  box.axis = 0;
  for (int a = 1; a < 3; ++a)
    if (hi[a] - lo[a] > hi[box.axis] - lo[box.axis]) box.axis = a;
  box.extent = hi[box.axis] - lo[box.axis];
}

// Splits the widest box at its pixels' median along its longest channel
// until there are `most` boxes or none can split. Every tie is broken by
// position or by the whole colour, so the same picture gives the same boxes.
std::vector<Box> median_cut(std::vector<Shade>& shades, size_t most) {
  std::vector<Box> boxes{{0, shades.size()}};
  measure(shades, boxes[0]);
  while (boxes.size() < most) {
    size_t widest = 0;
    for (size_t i = 1; i < boxes.size(); ++i)
      if (boxes[i].extent > boxes[widest].extent) widest = i;
    Box box = boxes[widest];
    if (box.extent == 0) break;  // every box holds one colour
    const int axis = box.axis;
    std::sort(shades.begin() + box.begin, shades.begin() + box.end, [axis](const Shade& a, const Shade& b) {
      uint32_t ca = channel(a.rgb, axis), cb = channel(b.rgb, axis);
      return ca != cb ? ca < cb : a.rgb < b.rgb;
    });
    uint64_t total = 0, seen = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += shades[i].pixels;
    size_t cut = box.begin + 1;
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
      seen += shades[i].pixels;
      cut = i + 1;
      if (2 * seen >= total) break;
    }
    Box low{box.begin, cut}, high{cut, box.end};
    measure(shades, low);
    measure(shades, high);
    boxes[widest] = low;
    boxes.push_back(high);
  }
  return boxes;
}

// A box's colour: its pixels' mean, rounded; lifted if too dark to show.
uint32_t mean_colour(const std::vector<Shade>& shades, const Box& box) {
  uint64_t sum[3] = {0, 0, 0}, pixels = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int a = 0; a < 3; ++a) sum[a] += channel(shades[i].rgb, a) * shades[i].pixels;
    pixels += shades[i].pixels;
  }
  uint32_t rgb = 0;
  for (int a = 0; a < 3; ++a) rgb = rgb << 8 | uint32_t((sum[a] + pixels / 2) / pixels);
  return rgb == 0 || too_dark_to_show(rgb) ? VISIBLE_DARK : rgb;
}

// The palette's entries from `first` on, by red, so that the search for
// the nearest can stop once red alone is further than the best so far.
class NearestShade {
 public:
  NearestShade(const std::vector<uint32_t>& palette, size_t first) : palette_(palette) {
    for (size_t i = first; i < palette.size(); ++i) by_red_.push_back({channel(palette[i], 0), uint8_t(i)});
    std::sort(by_red_.begin(), by_red_.end());
  }
  // The nearest entry, the lowest index among equals.
  uint8_t of(uint32_t rgb) const {
    const int32_t red = int32_t(channel(rgb, 0));
    const size_t start = size_t(std::lower_bound(by_red_.begin(), by_red_.end(), std::make_pair(uint32_t(red), uint8_t(0))) -
                                by_red_.begin());
    int32_t best = INT32_MAX;
    uint8_t index = by_red_.front().second;
    auto consider = [&](size_t k) {
      const int32_t dr = int32_t(by_red_[k].first) - red;
      if (dr * dr > best) return false;
      int32_t d = dr * dr;
      for (int a = 1; a < 3; ++a) {
        int32_t e = int32_t(channel(palette_[by_red_[k].second], a)) - int32_t(channel(rgb, a));
        d += e * e;
      }
      if (d < best || (d == best && by_red_[k].second < index)) best = d, index = by_red_[k].second;
      return true;
    };
    for (size_t k = start; k < by_red_.size() && consider(k); ++k) {
    }
    for (size_t k = start; k-- > 0 && consider(k);) {
    }
    return index;
  }

 private:
  const std::vector<uint32_t>& palette_;
  std::vector<std::pair<uint32_t, uint8_t>> by_red_;
};

}  // namespace

bool index_artwork(const RgbaPicture& picture, IndexedArt& out, std::string& refusal) {
  const size_t count = size_t(picture.width) * size_t(picture.height);
  std::vector<uint32_t> colours(count);
  size_t partly = 0, first = 0;
  out = IndexedArt{};
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &picture.rgba[4 * i];
    const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    if (p[3] == 0) {
      colours[i] = 0;
    } else if (p[3] < 255) {
      if (!partly++) first = i;
    } else if (too_dark_to_show(rgb)) {
      colours[i] = VISIBLE_DARK;
      ++out.moved_dark;
    } else {
      colours[i] = rgb;
    }
    out.see_through += colours[i] == 0;
  }
  if (partly) {
    const size_t x = first % size_t(picture.width), y = first / size_t(picture.width);
    refusal = std::to_string(partly) + (partly == 1 ? " pixel is" : " pixels are") +
              " partly transparent (alpha between 1 and 254), the first at " + std::to_string(x) + "," +
              std::to_string(y) + " with alpha " + std::to_string(picture.rgba[4 * first + 3]) +
              "; the host either draws a pixel or leaves it, so flatten the picture onto black or make each "
              "pixel fully opaque or fully transparent";
    return false;
  }

  std::vector<Shade> shades = histogram(colours);
  out.picture_colours = shades.size();
  // The palette index of every 24-bit colour the picture has.
  std::vector<uint8_t> index_of(size_t(1) << 24);
  if (shades.size() <= MOST_COLOURS) {
    // Ascending, so black, when used, is entry 0.
    for (const Shade& s : shades) {
      index_of[s.rgb] = uint8_t(out.palette.size());
      out.palette.push_back(s.rgb);
    }
  } else {
    out.quantised = true;
    // Black stays exact: it is the see-through colour, not a shade to mix.
    const bool black = shades.front().rgb == 0;
    if (black) {
      out.palette.push_back(0);
      shades.erase(shades.begin());
    }
    const size_t first_shade = out.palette.size();
    for (const Box& box : median_cut(shades, MOST_COLOURS - first_shade)) out.palette.push_back(mean_colour(shades, box));
    // Each colour to the nearest shade, not only its box's: a box's mean
    // can be nearer a neighbour's colours than theirs is.
    const NearestShade nearest(out.palette, first_shade);
    for (const Shade& s : shades) index_of[s.rgb] = nearest.of(s.rgb);
  }
  out.width = picture.width;
  out.height = picture.height;
  out.indices.resize(count);
  for (size_t i = 0; i < count; ++i) out.indices[i] = index_of[colours[i]];
  return true;
}

}  // namespace bench
