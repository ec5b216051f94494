// The reverser lamps' routines and counters, shared by the records.
#pragma once

#include "gauge_routines.h"

enum : uint32_t {
  REVERSER_VARIABLE = 163,
  LAMP_TEST_UPDATES = 10,
};

extern int32_t unlock_test_count;
extern int32_t thrust_test_count;

double __stdcall unlock_lamp_state(HOST_VARIABLE* state_variable);
double __stdcall thrust_lamp_state(HOST_VARIABLE* state_variable);
int32_t __stdcall unlock_lamp_press(uint32_t, uint32_t);
int32_t __stdcall thrust_lamp_press(uint32_t, uint32_t);
