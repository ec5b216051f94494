#include <windows.h>

#include "module.h"

extern "C" {
constinit IMPORT_ENTRY ImportTable[2] = {
    {.import_id = IMPORT_ID_PANELS, .import_table = nullptr},
    {.import_id = 0, .import_table = nullptr},
};

// The module is linked without the C runtime's start-up code, so this is
// the image's entry point; all state is in the data as built.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}

void __stdcall module_init() {}
void __stdcall module_deinit() {}
