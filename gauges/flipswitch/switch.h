// The spring-return switch: its routines and state, shared by the records.
#pragma once

#include "gauge_routines.h"
#include "gsound.h"

enum : uint32_t {
  TICK_VARIABLE = 1,
  SWITCH_KEY_EVENT = 65910,  // 0x10176
  SPRING_TICKS = 9,
  NO_SPRING = 0xFFFFFFFF,
};

extern ICON_ELEMENT paneloff;  // lever down
extern ICON_ELEMENT panelon;   // lever up
extern HOST_VARIABLE ticks;
extern SOUND_RECORD master;
extern SOUND_RECORD* sound_list[];
extern uint32_t time1;
extern uint32_t time2;

int32_t __stdcall switch_press(uint32_t, uint32_t);
void __stdcall switch_install(MODULE_HANDLE module);
void __stdcall switch_update();
void __stdcall switch_kill();
