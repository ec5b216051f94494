/*
 * Opens and closes the library around a null-terminated list of records. A non-null sound_device
 * marks it open, which is what sound_release tests before it touches the list.
 */
#include "gsound.h"

#include "buffer_set.h"
#include "sound_device.h"

constinit IDirectSound* sound_device = nullptr;
constinit HMODULE sound_module = nullptr;

void __stdcall sound_init(SOUND_RECORD* const* list, void* module) {
  // Must be set before the loads below: buffer_set_load finds its resources through this global.
  sound_module = static_cast<HMODULE>(module);
  IDirectSound* device = nullptr;
  if (sound_platform.direct_sound_create(nullptr, &device, nullptr) < 0) {
    sound_device = nullptr;
    return;
  }
  sound_device = device;
  if (device->lpVtbl->SetCooperativeLevel(device, sound_platform.get_active_window(), DSSCL_NORMAL) < 0) {
    device->lpVtbl->Release(device);
    sound_device = nullptr;
    return;
  }
  // A record whose load fails keeps a null set and the loop goes on.
  for (; *list; ++list) (*list)->buffer_set = buffer_set_load(device, (*list)->resource_name, 1);
}

void __stdcall sound_release(SOUND_RECORD* const* list) {
  if (!sound_device) return;
  // Buffers go before the device that made them.
  for (; *list; ++list) {
    buffer_set_free((*list)->buffer_set);
    (*list)->buffer_set = nullptr;
  }
  sound_device->lpVtbl->Release(sound_device);
  sound_device = nullptr;
}
