/*
 * Builds the static records of a two-lamp gauge. The header's list leads to the background, whose
 * children hold the door lamp, whose own children hold the slat lamp, so a walk reaches them in
 * that order. Each lamp ties a variable to the routine that turns it into an image state, and
 * mouse_rect ties a box to each press routine.
 */
#include "lamps.h"
#include "record_builders.h"

constinit char gauge_name[] = "hatchlamp";

extern ICON_ELEMENT door_lamp;
extern ICON_ELEMENT slat_lamp;

constinit FAILURE_ENTRY fail[] = {
    failure(FAILURE_ID_STANDARD, FAILURE_RESPONSE_LAMP),
    failure_list_end(),
};

// The null ends the list; a walk takes entries until it meets one.
constinit ELEMENT_HEAD* plist1[] = {&slat_lamp.head, nullptr};
constinit ELEMENT_HEAD* plist2[] = {&door_lamp.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

constinit GAUGE_HEADER gauge_header = header_610(gauge_name, list, GAUGE_SIZE_STANDARD);

constinit STATIC_ELEMENT background = static_element(&gauge_header, STATIC_FIELDS{
    .image_id = 4096,
    .image_flags = IMAGE_FLAGS_BACKGROUND,
    .children = plist2,
});

constinit ICON_ELEMENT door_lamp = icon_element(&gauge_header, ICON_FIELDS{
    .image_id = 8195,
    .image_flags = IMAGE_FLAGS_LAMP,
    .var_id = DOOR_VARIABLE,
    .state_routine = door_lamp_state,
    .children = plist1,
    .failures = fail,
});

constinit ICON_ELEMENT slat_lamp = icon_element(&gauge_header, ICON_FIELDS{
    .image_id = 8192,
    .y = 106,
    .image_flags = IMAGE_FLAGS_LAMP,
    .var_id = SLAT_VARIABLE,
    .state_routine = slat_lamp_state,
    .failures = fail,
});

// The second box starts at 106, the slat lamp's y, so a lamp and its box must move together.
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
