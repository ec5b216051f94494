#include "lamps.h"

constinit char gauge_name[] = "hatchlamp";

extern ICON_ELEMENT door_lamp;
extern ICON_ELEMENT slat_lamp;

constinit FAILURE_ENTRY fail[] = {
    {.failure_id = 1, .failure_response = 3},
    {.failure_id = 0},
};

constinit ELEMENT_HEAD* plist1[] = {&slat_lamp.head, nullptr};
constinit ELEMENT_HEAD* plist2[] = {&door_lamp.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

constinit GAUGE_HEADER gauge_header = {
    .header_version = HEADER_VERSION_610,
    .name = gauge_name,
    .elements = list,
    .query_routine = gauge_query,
    .install_routine = gauge_install,
    .initialize_routine = gauge_initialize,
    .update_routine = gauge_update,
    .generate_routine = gauge_generate,
    .draw_routine = gauge_draw,
    .kill_routine = gauge_kill,
    .gauge_size = 100,
};

constinit STATIC_ELEMENT background = {
    .head = {
        .element_kind = STATIC_ELEMENT_KIND,
        .image_id = 4096,
        .position_x = 0,
        .position_y = 0,
        .owner_header = &gauge_header,
        .children = plist2,
        .failures = nullptr,
        .image_flags = 1,
    },
};

constinit ICON_ELEMENT door_lamp = {
    .head = {
        .element_kind = ICON_ELEMENT_KIND,
        .image_id = 8195,
        .position_x = 0,
        .position_y = 0,
        .owner_header = &gauge_header,
        .children = plist1,
        .failures = fail,
        .image_flags = 6,
    },
    .state_variable = {.var_id = DOOR_VARIABLE},
    .state_routine = door_lamp_state,
    .image_count = 1,
};

constinit ICON_ELEMENT slat_lamp = {
    .head = {
        .element_kind = ICON_ELEMENT_KIND,
        .image_id = 8192,
        .position_x = 0,
        .position_y = 106,
        .owner_header = &gauge_header,
        .children = nullptr,
        .failures = fail,
        .image_flags = 6,
    },
    .state_variable = {.var_id = SLAT_VARIABLE},
    .state_routine = slat_lamp_state,
    .image_count = 1,
};

constinit MOUSE_AREA mouse_rect[] = {
    {.area_kind = AREA_GROUP_START, .cursor = -1},
    {.area_kind = AREA_CLICK, .box_x = 0, .box_y = 0, .box_width = 50, .box_height = 50,
     .cursor = AREA_CURSOR_HAND, .event_mask = AREA_EVENT_CLICK, .handler = door_lamp_press},
    {.area_kind = AREA_CLICK, .box_x = 0, .box_y = 106, .box_width = 50, .box_height = 50,
     .cursor = AREA_CURSOR_HAND, .event_mask = AREA_EVENT_CLICK, .handler = slat_lamp_press},
    {.area_kind = AREA_GROUP_END, .cursor = -1},
    {.area_kind = AREA_LIST_END, .cursor = -1},
};

extern "C" {
constinit MODULE_LINKAGE Linkage = {
    .module_id = MODULE_ID,
    .module_init = module_init,
    .module_deinit = module_deinit,
    .module_version = MODULE_VERSION_610,
    .gauges = {&gauge_header, nullptr},
};
}
