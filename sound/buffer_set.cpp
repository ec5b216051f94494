#include "buffer_set.h"

#include "sound_buffer.h"
#include "sound_device.h"
#include "wave_resource.h"

[[gnu::always_inline]] static inline DWORD buffer_status(IDirectSoundBuffer* buffer) {
  DWORD status = 0;
  // A failed query counts as neither playing nor lost.
  if (buffer->lpVtbl->GetStatus(buffer, &status) < 0) return 0;
  return status;
}

static void stop_and_rewind(IDirectSoundBuffer* buffer) {
  buffer->lpVtbl->Stop(buffer);
  buffer->lpVtbl->SetCurrentPosition(buffer, 0);
}

SOUND_BUFFER_SET* __stdcall buffer_set_load(IDirectSound* device, const char* name, int32_t count) {
  const void* format = nullptr;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!wave_resource_load(sound_module, name, &format, &data, &length)) return nullptr;
  if (count < 1) count = 1;

  auto* set = static_cast<SOUND_BUFFER_SET*>(sound_platform.local_alloc(
      LMEM_ZEROINIT, sizeof(SOUND_BUFFER_SET) + sizeof(IDirectSoundBuffer*) * uint32_t(count)));
  if (!set) return nullptr;
  set->buffer_count = count;
  set->wave_data = data;
  set->wave_bytes = length;

  set->buffers[0] = buffer_create(device, name);
  for (int32_t i = 1; i < count; ++i) {
    IDirectSoundBuffer* copy = nullptr;
    // No source to duplicate: go straight to a fresh buffer.
    if (!set->buffers[0] || device->lpVtbl->DuplicateSoundBuffer(device, set->buffers[0], &copy) < 0) copy = nullptr;
    if (!copy) copy = buffer_create(device, name);
    if (!copy) {
      buffer_set_free(set);
      return nullptr;
    }
    set->buffers[i] = copy;
  }
  return set;
}

void __stdcall buffer_set_free(SOUND_BUFFER_SET* set) {
  if (!set) return;
  for (int32_t i = 0; i < set->buffer_count; ++i) {
    IDirectSoundBuffer* buffer = set->buffers[i];
    if (buffer) buffer->lpVtbl->Release(buffer);
  }
  sound_platform.local_free(set);
}

// The rest of a pick, for a next buffer that still sounds or was lost.
// Out of line: the common case, an idle buffer, needs none of it.
[[gnu::noinline]] static IDirectSoundBuffer* pick_busy(SOUND_BUFFER_SET* set, IDirectSoundBuffer* buffer, DWORD status) {
  if (status & DSBSTATUS_PLAYING) {
    // A single buffer that still sounds is neither cut off nor restarted.
    if (set->buffer_count <= 1) return nullptr;
    // One ahead only: cut off the sound started longest ago.
    if (++set->next_buffer >= set->buffer_count) set->next_buffer = 0;
    buffer = set->buffers[set->next_buffer];
    status = buffer_status(buffer);
    if (status & DSBSTATUS_PLAYING) stop_and_rewind(buffer);
  }
  if (status & DSBSTATUS_BUFFERLOST) {
    if (buffer->lpVtbl->Restore(buffer) < 0) return nullptr;
    if (!buffer_fill(buffer, set->wave_data, set->wave_bytes)) return nullptr;
  }
  return buffer;
}

[[gnu::always_inline]] static inline IDirectSoundBuffer* pick(SOUND_BUFFER_SET* set) {
  if (!set) return nullptr;
  IDirectSoundBuffer* buffer = set->buffers[set->next_buffer];
  if (!buffer) return nullptr;
  const DWORD status = buffer_status(buffer);
  if (status & (DSBSTATUS_PLAYING | DSBSTATUS_BUFFERLOST)) return pick_busy(set, buffer, status);
  return buffer;
}

IDirectSoundBuffer* __stdcall buffer_set_pick(SOUND_BUFFER_SET* set) { return pick(set); }

int32_t __stdcall buffer_set_play(SOUND_BUFFER_SET* set, uint32_t flags) {
  if (!set) return 0;
  // Only one-buffer sets may loop.
  if ((flags & DSBPLAY_LOOPING) && set->buffer_count != 1) return 0;
  IDirectSoundBuffer* buffer = pick(set);
  if (!buffer) return 0;
  return buffer->lpVtbl->Play(buffer, 0, 0, flags) < 0 ? 0 : 1;
}

int32_t __stdcall buffer_set_stop(SOUND_BUFFER_SET* set) {
  if (!set) return 0;
  for (int32_t i = 0; i < set->buffer_count; ++i)
    if (set->buffers[i]) stop_and_rewind(set->buffers[i]);
  return 1;
}
