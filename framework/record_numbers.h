// The numbers the records hold (records.h), apart from the layouts, so
// that a reader of a module file on any machine takes them from here.
#pragma once

#include <stdint.h>

enum : uint32_t {
  MODULE_ID = 0x13,              // the host's number for a gauge module
  MODULE_VERSION_610 = 0,
  MODULE_VERSION_800 = 0x800,
  IMPORT_ID_PANELS = 0x0F,
  HEADER_VERSION_610 = 610,
  HEADER_VERSION_800 = 800,
};

enum : uint32_t {
  GAUGE_SIZE_STANDARD = 100,     // the lamp blocks and the frost overlay
  GAUGE_SIZE_SWITCH = 38,        // the switch
};

enum : uint32_t {
  STATIC_ELEMENT_KIND = 0,       // an image that is always drawn
  ICON_ELEMENT_KIND = 4,         // images chosen by a state routine
};

// image_flags. HIDE_ELEMENT is the one bit a gauge changes at run time:
// while it is set the host does not draw the element (its children it
// still draws). The host alone reads the other bits; give an element the
// value the host's own gauges carry for one of its role.
enum : uint32_t {
  HIDE_ELEMENT = 0x40000000,
  IMAGE_BIT_0 = 0x01,
  IMAGE_BIT_1 = 0x02,
  IMAGE_BIT_2 = 0x04,
  IMAGE_BIT_7 = 0x80,
  IMAGE_FLAGS_BACKGROUND = IMAGE_BIT_0,              // a version-610 background
  IMAGE_FLAGS_LAMP = IMAGE_BIT_1 | IMAGE_BIT_2,      // an icon lit over its face
  IMAGE_FLAGS_LEVER = IMAGE_BIT_0 | IMAGE_BIT_1,     // an icon shown or hidden by HIDE_ELEMENT
  IMAGE_FLAGS_800 = IMAGE_BIT_7 | IMAGE_BIT_1 | IMAGE_BIT_0,  // every element of a version-800 gauge
};
static_assert(IMAGE_FLAGS_BACKGROUND == 1 && IMAGE_FLAGS_LAMP == 6 && IMAGE_FLAGS_LEVER == 3 &&
              IMAGE_FLAGS_800 == 0x83);

enum : uint32_t {
  FAILURE_LIST_END = 0,
  FAILURE_ID_STANDARD = 1,       // the one failure the host's own gauges list
  // Responses by the host's number, as the host's own gauges give them.
  FAILURE_RESPONSE_LAMP = 3,     // the lamps
  FAILURE_RESPONSE_SWITCH = 0,   // the switch
};

enum : uint32_t {
  ICON_IMAGE_MODE_800 = 3,       // the word at 0x5c of every version-800 icon
};

// The kinds of a mouse-area list's entries, in the order the list holds them.
enum : uint32_t {
  AREA_LIST_END = 0,
  AREA_GROUP_START = 1,
  AREA_CLICK = 2,
  AREA_GROUP_END = 3,
};

enum : int32_t {
  AREA_CURSOR_NONE = -1,         // on every entry but a click area
  AREA_CURSOR_HAND = 5,          // the host's pointer shape over a click area
};

// The mouse events the host sends a click area's handler, one bit each:
// an area's event_mask holds the ones it answers, and the handler gets
// the event's bit as its second argument (the first is the point, y << 16
// | x in gauge pixels). A press is the button going down.
enum : uint32_t {
  MOUSE_RIGHT_PRESS = 0x80000000,
  MOUSE_MIDDLE_PRESS = 0x40000000,
  MOUSE_LEFT_PRESS = 0x20000000,
  MOUSE_LEFT_DOUBLE = 0x10000000,
  MOUSE_RIGHT_DOUBLE = 0x08000000,
  MOUSE_LEFT_RELEASE = 0x00020000,
  MOUSE_RIGHT_RELEASE = 0x00010000,
  MOUSE_MOVE = 0x00002000,
  MOUSE_WHEEL_UP = 0x00000800,
  MOUSE_WHEEL_DOWN = 0x00000400,
  AREA_EVENT_CLICK = MOUSE_LEFT_PRESS, // what a click area built by click_area answers
};
