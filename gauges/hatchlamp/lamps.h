// The door and slat lamps' routines and counters, shared by the records.
#pragma once

#include "gauge_routines.h"

enum : uint32_t {
  SLAT_VARIABLE = 328,
  DOOR_VARIABLE = 332,
  LAMP_TEST_UPDATES = 10,
  DOOR_HOLD_UPDATES = 200,
};

extern int32_t slat_test_count;
extern int32_t door_test_count;
extern int32_t door_hold_count;
extern float door_last_value;

double __stdcall slat_lamp_state(HOST_VARIABLE* state_variable);
double __stdcall door_lamp_state(HOST_VARIABLE* state_variable);
int32_t __stdcall slat_lamp_press(uint32_t, uint32_t);
int32_t __stdcall door_lamp_press(uint32_t, uint32_t);
