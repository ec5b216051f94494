// Builders for the gauge's records, so that a gauge's data lists only its
// own values. Each is constexpr: the records it fills stay constinit, in
// the module's data as built, and every word it does not name is zero.
// The gauge owns every record it builds; what the host reads and writes
// in each is in records.h.
#pragma once

#include "module.h"

// Every word a builder does not name is zero, by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Linkage of a module with one gauge; module_version must match the
// header's version.
constexpr MODULE_LINKAGE gauge_linkage(GAUGE_HEADER* header, uint32_t module_version = MODULE_VERSION_610) {
  return {.module_id = MODULE_ID,
          .module_init = module_init,
          .module_deinit = module_deinit,
          .module_version = module_version,
          .gauges = {header, nullptr}};
}

// A version-800 header: no per-operation routines; the host sends
// services to `event_routine` and reads the mouse-area list from here.
// Goes with gauge_linkage(&header.common, MODULE_VERSION_800).
constexpr GAUGE_HEADER_800 header_800(const char* name, ELEMENT_HEAD** elements, uint32_t gauge_size,
                                      MOUSE_AREA* mouse_areas, EVENT_ROUTINE event_routine) {
  return {.common = {.header_version = HEADER_VERSION_800,
                     .name = name,
                     .elements = elements,
                     .gauge_size = gauge_size,
                     .mouse_areas = mouse_areas,
                     .event_routine = event_routine}};
}

// A stand-alone host variable by number, for variable_refresh; the host
// writes the rest. A record bound by name is all zero: {}.
constexpr HOST_VARIABLE host_variable(uint32_t var_id) { return {.var_id = var_id}; }

// What differs between elements, by name; owner_header comes from the
// builder. children: a null-terminated list, or null. failures: a list
// ended by FAILURE_LIST_END, or null.
struct STATIC_FIELDS {
  uint32_t image_id;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t image_flags;
  ELEMENT_HEAD** children = nullptr;
  FAILURE_ENTRY* failures = nullptr;
};

// var_id: the host variable the host refreshes into the icon's
// state_variable before each state_routine call (0 for none).
struct ICON_FIELDS {
  uint32_t image_id;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t image_flags;
  uint32_t image_count = 1;
  uint32_t var_id = 0;
  STATE_ROUTINE state_routine = nullptr;
  ELEMENT_HEAD** children = nullptr;
  FAILURE_ENTRY* failures = nullptr;
};

constexpr ELEMENT_HEAD element_head(uint32_t kind, GAUGE_HEADER* owner, uint32_t image_id, int32_t x, int32_t y,
                                    uint32_t image_flags, ELEMENT_HEAD** children, FAILURE_ENTRY* failures) {
  return {.element_kind = kind,
          .image_id = image_id,
          .position_x = x,
          .position_y = y,
          .owner_header = owner,
          .children = children,
          .failures = failures,
          .image_flags = image_flags};
}

constexpr STATIC_ELEMENT static_element(GAUGE_HEADER* owner, const STATIC_FIELDS& s) {
  return {.head = element_head(STATIC_ELEMENT_KIND, owner, s.image_id, s.x, s.y, s.image_flags, s.children,
                               s.failures)};
}

constexpr ICON_ELEMENT icon_element(GAUGE_HEADER* owner, const ICON_FIELDS& s) {
  return {.head = element_head(ICON_ELEMENT_KIND, owner, s.image_id, s.x, s.y, s.image_flags, s.children,
                               s.failures),
          .state_variable = {.var_id = s.var_id},
          .state_routine = s.state_routine,
          .image_count = s.image_count};
}

constexpr STATIC_ELEMENT_800 static_element_800(GAUGE_HEADER* owner, const STATIC_FIELDS& s) {
  return {.head = element_head(STATIC_ELEMENT_KIND, owner, s.image_id, s.x, s.y, s.image_flags, s.children,
                               s.failures)};
}

constexpr ICON_ELEMENT_800 icon_element_800(GAUGE_HEADER* owner, const ICON_FIELDS& s) {
  return {.head = element_head(ICON_ELEMENT_KIND, owner, s.image_id, s.x, s.y, s.image_flags, s.children,
                               s.failures),
          .state_variable = {.var_id = s.var_id},
          .image_mode = ICON_IMAGE_MODE_800,
          .image_count = s.image_count,
          .state_routine = s.state_routine};
}

// A failure-list entry, and the entry that ends the list.
constexpr FAILURE_ENTRY failure(uint32_t failure_id, uint32_t response) {
  return {.failure_id = failure_id, .failure_response = response};
}
constexpr FAILURE_ENTRY failure_list_end() { return {.failure_id = FAILURE_LIST_END}; }

// The entries that frame a mouse-area list, and a click area between them.
// `handler` is called for a click in the box while the areas are registered.
constexpr MOUSE_AREA area_marker(uint32_t kind) { return {.area_kind = kind, .cursor = AREA_CURSOR_NONE}; }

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

#pragma GCC diagnostic pop
