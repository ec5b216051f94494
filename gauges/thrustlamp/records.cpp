/*
 * Builds the static records of a gauge whose two lamps read the same variable through different
 * state routines. The chain runs from the background to the thrust lamp and from there to the
 * unlock lamp. At -500 the unlock lamp (threshold -1) is lit and the thrust lamp (threshold -2000)
 * dark; at -2000 both are lit.
 */
#include "lamps.h"
#include "record_builders.h"

constinit char gauge_name[] = "TOVEKS REVERSER AND REVERSERUNLOCK SET";

extern ICON_ELEMENT thrust_lamp;
extern ICON_ELEMENT unlock_lamp;

constinit FAILURE_ENTRY fail[] = {
    failure(FAILURE_ID_STANDARD, FAILURE_RESPONSE_LAMP),
    failure_list_end(),
};

// Lists are joined through the lamps' children, so dropping the thrust lamp would cut off the
// unlock lamp too.
constinit ELEMENT_HEAD* plist1[] = {&unlock_lamp.head, nullptr};
constinit ELEMENT_HEAD* plist2[] = {&thrust_lamp.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

constinit GAUGE_HEADER gauge_header = header_610(gauge_name, list, GAUGE_SIZE_STANDARD);

constinit STATIC_ELEMENT background = static_element(&gauge_header, STATIC_FIELDS{
    .image_id = 4096,
    .image_flags = IMAGE_FLAGS_BACKGROUND,
    .children = plist2,
});

constinit ICON_ELEMENT thrust_lamp = icon_element(&gauge_header, ICON_FIELDS{
    .image_id = 8195,
    .image_flags = IMAGE_FLAGS_LAMP,
    .var_id = REVERSER_VARIABLE,
    .state_routine = thrust_lamp_state,
    .children = plist1,
    .failures = fail,
});

constinit ICON_ELEMENT unlock_lamp = icon_element(&gauge_header, ICON_FIELDS{
    .image_id = 8192,
    .y = 106,
    .image_flags = IMAGE_FLAGS_LAMP,
    .var_id = REVERSER_VARIABLE,
    .state_routine = unlock_lamp_state,
    .failures = fail,
});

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
