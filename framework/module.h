// What every module exports and what the framework expects a gauge to
// define. Include in the gauge's records file.
#pragma once

#include "no_runtime.h"
#include "panels.h"
#include "services.h"

extern "C" {
// Exported by name. The gauge defines Linkage; the framework ImportTable.
extern MODULE_LINKAGE Linkage;
extern IMPORT_ENTRY ImportTable[2];
}

// The module routines Linkage names: empty in every module.
void __stdcall module_init();
void __stdcall module_deinit();

// The host's table, read from ImportTable at the moment of the call; the
// volatile read keeps the compiler from reusing an earlier load.
inline PANELS* panels() {
  return static_cast<PANELS*>(*static_cast<void* volatile*>(&ImportTable[0].import_table));
}
