// Records the host reads in place. Layouts are the host's, byte for byte:
// every field starts on a multiple of 4 and nothing is padded to 8.
//
// Ownership: every record is a static module global, constinit, alive from
// load to unload; nothing is allocated or freed across the boundary. The
// host keeps pointers into the records while the module is loaded and
// writes only the fields marked "host-written". Every field marked zero
// must be zero in the module's data: the host may own it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "record_numbers.h"

static_assert(sizeof(void*) == 4, "gauge records are 32-bit layouts");

#pragma pack(push, 4)

struct GAUGE_HEADER;
struct ELEMENT_HEAD;
struct HOST_VARIABLE;
struct MOUSE_AREA;

typedef void* MODULE_HANDLE;

// Routines the records name; the host calls each on its gauge thread, one
// at a time. Every routine removes its own arguments (__stdcall), as
// Windows API routines do; a double result comes back in x87 ST(0).
typedef void(__stdcall* MODULE_ROUTINE)();
typedef void(__stdcall* GAUGE_ROUTINE)();
// `module` is the loaded module's handle: its bitmaps and sounds are
// found under it.
typedef void(__stdcall* INSTALL_ROUTINE)(MODULE_HANDLE module);
// `value` is the host's, to be passed on unchanged.
typedef void(__stdcall* GENERATE_ROUTINE)(uint32_t value);
// Version 800: `service` is one of SERVICE_* (services.h) or any other
// number, which the gauge ignores; `extra` carries nothing a gauge uses.
typedef void(__stdcall* EVENT_ROUTINE)(GAUGE_HEADER* header, uint32_t service, uint32_t extra);
// Called whenever the host evaluates the icon, with the icon's own
// state_variable, whose value the host has just refreshed. Returns -1.0
// to hide the icon, 0.0 for its first image, 1.0 for the second, ...
typedef double(__stdcall* STATE_ROUTINE)(HOST_VARIABLE* state_variable);
// Called for a mouse event in the area's box and event_mask while the
// areas are registered. Both arguments are the host's; return 0.
typedef int32_t(__stdcall* AREA_HANDLER)(uint32_t arg1, uint32_t arg2);

// Exported as Linkage: the host finds it by name once the module is
// loaded and reads the gauge headers through it. The gauge's data; the
// host writes nothing here. gauge_linkage() fills it.
struct MODULE_LINKAGE {
  uint32_t module_id;            // MODULE_ID
  MODULE_ROUTINE module_init;    // called for the module as a whole; empty
  MODULE_ROUTINE module_deinit;  // likewise
  uint32_t zero_0c;
  uint32_t zero_10;
  uint32_t module_version;       // MODULE_VERSION_610 or _800, as the header
  GAUGE_HEADER* gauges[2];       // one header, then null
};

// Exported as ImportTable, two entries. The framework defines it.
struct IMPORT_ENTRY {
  uint32_t import_id;            // IMPORT_ID_PANELS, then 0 at the end
  void* import_table;            // host-written before any call: the PANELS table
};

// One gauge. The host reads it through Linkage once, then calls what it
// names. Version 610: the seven routines, called as the host needs them
// (install first, kill last); header_610() fills it. Version 800: the
// seven are null and the host calls event_routine with services instead,
// reading mouse_areas from here; header_800() fills the longer record.
// The host writes nothing here.
struct GAUGE_HEADER {
  uint32_t header_version;       // HEADER_VERSION_610 or _800
  const char* name;              // NUL-terminated 8-bit text the host shows
  ELEMENT_HEAD** elements;       // the element list: entry 0 is the root
  GAUGE_ROUTINE query_routine;   // the seven routines: null in version 800
  INSTALL_ROUTINE install_routine;
  GAUGE_ROUTINE initialize_routine;
  GAUGE_ROUTINE update_routine;
  GENERATE_ROUTINE generate_routine;
  GAUGE_ROUTINE draw_routine;
  GAUGE_ROUTINE kill_routine;
  uint32_t zero_28;
  uint32_t gauge_size;           // read by the host, never by the gauge:
                                 // GAUGE_SIZE_STANDARD unless yours differs
  uint32_t zero_30[8];
  MOUSE_AREA* mouse_areas;       // version 800: the mouse-area list; else null
  EVENT_ROUTINE event_routine;   // version 800: the one routine; else null
};

// Version 800 carries 108 more zero bytes after the common part.
struct GAUGE_HEADER_800 {
  GAUGE_HEADER common;
  uint32_t zero_58[27];
};

// A failure list is an array of entries ended by one whose failure_id is
// FAILURE_LIST_END; it may hold the end alone. The gauge's data; read by
// the host only.
struct FAILURE_ENTRY {
  uint32_t failure_id;           // the host's failure number
  uint32_t failure_response;     // what the element does while it is active
  uint32_t zero_08;
};

// The first 60 bytes of every element. Elements are the gauge's data; the
// host reads them while it draws and writes nothing here. A gauge may set
// and clear HIDE_ELEMENT in image_flags at run time, and nothing else.
struct ELEMENT_HEAD {
  uint32_t element_kind;         // STATIC_ELEMENT_KIND or ICON_ELEMENT_KIND
  uint32_t image_id;             // bitmap resource; an icon's images follow
  int32_t position_x;            // gauge coordinates, not parent-relative
  int32_t position_y;            // growing downwards
  uint32_t zero_10[4];
  GAUGE_HEADER* owner_header;    // the gauge's header, in every element
  uint32_t zero_24;
  ELEMENT_HEAD** children;       // null-terminated child list, or null
  FAILURE_ENTRY* failures;       // or null
  uint32_t image_flags;          // IMAGE_FLAGS_*, and HIDE_ELEMENT
  uint32_t zero_34[2];
};

union UNIVERSAL_VAR {
  double n;
  int32_t d;
  uint32_t u;
  void* p;
};

// A host variable. Stand-alone, the gauge passes it to variable_refresh
// or variable_init_by_name (panels.h); embedded in an icon, the host keeps
// it current itself and the gauge never passes it to an operation. The
// host writes no further than these 28 bytes.
struct HOST_VARIABLE {
  uint32_t var_id;               // host's number; 0 = none or bound by name
  void* var_data;                // host-written by variable_init_by_name: a 32-bit cell
  uint32_t host_08;              // the host's; zero in the data
  UNIVERSAL_VAR value;           // host-written; at 0x0c, not aligned to 8
  uint32_t host_14[2];           // the host's; zero in the data
};

// Version 610. The root element of every gauge is a static element.
struct STATIC_ELEMENT {
  ELEMENT_HEAD head;
  void* image_data;              // null in the data; host-written during
                                 // elements_install: a record of the host's
  uint32_t zero_40[4];
};

// Version 610. Whenever the host evaluates the icon (while it updates and
// draws) it refreshes state_variable and calls state_routine with it;
// with neither, the icon shows its first image.
struct ICON_ELEMENT {
  ELEMENT_HEAD head;
  HOST_VARIABLE state_variable;  // var_id in the data; the rest host-written
  STATE_ROUTINE state_routine;   // or null
  uint32_t zero_5c[5];
  uint32_t image_count;          // images image_id, image_id + 1, ...
  uint32_t zero_74[4];
};

// Version 800: the same head, longer records.
struct STATIC_ELEMENT_800 {
  ELEMENT_HEAD head;
  uint32_t zero_3c[9];
};

struct ICON_ELEMENT_800 {
  ELEMENT_HEAD head;
  HOST_VARIABLE state_variable;  // kept current by the host, as in 610
  uint32_t zero_58;
  uint32_t image_mode;           // ICON_IMAGE_MODE_800
  uint32_t zero_60[4];
  uint32_t image_count;
  uint32_t zero_74[4];
  STATE_ROUTINE state_routine;
  uint32_t zero_88;
};

// A mouse-area list: AREA_GROUP_START, any AREA_CLICK entries, then
// AREA_GROUP_END and AREA_LIST_END (area_marker() and click_area() fill
// them). Version 610: handed to the host by the install routine; version
// 800: named by the header. The gauge's data; the host writes nothing.
struct MOUSE_AREA {
  uint32_t area_kind;            // AREA_*
  int32_t box_x;                 // gauge coordinates; zero on all but clicks
  int32_t box_y;
  int32_t box_width;
  int32_t box_height;
  int32_t cursor;                // AREA_CURSOR_*
  uint32_t zero_18;
  uint32_t event_mask;           // AREA_EVENT_CLICK on a click area, else 0
  uint32_t zero_20;
  AREA_HANDLER handler;          // click areas only
  uint32_t zero_28;
};

#pragma pack(pop)

static_assert(sizeof(MODULE_LINKAGE) == 32);
static_assert(offsetof(MODULE_LINKAGE, module_id) == 0x00);
static_assert(offsetof(MODULE_LINKAGE, module_init) == 0x04);
static_assert(offsetof(MODULE_LINKAGE, module_deinit) == 0x08);
static_assert(offsetof(MODULE_LINKAGE, zero_0c) == 0x0c);
static_assert(offsetof(MODULE_LINKAGE, zero_10) == 0x10);
static_assert(offsetof(MODULE_LINKAGE, module_version) == 0x14);
static_assert(offsetof(MODULE_LINKAGE, gauges) == 0x18);

static_assert(sizeof(IMPORT_ENTRY) == 8);
static_assert(offsetof(IMPORT_ENTRY, import_id) == 0x00);
static_assert(offsetof(IMPORT_ENTRY, import_table) == 0x04);

static_assert(sizeof(GAUGE_HEADER) == 88);
static_assert(offsetof(GAUGE_HEADER, header_version) == 0x00);
static_assert(offsetof(GAUGE_HEADER, name) == 0x04);
static_assert(offsetof(GAUGE_HEADER, elements) == 0x08);
static_assert(offsetof(GAUGE_HEADER, query_routine) == 0x0c);
static_assert(offsetof(GAUGE_HEADER, install_routine) == 0x10);
static_assert(offsetof(GAUGE_HEADER, initialize_routine) == 0x14);
static_assert(offsetof(GAUGE_HEADER, update_routine) == 0x18);
static_assert(offsetof(GAUGE_HEADER, generate_routine) == 0x1c);
static_assert(offsetof(GAUGE_HEADER, draw_routine) == 0x20);
static_assert(offsetof(GAUGE_HEADER, kill_routine) == 0x24);
static_assert(offsetof(GAUGE_HEADER, zero_28) == 0x28);
static_assert(offsetof(GAUGE_HEADER, gauge_size) == 0x2c);
static_assert(offsetof(GAUGE_HEADER, zero_30) == 0x30);
static_assert(offsetof(GAUGE_HEADER, mouse_areas) == 0x50);
static_assert(offsetof(GAUGE_HEADER, event_routine) == 0x54);
static_assert(sizeof(GAUGE_HEADER_800) == 196);
static_assert(offsetof(GAUGE_HEADER_800, zero_58) == 0x58);

static_assert(sizeof(FAILURE_ENTRY) == 12);
static_assert(offsetof(FAILURE_ENTRY, failure_response) == 0x04);

static_assert(sizeof(ELEMENT_HEAD) == 60);
static_assert(offsetof(ELEMENT_HEAD, element_kind) == 0x00);
static_assert(offsetof(ELEMENT_HEAD, image_id) == 0x04);
static_assert(offsetof(ELEMENT_HEAD, position_x) == 0x08);
static_assert(offsetof(ELEMENT_HEAD, position_y) == 0x0c);
static_assert(offsetof(ELEMENT_HEAD, zero_10) == 0x10);
static_assert(offsetof(ELEMENT_HEAD, owner_header) == 0x20);
static_assert(offsetof(ELEMENT_HEAD, zero_24) == 0x24);
static_assert(offsetof(ELEMENT_HEAD, children) == 0x28);
static_assert(offsetof(ELEMENT_HEAD, failures) == 0x2c);
static_assert(offsetof(ELEMENT_HEAD, image_flags) == 0x30);
static_assert(offsetof(ELEMENT_HEAD, zero_34) == 0x34);

static_assert(sizeof(UNIVERSAL_VAR) == 8);
static_assert(sizeof(HOST_VARIABLE) == 28);
static_assert(offsetof(HOST_VARIABLE, var_id) == 0x00);
static_assert(offsetof(HOST_VARIABLE, var_data) == 0x04);
static_assert(offsetof(HOST_VARIABLE, host_08) == 0x08);
static_assert(offsetof(HOST_VARIABLE, value) == 0x0c);
static_assert(offsetof(HOST_VARIABLE, host_14) == 0x14);

static_assert(sizeof(STATIC_ELEMENT) == 80);
static_assert(offsetof(STATIC_ELEMENT, image_data) == 0x3c);
static_assert(offsetof(STATIC_ELEMENT, zero_40) == 0x40);

static_assert(sizeof(ICON_ELEMENT) == 132);
static_assert(offsetof(ICON_ELEMENT, state_variable) == 0x3c);
static_assert(offsetof(ICON_ELEMENT, state_variable.value) == 0x48);
static_assert(offsetof(ICON_ELEMENT, state_routine) == 0x58);
static_assert(offsetof(ICON_ELEMENT, zero_5c) == 0x5c);
static_assert(offsetof(ICON_ELEMENT, image_count) == 0x70);
static_assert(offsetof(ICON_ELEMENT, zero_74) == 0x74);

static_assert(sizeof(STATIC_ELEMENT_800) == 96);
static_assert(offsetof(STATIC_ELEMENT_800, zero_3c) == 0x3c);

static_assert(sizeof(ICON_ELEMENT_800) == 140);
static_assert(offsetof(ICON_ELEMENT_800, state_variable) == 0x3c);
static_assert(offsetof(ICON_ELEMENT_800, state_variable.value) == 0x48);
static_assert(offsetof(ICON_ELEMENT_800, zero_58) == 0x58);
static_assert(offsetof(ICON_ELEMENT_800, image_mode) == 0x5c);
static_assert(offsetof(ICON_ELEMENT_800, zero_60) == 0x60);
static_assert(offsetof(ICON_ELEMENT_800, image_count) == 0x70);
static_assert(offsetof(ICON_ELEMENT_800, zero_74) == 0x74);
static_assert(offsetof(ICON_ELEMENT_800, state_routine) == 0x84);
static_assert(offsetof(ICON_ELEMENT_800, zero_88) == 0x88);

static_assert(sizeof(MOUSE_AREA) == 44);
static_assert(offsetof(MOUSE_AREA, area_kind) == 0x00);
static_assert(offsetof(MOUSE_AREA, box_x) == 0x04);
static_assert(offsetof(MOUSE_AREA, box_y) == 0x08);
static_assert(offsetof(MOUSE_AREA, box_width) == 0x0c);
static_assert(offsetof(MOUSE_AREA, box_height) == 0x10);
static_assert(offsetof(MOUSE_AREA, cursor) == 0x14);
static_assert(offsetof(MOUSE_AREA, zero_18) == 0x18);
static_assert(offsetof(MOUSE_AREA, event_mask) == 0x1c);
static_assert(offsetof(MOUSE_AREA, zero_20) == 0x20);
static_assert(offsetof(MOUSE_AREA, handler) == 0x24);
static_assert(offsetof(MOUSE_AREA, zero_28) == 0x28);
