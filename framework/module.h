// What every module exports and what the framework expects a gauge to
// define. Include in the gauge's records file.
//
// Lifecycle: the system loads the module and calls DllMain, which returns
// TRUE; the host writes ImportTable[0].import_table, reads Linkage and
// the header behind it, then calls the header's routines (version 610,
// gauge_routines.h) or sends services to its event routine (version 800,
// services.h), and at the end unloads the module.
#pragma once

#include "no_runtime.h"
#include "panels.h"
#include "services.h"

extern "C" {
// Exported by name. The gauge defines Linkage; the framework ImportTable.
extern MODULE_LINKAGE Linkage;
extern IMPORT_ENTRY ImportTable[2];
}

// The module routines Linkage names, called by the host for the module as
// a whole: empty, so nothing depends on when.
void __stdcall module_init();
void __stdcall module_deinit();

// The module's own handle, for sound_init and every lookup of its own
// resources. A version-610 install routine is handed it; a version-800
// gauge is not, so it takes it here: a DLL's handle is the address its
// image is loaded at, which the linker names __ImageBase.
extern "C" char __ImageBase[];
inline MODULE_HANDLE this_module() { return __ImageBase; }

// The host's table, read from ImportTable at the moment of the call; the
// volatile read keeps the compiler from reusing an earlier load. Valid
// from the host's first call into the module.
inline PANELS* panels() {
  return static_cast<PANELS*>(*static_cast<void* volatile*>(&ImportTable[0].import_table));
}
