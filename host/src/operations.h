// The operation table the host hands to every module, and the one host
// that its entries act on.
#pragma once

#include <cstdio>
#include <string>

#include "host/crash_guard.h"
#include "host/host.h"
#include "modfile/words.h"
#include "panels.h"

namespace host {

// Room beyond the slots any gauge uses; every slot not implemented traps.
constexpr unsigned TABLE_SLOTS = 128;

struct OperationTable {
  PANELS panels;
  void* more[TABLE_SLOTS - PANELS_USED_SLOTS];
};
static_assert(sizeof(OperationTable) == 4 * TABLE_SLOTS);

// Every slot of `t` a trap that names its number (traps.cpp).
void fill_traps(OperationTable& t);

struct Host::Ops {
  static Host* current;
  // The table every module is handed.
  static OperationTable* table();
  // Called from a trapped slot: records the fault and returns to the host
  // call that entered the module; the slot's arguments are unknown, so
  // returning to the module is not possible.
  [[noreturn]] static void trap(unsigned slot);
  // set_thread_fault_handler's handler.
  static void (*thread_fault)(void* exception_pointers);
};


}  // namespace host
