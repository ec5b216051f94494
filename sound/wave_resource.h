// Finding a sound's WAV image among a module's resources.
#pragma once

#include "sound_platform.h"

// Looks up RT_RCDATA `name` in `module` and parses it in place into the
// wanted outputs (each may be null). 1 as soon as the resource exists,
// even when it holds no usable WAV: the caller checks the outputs.
int32_t __stdcall wave_resource_load(HMODULE module, const char* name, const void** format, const uint8_t** data,
                                     uint32_t* length);
