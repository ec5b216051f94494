/*
 * Passes the host's calls back to its own operation table with the gauge's root element, fetching
 * the table through panels() each time. Install comes first, since it creates the image data whose
 * address the mouse areas are given.
 */
#include "gauge_routines.h"

static ELEMENT_HEAD* root() { return list[0]; }

void __stdcall gauge_query() { panels()->elements_query(root()); }

void __stdcall gauge_initialize() { panels()->elements_initialize(root()); }

void __stdcall gauge_generate(uint32_t value) { panels()->elements_generate(root(), value); }

void __stdcall gauge_draw() { panels()->elements_draw(root()); }

void forward_install(MODULE_HANDLE module) {
  panels()->elements_install(root(), module);
  // image_data exists only once elements_install has returned.
  void* host_record = static_cast<char*>(background.image_data) + 4;
  panels()->mouse_areas_install(mouse_rect, &gauge_header, host_record);
  panels()->mouse_areas_register(mouse_rect, &gauge_header);
}

void forward_update() { panels()->elements_update(root()); }

// The areas go first, so no click reaches a handler while the elements are torn down.
void forward_kill() {
  panels()->mouse_areas_unregister(mouse_rect, &gauge_header);
  panels()->elements_kill(root());
}
