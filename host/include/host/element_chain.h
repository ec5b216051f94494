// The host's side of the one walk of the element chain
// (modfile/record_walks.h): the same walk over the loaded module, handing
// each element on as the record it is.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"
#include "modfile/record_walks.h"

namespace host {

using modfile::as_text;
using modfile::ChainPlace;
using modfile::CHAIN_MAX_CHILDREN;
using modfile::CHAIN_MAX_DEPTH;
using modfile::CHAIN_MAX_ELEMENTS;

// `visit(element, place)` for each sound element; `problem(words, place)`
// for each fault of the shape, `place` being where it was met.
template <class Visit, class Problem>
void walk_chain(const Host& h, ELEMENT_HEAD* root, Visit&& visit, Problem&& problem) {
  modfile::walk_chain(
      h, h.version_800(), word(root),
      [&](uint32_t e, const modfile::ElementHead32&, const ChainPlace& at) {
        visit(reinterpret_cast<ELEMENT_HEAD*>(uintptr_t(e)), at);
      },
      problem);
}

}  // namespace host
