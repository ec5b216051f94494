/*
 * Turns a WAV resource into a filled DirectSound buffer and refills a buffer whose memory was
 * lost. Both paths get pointers into the resource from wave_resource_load and end in buffer_fill,
 * which writes through Lock and Unlock. A buffer that fails a step after its creation is released
 * here, so the caller gets either a usable buffer or null.
 */
#include "sound_buffer.h"

#include "sound_device.h"
#include "wave_resource.h"

constinit const GUID sound_iid_3d_buffer = {
    0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

static void copy_bytes(uint8_t* to, const uint8_t* from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
}

IDirectSoundBuffer* __stdcall buffer_create(IDirectSound* device, const char* name) {
  DSBUFFERDESC1 desc = {};
  const void* format = nullptr;
  const uint8_t* data = nullptr;
  // The data length lands directly in the descriptor, so the buffer is exactly as large as the
  // sound.
  if (!wave_resource_load(sound_module, name, &format, &data, reinterpret_cast<uint32_t*>(&desc.dwBufferBytes)))
    return nullptr;
  // The load also answers 1 for a resource that is no usable WAV; cleared outputs are the only
  // sign of it.
  if (!format || desc.dwBufferBytes == 0) return nullptr;
  // DirectSound only reads the format, which stays in the resource.
  desc.lpwfxFormat = static_cast<WAVEFORMATEX*>(const_cast<void*>(format));
  desc.dwSize = sizeof(DSBUFFERDESC1);
  desc.dwFlags = SOUND_BUFFER_FLAGS;

  IDirectSoundBuffer* buffer = nullptr;
  if (device->lpVtbl->CreateSoundBuffer(device, reinterpret_cast<DSBUFFERDESC*>(&desc), &buffer, nullptr) < 0)
    return nullptr;
  if (!buffer_fill(buffer, data, desc.dwBufferBytes)) {
    buffer->lpVtbl->Release(buffer);
    return nullptr;
  }
  // Only a test that the buffer can do 3D; the interface is not kept.
  void* buffer_3d = nullptr;
  if (buffer->lpVtbl->QueryInterface(buffer, sound_iid_3d_buffer, &buffer_3d) != S_OK) {
    buffer->lpVtbl->Release(buffer);
    return nullptr;
  }
  if (buffer_3d) static_cast<IUnknown*>(buffer_3d)->lpVtbl->Release(static_cast<IUnknown*>(buffer_3d));
  return buffer;
}

int32_t __stdcall buffer_reload(IDirectSoundBuffer* buffer, const char* name) {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!wave_resource_load(sound_module, name, nullptr, &data, &length)) return 0;
  // Restore gives back the memory but not the sound in it, so the fill must follow.
  if (buffer->lpVtbl->Restore(buffer) < 0) return 0;
  return buffer_fill(buffer, data, length);
}

int32_t __stdcall buffer_fill(IDirectSoundBuffer* buffer, const uint8_t* source, uint32_t length) {
  if (!buffer || !source || length == 0) return 0;
  void* first = nullptr;
  void* second = nullptr;
  DWORD first_bytes = 0;
  DWORD second_bytes = 0;
  if (buffer->lpVtbl->Lock(buffer, 0, length, &first, &first_bytes, &second, &second_bytes, 0) < 0) return 0;
  copy_bytes(static_cast<uint8_t*>(first), source, first_bytes);
  // The second region continues where the first stopped: with 1000 bytes split 600 and 400, it
  // takes source bytes 600 to 999.
  if (second_bytes != 0) copy_bytes(static_cast<uint8_t*>(second), source + first_bytes, second_bytes);
  buffer->lpVtbl->Unlock(buffer, first, first_bytes, second, second_bytes);
  return 1;
}
