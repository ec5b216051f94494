// The library's module-wide state: one device and one module handle per
// loaded module. Both null while the library is closed.
#pragma once

#include "sound_platform.h"

extern IDirectSound* sound_device;
extern HMODULE sound_module;
