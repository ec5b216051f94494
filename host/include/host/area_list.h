// The one walk of a mouse-area list, used by the host and by every check:
// from the first entry up to its AREA_LIST_END, every entry inside the
// module image, at most AREA_LIST_LIMIT of them.
#pragma once

#include <string>

#include "host/host.h"

namespace host {

constexpr int AREA_LIST_LIMIT = 64;

enum class AreaListEnd {
  end,       // AREA_LIST_END was met, at `count`
  stopped,   // the visit asked to stop
  outside,   // an entry lay outside the module image
  too_long,  // no AREA_LIST_END within AREA_LIST_LIMIT entries
};
struct AreaListWalk {
  AreaListEnd how = AreaListEnd::end;
  int count = 0;  // entries visited
  bool ended() const { return how == AreaListEnd::end || how == AreaListEnd::stopped; }
};

// The words for a list that never ends: "the mouse-area list has no
// AREA_LIST_END inside the image within 64 entries".
std::string area_list_unended();

// `visit(area, index)` for each entry before the end; returning false
// stops the walk. A null list has no entries.
template <class Visit>
AreaListWalk walk_areas(const Host& h, MOUSE_AREA* list, Visit&& visit) {
  AreaListWalk w;
  if (!list) return w;
  for (;; ++w.count) {
    MOUSE_AREA* a = list + w.count;
    if (w.count == AREA_LIST_LIMIT) return w.how = AreaListEnd::too_long, w;
    if (!h.in_image(a, sizeof *a)) return w.how = AreaListEnd::outside, w;
    if (a->area_kind == AREA_LIST_END) return w;
    if (!visit(*a, w.count)) return w.how = AreaListEnd::stopped, w;
  }
}

}  // namespace host
