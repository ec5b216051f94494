// What the host reads to draw @NAME@ and route its clicks. Every record is
// constinit data, in the module as built; records.h says what each field
// means to the host, record_builders.h what the builders fill in.
#include "@NAME@.h"
#include "record_builders.h"

constinit char gauge_name[] = "@NAME@";

extern STATIC_ELEMENT_800 background;
extern ICON_ELEMENT_800 lamp;
extern MOUSE_AREA mouse_rect[];

constinit FAILURE_ENTRY fail[] = {failure_list_end()};

constinit ELEMENT_HEAD* plist1[] = {&lamp.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

// No per-operation routines: the host sends services to gauge_event and
// reads the mouse areas from the header.
constinit GAUGE_HEADER_800 gauge_header =
    header_800(gauge_name, list, GAUGE_SIZE_STANDARD, mouse_rect, gauge_event);

// The frame, always drawn.
constinit STATIC_ELEMENT_800 background = static_element_800(&gauge_header.common, STATIC_FIELDS{
    .image_id = BACKGROUND_IMAGE,
    .image_flags = IMAGE_FLAGS_800,
    .children = plist1,
    .failures = fail,
});

// The host refreshes the icon's state_variable (LAMP_VARIABLE) itself
// before each lamp_state call: 0.0 shows image 8192, 1.0 image 8193.
constinit ICON_ELEMENT_800 lamp = icon_element_800(&gauge_header.common, ICON_FIELDS{
    .image_id = LAMP_IMAGE,
    .image_flags = IMAGE_FLAGS_800,
    .image_count = 2,
    .var_id = LAMP_VARIABLE,
    .state_routine = lamp_state,
    .failures = fail,
});

constinit MOUSE_AREA mouse_rect[] = {
    area_marker(AREA_GROUP_START),
    click_area(0, 0, GAUGE_WIDTH, GAUGE_HEIGHT, lamp_press),
    area_marker(AREA_GROUP_END),
    area_marker(AREA_LIST_END),
};

extern "C" {
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header.common, MODULE_VERSION_800);
}
