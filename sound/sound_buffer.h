// One DirectSound buffer made from a sound's resource.
#pragma once

#include "sound_platform.h"

enum : DWORD {
  SOUND_BUFFER_FLAGS = DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                       DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2,
};
static_assert(SOUND_BUFFER_FLAGS == 0x100F2);
static_assert(sizeof(DSBUFFERDESC1) == 20);

// IID_IDirectSound3DBuffer, kept here so nothing links dxguid.
extern const GUID sound_iid_3d_buffer;

// A static buffer holding the "data" bytes of resource `name` of
// sound_module, with one reference for the caller; null on any failure.
IDirectSoundBuffer* __stdcall buffer_create(IDirectSound* device, const char* name);
// Restores a lost buffer and fills it again from the resource.
int32_t __stdcall buffer_reload(IDirectSoundBuffer* buffer, const char* name);
// Copies `length` bytes of `source` into the buffer from offset 0.
int32_t __stdcall buffer_fill(IDirectSoundBuffer* buffer, const uint8_t* source, uint32_t length);
