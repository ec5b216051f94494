// The records a host reads, as the 32-bit words they are in a module:
// records.h's layouts with every pointer a word, so that a reader on any
// machine takes them from a module's image byte for byte. The host side
// asserts that each layout here is records.h's (host/src/record_layouts.cpp).
#pragma once

#include <cstdint>

#include "record_numbers.h"

namespace modfile {

#pragma pack(push, 4)

struct Linkage32 {
  uint32_t module_id, module_init, module_deinit, zero_0c, zero_10, module_version;
  uint32_t gauges[2];
};

struct ImportEntry32 {
  uint32_t import_id, import_table;
};

struct Header32 {
  uint32_t header_version, name, elements;
  uint32_t query_routine, install_routine, initialize_routine, update_routine, generate_routine, draw_routine,
      kill_routine;
  uint32_t zero_28, gauge_size;
  uint32_t zero_30[8];
  uint32_t mouse_areas, event_routine;
};

struct Header800_32 {
  Header32 common;
  uint32_t zero_58[27];
};

struct Failure32 {
  uint32_t failure_id, failure_response, zero_08;
};

struct ElementHead32 {
  uint32_t element_kind, image_id;
  int32_t position_x, position_y;
  uint32_t zero_10[4];
  uint32_t owner_header, zero_24, children, failures, image_flags;
  uint32_t zero_34[2];
};

struct Variable32 {
  uint32_t var_id, var_data, host_08;
  uint32_t value[2];
  uint32_t host_14[2];
};

struct Static32 {
  ElementHead32 head;
  uint32_t image_data;
  uint32_t zero_40[4];
};

struct Icon32 {
  ElementHead32 head;
  Variable32 state_variable;
  uint32_t state_routine;
  uint32_t zero_5c[5];
  uint32_t image_count;
  uint32_t zero_74[4];
};

struct Static800_32 {
  ElementHead32 head;
  uint32_t zero_3c[9];
};

struct Icon800_32 {
  ElementHead32 head;
  Variable32 state_variable;
  uint32_t zero_58, image_mode;
  uint32_t zero_60[4];
  uint32_t image_count;
  uint32_t zero_74[4];
  uint32_t state_routine, zero_88;
};

struct MouseArea32 {
  uint32_t area_kind;
  int32_t box_x, box_y, box_width, box_height, cursor;
  uint32_t zero_18, event_mask, zero_20, handler, zero_28;
};

#pragma pack(pop)

static_assert(sizeof(Linkage32) == 32 && sizeof(ImportEntry32) == 8 && sizeof(Header32) == 88 &&
              sizeof(Header800_32) == 196 && sizeof(Failure32) == 12 && sizeof(ElementHead32) == 60 &&
              sizeof(Variable32) == 28 && sizeof(Static32) == 80 && sizeof(Icon32) == 132 &&
              sizeof(Static800_32) == 96 && sizeof(Icon800_32) == 140 && sizeof(MouseArea32) == 44);

}  // namespace modfile
