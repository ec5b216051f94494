// The words every gauge's records share, so that a gauge's data lists
// only its own values. Each builder is constexpr: the records it fills
// stay constinit, in the module's data as built.
#pragma once

#include "module.h"

// Linkage of a module with one gauge.
constexpr MODULE_LINKAGE gauge_linkage(GAUGE_HEADER* header, uint32_t module_version = MODULE_VERSION_610) {
  return {.module_id = MODULE_ID,
          .module_init = module_init,
          .module_deinit = module_deinit,
          .module_version = module_version,
          .gauges = {header, nullptr}};
}

// The entries that frame a mouse-area list, and a click area between them.
constexpr MOUSE_AREA area_marker(uint32_t kind) { return {.area_kind = kind, .cursor = -1}; }

constexpr MOUSE_AREA click_area(int32_t x, int32_t y, int32_t width, int32_t height, AREA_HANDLER handler) {
  return {.area_kind = AREA_CLICK,
          .box_x = x,
          .box_y = y,
          .box_width = width,
          .box_height = height,
          .cursor = AREA_CURSOR_HAND,
          .event_mask = AREA_EVENT_CLICK,
          .handler = handler};
}
