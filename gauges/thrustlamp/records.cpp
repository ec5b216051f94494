#include "lamps.h"
#include "record_builders.h"

constinit char gauge_name[] = "TOVEKS REVERSER AND REVERSERUNLOCK SET";

extern ICON_ELEMENT thrust_lamp;
extern ICON_ELEMENT unlock_lamp;

constinit FAILURE_ENTRY fail[] = {
    {.failure_id = 1, .failure_response = 3},
    {.failure_id = 0},
};

constinit ELEMENT_HEAD* plist1[] = {&unlock_lamp.head, nullptr};
constinit ELEMENT_HEAD* plist2[] = {&thrust_lamp.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

constinit GAUGE_HEADER gauge_header = header_610(gauge_name, list, 100);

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

constinit ICON_ELEMENT thrust_lamp = {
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
    .state_variable = {.var_id = REVERSER_VARIABLE},
    .state_routine = thrust_lamp_state,
    .image_count = 1,
};

constinit ICON_ELEMENT unlock_lamp = {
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
    .state_variable = {.var_id = REVERSER_VARIABLE},
    .state_routine = unlock_lamp_state,
    .image_count = 1,
};

constinit MOUSE_AREA mouse_rect[] = {
    area_marker(AREA_GROUP_START),
    click_area(0, 0, 50, 50, thrust_lamp_press),
    click_area(0, 106, 50, 50, unlock_lamp_press),
    area_marker(AREA_GROUP_END),
    area_marker(AREA_LIST_END),
};

extern "C" {
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header);
}
