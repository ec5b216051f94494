#include "frostpane.h"
#include "record_builders.h"

constinit char gauge_name[] = "frostpane";

extern STATIC_ELEMENT_800 background;
extern ICON_ELEMENT_800 ice_icon;

constinit FAILURE_ENTRY background_fail[] = {failure_list_end()};
constinit FAILURE_ENTRY ice_fail[] = {failure_list_end()};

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
    .gauge_header = header_800(gauge_name, element_lists.list, GAUGE_SIZE_STANDARD, mouse_rect, ice_event),
    .reset_done = 0,
    .ice_low_var = host_variable(ICE_LOW_VARIABLE),
    .ice_high_var = host_variable(ICE_HIGH_VARIABLE),
};

constinit HOST_VARIABLE anti_ice_var = {};
constinit HOST_VARIABLE anti_fog_var = {};

constinit STATIC_ELEMENT_800 background = static_element_800(&gauge_header.common, STATIC_FIELDS{
    .image_id = 5120,
    .image_flags = IMAGE_FLAGS_800,
    .children = element_lists.plist2,
    .failures = background_fail,
});

// Beside the background, not on it: the host is given the position as it stands.
constinit ICON_ELEMENT_800 ice_icon = icon_element_800(&gauge_header.common, ICON_FIELDS{
    .image_id = 4864,
    .x = 336,
    .y = 147,
    .image_flags = IMAGE_FLAGS_800,
    .image_count = 2,
    .state_routine = ice_icon_state,
    .failures = ice_fail,
});

extern "C" {
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header.common, MODULE_VERSION_800);
}
