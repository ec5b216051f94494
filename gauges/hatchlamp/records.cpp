#include "lamps.h"
#include "record_builders.h"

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
    area_marker(AREA_GROUP_START),
    click_area(0, 0, 50, 50, door_lamp_press),
    click_area(0, 106, 50, 50, slat_lamp_press),
    area_marker(AREA_GROUP_END),
    area_marker(AREA_LIST_END),
};

extern "C" {
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header);
}
