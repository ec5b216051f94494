/*
 * Lays out the switch gauge as static data, which the host follows from Linkage through the header
 * to the elements. Those form a chain: background holds paneloff, which holds panelon. The
 * routines in switch.cpp change the same records at run time, flipping HIDE_ELEMENT on the levers
 * and refreshing ticks.
 */
#include "record_builders.h"
#include "switch.h"

constinit char gauge_name[] = "QMR Panel 4 Switch";

constinit FAILURE_ENTRY fail[] = {
    failure(FAILURE_ID_STANDARD, FAILURE_RESPONSE_SWITCH),
    failure_list_end(),
};

// Hiding paneloff does not hide its child, so panelon can show while its parent is hidden.
constinit ELEMENT_HEAD* plist1[] = {&panelon.head, nullptr};
constinit ELEMENT_HEAD* plist2[] = {&paneloff.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

constinit GAUGE_HEADER gauge_header = header_610(gauge_name, list, GAUGE_SIZE_SWITCH, switch_install, switch_update, switch_kill);

constinit STATIC_ELEMENT background = static_element(&gauge_header, STATIC_FIELDS{
    .image_id = 4096,
    .image_flags = IMAGE_FLAGS_BACKGROUND,
    .children = plist2,
});

// The two levers carry no state routine and no variable: the switch's
// own code shows one and hides the other. The switch starts down.
constinit ICON_ELEMENT paneloff = icon_element(&gauge_header, ICON_FIELDS{
    .image_id = 8195,
    .x = 21,
    .y = 20,
    .image_flags = IMAGE_FLAGS_LEVER,
    .image_count = 2,
    .children = plist1,
    .failures = fail,
});

// Starts hidden to match time2 at NO_SPRING: nothing calls show_lever before the first press, so
// the data itself must leave just one lever showing.
constinit ICON_ELEMENT panelon = icon_element(&gauge_header, ICON_FIELDS{
    .image_id = 8192,
    .x = 23,
    .y = 15,
    .image_flags = HIDE_ELEMENT | IMAGE_FLAGS_LEVER,
    .image_count = 2,
    .failures = fail,
});

constinit HOST_VARIABLE ticks = host_variable(TICK_VARIABLE);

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
