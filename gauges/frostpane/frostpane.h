// The frost overlay's records, state and routines, shared by its files.
#pragma once

#include "module.h"

enum : uint32_t {
  ICE_LOW_VARIABLE = 341,
  ICE_HIGH_VARIABLE = 614,
};

// The host finds reset_done and the two numbered variables directly behind
// the 196-byte header, so they share one record.
struct HEADER_BLOCK {
  GAUGE_HEADER_800 gauge_header;
  int32_t reset_done;            // 1 once the first reset has run
  HOST_VARIABLE ice_low_var;
  HOST_VARIABLE ice_high_var;
};

static_assert(offsetof(HEADER_BLOCK, gauge_header) == 0);
static_assert(offsetof(HEADER_BLOCK, reset_done) == 196);
static_assert(offsetof(HEADER_BLOCK, ice_low_var) == 200);
static_assert(offsetof(HEADER_BLOCK, ice_high_var) == 228);
static_assert(sizeof(HEADER_BLOCK) == 256);

extern HEADER_BLOCK header_block;
inline constexpr GAUGE_HEADER_800& gauge_header = header_block.gauge_header;
inline constexpr int32_t& reset_done = header_block.reset_done;
inline constexpr HOST_VARIABLE& ice_low_var = header_block.ice_low_var;
inline constexpr HOST_VARIABLE& ice_high_var = header_block.ice_high_var;

// Bound by name at set-up; var_data null until then.
extern HOST_VARIABLE anti_ice_var;
extern HOST_VARIABLE anti_fog_var;

extern int32_t ice_shown;

void __stdcall ice_event(GAUGE_HEADER* header, uint32_t service, uint32_t extra);
double __stdcall ice_icon_state(HOST_VARIABLE* state_variable);

// The outside sound module (sound_module.cpp).
void sound_setup();
void sound_find_or_load();
void sound_release();
