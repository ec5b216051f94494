// Records the host reads in place. Layouts are the host's, byte for byte:
// every field starts on a multiple of 4 and nothing is padded to 8.
// Ownership: every record is a static module global, alive from load to
// unload. The host writes only the fields marked host-written.
#pragma once

#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(void*) == 4, "gauge records are 32-bit layouts");

#pragma pack(push, 4)

struct GAUGE_HEADER;
struct ELEMENT_HEAD;
struct HOST_VARIABLE;

typedef void* MODULE_HANDLE;

// Every routine removes its own arguments (stdcall); a double result comes
// back in ST(0).
typedef void(__stdcall* MODULE_ROUTINE)();
typedef void(__stdcall* GAUGE_ROUTINE)();
typedef void(__stdcall* INSTALL_ROUTINE)(MODULE_HANDLE module);
typedef void(__stdcall* GENERATE_ROUTINE)(uint32_t value);
typedef void(__stdcall* EVENT_ROUTINE)(GAUGE_HEADER* header, uint32_t service, uint32_t extra);
typedef double(__stdcall* STATE_ROUTINE)(HOST_VARIABLE* state_variable);
typedef int32_t(__stdcall* AREA_HANDLER)(uint32_t arg1, uint32_t arg2);

struct MODULE_LINKAGE {
  uint32_t module_id;            // 0x13
  MODULE_ROUTINE module_init;
  MODULE_ROUTINE module_deinit;
  uint32_t zero_0c;
  uint32_t zero_10;
  uint32_t module_version;       // 0 with a version-610 header, 0x800 with 800
  GAUGE_HEADER* gauges[2];       // one header, then null
};

struct IMPORT_ENTRY {
  uint32_t import_id;            // 0x0F for the host's table, 0 at the end
  void* import_table;            // host-written: address of the PANELS table
};

enum : uint32_t {
  MODULE_ID = 0x13,
  MODULE_VERSION_610 = 0,
  MODULE_VERSION_800 = 0x800,
  IMPORT_ID_PANELS = 0x0F,
  HEADER_VERSION_610 = 610,
  HEADER_VERSION_800 = 800,
};

struct GAUGE_HEADER {
  uint32_t header_version;       // 610 or 800
  const char* name;
  ELEMENT_HEAD** elements;       // entry 0 is the root element
  GAUGE_ROUTINE query_routine;   // the seven routines: null in version 800
  INSTALL_ROUTINE install_routine;
  GAUGE_ROUTINE initialize_routine;
  GAUGE_ROUTINE update_routine;
  GENERATE_ROUTINE generate_routine;
  GAUGE_ROUTINE draw_routine;
  GAUGE_ROUTINE kill_routine;
  uint32_t zero_28;
  uint32_t gauge_size;
  uint32_t zero_30[8];
  struct MOUSE_AREA* mouse_areas;  // version 800 only
  EVENT_ROUTINE event_routine;     // version 800 only
};

// Version 800 carries 108 more zero bytes after the common part.
struct GAUGE_HEADER_800 {
  GAUGE_HEADER common;
  uint32_t zero_58[27];
};

enum : uint32_t {
  STATIC_ELEMENT_KIND = 0,
  ICON_ELEMENT_KIND = 4,
};

// image_flags: HIDE_ELEMENT is the only bit a module changes at run time.
enum : uint32_t {
  HIDE_ELEMENT = 0x40000000,
};

struct FAILURE_ENTRY {
  uint32_t failure_id;           // 0 ends the list
  uint32_t failure_response;
  uint32_t zero_08;
};

struct ELEMENT_HEAD {
  uint32_t element_kind;
  uint32_t image_id;             // bitmap resource; an icon's images follow
  int32_t position_x;            // gauge coordinates, not parent-relative
  int32_t position_y;
  uint32_t zero_10[4];
  GAUGE_HEADER* owner_header;
  uint32_t zero_24;
  ELEMENT_HEAD** children;       // null-terminated child list, or null
  FAILURE_ENTRY* failures;       // or null
  uint32_t image_flags;
  uint32_t zero_34[2];
};

union UNIVERSAL_VAR {
  double n;
  int32_t d;
  uint32_t u;
  void* p;
};

struct HOST_VARIABLE {
  uint32_t var_id;               // host's number; 0 = none or bound by name
  void* var_data;                // host-written
  uint32_t host_08;
  UNIVERSAL_VAR value;           // host-written; at 0x0c, not aligned to 8
  uint32_t host_14[2];
};

struct STATIC_ELEMENT {
  ELEMENT_HEAD head;
  void* image_data;              // host-written during elements_install
  uint32_t zero_40[4];
};

struct ICON_ELEMENT {
  ELEMENT_HEAD head;
  HOST_VARIABLE state_variable;  // kept current by the host
  STATE_ROUTINE state_routine;
  uint32_t zero_5c[5];
  uint32_t image_count;
  uint32_t zero_74[4];
};

struct STATIC_ELEMENT_800 {
  ELEMENT_HEAD head;
  uint32_t zero_3c[9];
};

struct ICON_ELEMENT_800 {
  ELEMENT_HEAD head;
  HOST_VARIABLE state_variable;  // kept current by the host, as in 610
  uint32_t zero_58;
  uint32_t image_mode;           // 3 in every version-800 icon here
  uint32_t zero_60[4];
  uint32_t image_count;
  uint32_t zero_74[4];
  STATE_ROUTINE state_routine;
  uint32_t zero_88;
};

enum : uint32_t {
  AREA_LIST_END = 0,
  AREA_GROUP_START = 1,
  AREA_CLICK = 2,
  AREA_GROUP_END = 3,
};

enum : uint32_t {
  AREA_CURSOR_HAND = 5,
  AREA_EVENT_CLICK = 0x20000000,
};

struct MOUSE_AREA {
  uint32_t area_kind;
  int32_t box_x;
  int32_t box_y;
  int32_t box_width;
  int32_t box_height;
  int32_t cursor;                // -1: none
  uint32_t zero_18;
  uint32_t event_mask;
  uint32_t zero_20;
  AREA_HANDLER handler;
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
