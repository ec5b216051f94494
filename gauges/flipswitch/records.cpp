#include "switch.h"

constinit char gauge_name[] = "QMR Panel 4 Switch";

constinit FAILURE_ENTRY fail[] = {
    {.failure_id = 1, .failure_response = 0},
    {.failure_id = 0},
};

constinit ELEMENT_HEAD* plist1[] = {&panelon.head, nullptr};
constinit ELEMENT_HEAD* plist2[] = {&paneloff.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

constinit GAUGE_HEADER gauge_header = {
    .header_version = HEADER_VERSION_610,
    .name = gauge_name,
    .elements = list,
    .query_routine = gauge_query,
    .install_routine = switch_install,
    .initialize_routine = gauge_initialize,
    .update_routine = switch_update,
    .generate_routine = gauge_generate,
    .draw_routine = gauge_draw,
    .kill_routine = switch_kill,
    .gauge_size = 38,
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

// The two levers carry no state routine and no variable: the switch's
// own code shows one and hides the other. The switch starts down.
constinit ICON_ELEMENT paneloff = {
    .head = {
        .element_kind = ICON_ELEMENT_KIND,
        .image_id = 8195,
        .position_x = 21,
        .position_y = 20,
        .owner_header = &gauge_header,
        .children = plist1,
        .failures = fail,
        .image_flags = 3,
    },
    .state_variable = {.var_id = 0},
    .state_routine = nullptr,
    .image_count = 2,
};

constinit ICON_ELEMENT panelon = {
    .head = {
        .element_kind = ICON_ELEMENT_KIND,
        .image_id = 8192,
        .position_x = 23,
        .position_y = 15,
        .owner_header = &gauge_header,
        .children = nullptr,
        .failures = fail,
        .image_flags = HIDE_ELEMENT | 3,
    },
    .state_variable = {.var_id = 0},
    .state_routine = nullptr,
    .image_count = 2,
};

constinit HOST_VARIABLE ticks = {.var_id = TICK_VARIABLE};

constinit MOUSE_AREA mouse_rect[] = {
    {.area_kind = AREA_GROUP_START, .cursor = -1},
    {.area_kind = AREA_CLICK, .box_x = 0, .box_y = 0, .box_width = 40, .box_height = 60,
     .cursor = AREA_CURSOR_HAND, .event_mask = AREA_EVENT_CLICK, .handler = switch_press},
    {.area_kind = AREA_GROUP_END, .cursor = -1},
    {.area_kind = AREA_LIST_END, .cursor = -1},
};

constinit SOUND_RECORD master = {.resource_name = "CLICK", .buffer_set = nullptr};
constinit SOUND_RECORD* sound_list[] = {&master, nullptr};

extern "C" {
constinit MODULE_LINKAGE Linkage = {
    .module_id = MODULE_ID,
    .module_init = module_init,
    .module_deinit = module_deinit,
    .module_version = MODULE_VERSION_610,
    .gauges = {&gauge_header, nullptr},
};
}
