// A record's set of buffers over one sound, played in turn so that a
// sound can start again while it still sounds.
#pragma once

#include "gsound.h"
#include "sound_platform.h"

// A set of `count` buffers (below 1 means 1) over resource `name`; null
// when the resource is missing, the block cannot be had, or a later
// buffer cannot be made. Buffer 0 stays null when it cannot be made.
SOUND_BUFFER_SET* __stdcall buffer_set_load(IDirectSound* device, const char* name, int32_t count);
// Releases the buffers and frees the block; `set` may be null.
void __stdcall buffer_set_free(SOUND_BUFFER_SET* set);
// The buffer to use next, restored and refilled if it was lost; null when
// none can be used. May stop and rewind the oldest sounding buffer.
IDirectSoundBuffer* __stdcall buffer_set_pick(SOUND_BUFFER_SET* set);
int32_t __stdcall buffer_set_play(SOUND_BUFFER_SET* set, uint32_t flags);
int32_t __stdcall buffer_set_stop(SOUND_BUFFER_SET* set);
