// The host's side of the one walk of a mouse-area list
// (modfile/record_walks.h): the same walk over the loaded module, handing
// each entry on as the record it is.
#pragma once

#include <string>

#include "host/host.h"
#include "modfile/record_walks.h"

namespace host {

using modfile::area_list_unended;
using modfile::AREA_LIST_LIMIT;
using modfile::AreaListEnd;
using modfile::AreaListWalk;

// `visit(area, index)` for each entry before the end; returning false
// stops the walk. A null list has no entries.
template <class Visit>
AreaListWalk walk_areas(const Host& h, MOUSE_AREA* list, Visit&& visit) {
  return modfile::walk_areas(h, word(list), [&](uint32_t a, const modfile::MouseArea32&, int n) {
    return visit(*reinterpret_cast<MOUSE_AREA*>(uintptr_t(a)), n);
  });
}

}  // namespace host
