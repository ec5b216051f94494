// The host's operation table. The host writes its address into
// ImportTable[0].import_table before it calls any routine of the module;
// a module reads that word afresh at every call and never keeps a copy.
// Every operation removes its own arguments; no caller uses a result.
#pragma once

#include "records.h"

// The element operations take the gauge's root element (entry 0 of its
// element list). The standard routines of gauge_routines.h make these
// calls; a version-800 gauge makes none of them.
// query, initialize, update, draw: any time after elements_install.
// Icons are evaluated inside update and draw. kill: last, after
// mouse_areas_unregister; the elements are gone afterwards.
typedef void(__stdcall* ELEMENTS_OP)(ELEMENT_HEAD* root);
// First of all; on return the root's image_data is set.
typedef void(__stdcall* ELEMENTS_INSTALL_OP)(ELEMENT_HEAD* root, MODULE_HANDLE module);
// After elements_install, with the generate routine's value unchanged.
typedef void(__stdcall* ELEMENTS_GENERATE_OP)(ELEMENT_HEAD* root, uint32_t value);
// After elements_install; host_record is the root's image_data + 4.
typedef void(__stdcall* MOUSE_AREAS_INSTALL_OP)(MOUSE_AREA* areas, GAUGE_HEADER* header, void* host_record);
// register: after mouse_areas_install; the host calls the areas' handlers
// from then on. unregister: first in kill; no handler is called after it.
typedef void(__stdcall* MOUSE_AREAS_OP)(MOUSE_AREA* areas, GAUGE_HEADER* header);
// Any time after install; the host carries out the key event.
typedef void(__stdcall* KEY_EVENT_OP)(uint32_t event, uint32_t parameter);
// Binds a stand-alone record to the named variable: on return var_data
// points to its 32-bit cell, valid while the gauge is loaded.
typedef void(__stdcall* VARIABLE_INIT_BY_NAME_OP)(HOST_VARIABLE* variable, const char* name);
// Any time: on return value holds variable var_id as a double. No binding
// call is needed first. Never for an icon's embedded variable.
typedef void(__stdcall* VARIABLE_REFRESH_OP)(HOST_VARIABLE* variable);

enum : uint32_t {
  SLOT_ELEMENTS_QUERY = 24,
  SLOT_ELEMENTS_INSTALL = 25,
  SLOT_ELEMENTS_INITIALIZE = 26,
  SLOT_ELEMENTS_UPDATE = 27,
  SLOT_ELEMENTS_GENERATE = 28,
  SLOT_ELEMENTS_DRAW = 29,
  SLOT_ELEMENTS_KILL = 31,
  SLOT_MOUSE_AREAS_INSTALL = 32,
  SLOT_MOUSE_AREAS_REGISTER = 33,
  SLOT_MOUSE_AREAS_UNREGISTER = 34,
  SLOT_KEY_EVENT_TRIGGER = 36,
  SLOT_VARIABLE_INIT_BY_NAME = 39,
  SLOT_VARIABLE_REFRESH = 40,
  PANELS_USED_SLOTS = 41,
};

// Slot n lies at byte 4 n. Slots no gauge calls are left as plain words.
struct PANELS {
  void* slots_00[24];
  ELEMENTS_OP elements_query;
  ELEMENTS_INSTALL_OP elements_install;
  ELEMENTS_OP elements_initialize;
  ELEMENTS_OP elements_update;
  ELEMENTS_GENERATE_OP elements_generate;
  ELEMENTS_OP elements_draw;
  void* slot_30;
  ELEMENTS_OP elements_kill;
  MOUSE_AREAS_INSTALL_OP mouse_areas_install;
  MOUSE_AREAS_OP mouse_areas_register;
  MOUSE_AREAS_OP mouse_areas_unregister;
  void* slot_35;
  KEY_EVENT_OP key_event_trigger;
  void* slots_37[2];
  VARIABLE_INIT_BY_NAME_OP variable_init_by_name;
  VARIABLE_REFRESH_OP variable_refresh;
};

static_assert(sizeof(PANELS) == 4 * PANELS_USED_SLOTS);
static_assert(offsetof(PANELS, elements_query) == 0x60);
static_assert(offsetof(PANELS, elements_install) == 0x64);
static_assert(offsetof(PANELS, elements_initialize) == 0x68);
static_assert(offsetof(PANELS, elements_update) == 0x6c);
static_assert(offsetof(PANELS, elements_generate) == 0x70);
static_assert(offsetof(PANELS, elements_draw) == 0x74);
static_assert(offsetof(PANELS, elements_kill) == 0x7c);
static_assert(offsetof(PANELS, mouse_areas_install) == 0x80);
static_assert(offsetof(PANELS, mouse_areas_register) == 0x84);
static_assert(offsetof(PANELS, mouse_areas_unregister) == 0x88);
static_assert(offsetof(PANELS, key_event_trigger) == 0x90);
static_assert(offsetof(PANELS, variable_init_by_name) == 0x9c);
static_assert(offsetof(PANELS, variable_refresh) == 0xa0);
