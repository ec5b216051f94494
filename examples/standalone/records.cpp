// What the host reads to draw chime and route its clicks. Every record is
// constinit data, in the module as built; records.h says what each field
// means to the host, record_builders.h what the builders fill in.
#include "chime.h"
#include "record_builders.h"

constinit char gauge_name[] = "chime";

extern ICON_ELEMENT lamp;

constinit FAILURE_ENTRY fail[] = {
    failure(FAILURE_ID_STANDARD, FAILURE_RESPONSE_LAMP),
    failure_list_end(),
};

constinit ELEMENT_HEAD* plist1[] = {&lamp.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

// The seven standard routines, which forward to the host and call the
// hooks in chime.cpp.
constinit GAUGE_HEADER gauge_header = header_610(gauge_name, list, GAUGE_SIZE_STANDARD);

// The dark lamp in its frame, always drawn.
constinit STATIC_ELEMENT background = static_element(&gauge_header, STATIC_FIELDS{
    .image_id = BACKGROUND_IMAGE,
    .image_flags = IMAGE_FLAGS_BACKGROUND,
    .children = plist1,
});

// The lit face over it: shown while lamp_state returns 0.0, hidden at -1.0.
constinit ICON_ELEMENT lamp = icon_element(&gauge_header, ICON_FIELDS{
    .image_id = LAMP_IMAGE,
    .image_flags = IMAGE_FLAGS_LAMP,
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
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header);
}
