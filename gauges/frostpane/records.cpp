#include "frostpane.h"
#include "record_builders.h"

constinit char gauge_name[] = "frostpane";

extern STATIC_ELEMENT_800 background;
extern ICON_ELEMENT_800 ice_icon;

constinit FAILURE_ENTRY background_fail[] = {{.failure_id = 0}};
constinit FAILURE_ENTRY ice_fail[] = {{.failure_id = 0}};

// The element list holds the root alone; keeping plist2 right behind it
// makes that visible in the data (the next word is no null).
struct ELEMENT_LISTS {
  ELEMENT_HEAD* list[1];
  ELEMENT_HEAD* plist2[2];
};
static_assert(offsetof(ELEMENT_LISTS, plist2) == 4);

constinit ELEMENT_LISTS element_lists = {
    .list = {&background.head},
    .plist2 = {&ice_icon.head, nullptr},
};

constinit MOUSE_AREA mouse_rect[] = {
    area_marker(AREA_GROUP_START),
    area_marker(AREA_GROUP_END),
    area_marker(AREA_LIST_END),
};

constinit HEADER_BLOCK header_block = {
    .gauge_header = {
        .common = {
            .header_version = HEADER_VERSION_800,
            .name = gauge_name,
            .elements = element_lists.list,
            .gauge_size = 100,
            .mouse_areas = mouse_rect,
            .event_routine = ice_event,
        },
    },
    .reset_done = 0,
    .ice_low_var = {.var_id = ICE_LOW_VARIABLE},
    .ice_high_var = {.var_id = ICE_HIGH_VARIABLE},
};

constinit HOST_VARIABLE anti_ice_var = {};
constinit HOST_VARIABLE anti_fog_var = {};

constinit STATIC_ELEMENT_800 background = {
    .head = {
        .element_kind = STATIC_ELEMENT_KIND,
        .image_id = 5120,
        .position_x = 0,
        .position_y = 0,
        .owner_header = &gauge_header.common,
        .children = element_lists.plist2,
        .failures = background_fail,
        .image_flags = 0x83,
    },
};

constinit ICON_ELEMENT_800 ice_icon = {
    .head = {
        .element_kind = ICON_ELEMENT_KIND,
        .image_id = 4864,
        .position_x = 336,
        .position_y = 147,
        .owner_header = &gauge_header.common,
        .children = nullptr,
        .failures = ice_fail,
        .image_flags = 0x83,
    },
    .image_mode = 3,
    .image_count = 2,
    .state_routine = ice_icon_state,
};

extern "C" {
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header.common, MODULE_VERSION_800);
}
