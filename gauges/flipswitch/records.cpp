#include "record_builders.h"
#include "switch.h"

constinit char gauge_name[] = "QMR Panel 4 Switch";

constinit FAILURE_ENTRY fail[] = {
    {.failure_id = 1, .failure_response = 0},
    {.failure_id = 0},
};

constinit ELEMENT_HEAD* plist1[] = {&panelon.head, nullptr};
constinit ELEMENT_HEAD* plist2[] = {&paneloff.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

constinit GAUGE_HEADER gauge_header = header_610(gauge_name, list, 38, switch_install, switch_update, switch_kill);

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
    area_marker(AREA_GROUP_START),
    click_area(0, 0, 40, 60, switch_press),
    area_marker(AREA_GROUP_END),
    area_marker(AREA_LIST_END),
};

constinit SOUND_RECORD master = {.resource_name = "CLICK", .buffer_set = nullptr};
constinit SOUND_RECORD* sound_list[] = {&master, nullptr};

extern "C" {
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header);
}
