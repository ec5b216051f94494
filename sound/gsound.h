// Sounds a gauge carries as WAV resources, played through one DirectSound
// device per module. Every call runs on the host's gauge thread; nothing
// here is thread-safe. Failures are silent: 1 means done, 0 means not.
//
// A gauge calls sound_init from its install step with the module handle,
// plays from its handlers and update steps, and calls sound_release from
// its kill step. The library allocates each record's buffer set itself at
// init (LocalAlloc) and frees it, and the device, at release; nothing
// of its own allocates while playing. Link GaugeKit::sound (dsound and user32
// come with it).
#pragma once

#include <stddef.h>
#include <stdint.h>

static_assert(sizeof(void*) == 4, "sound records are 32-bit layouts");

struct IDirectSoundBuffer;

#pragma pack(push, 4)

// One block per loaded record: LocalAlloc'd zero-filled, 16 bytes plus
// one pointer per buffer. Owns one reference on each buffer.
struct SOUND_BUFFER_SET {
  const uint8_t* wave_data;   // inside the locked resource, never copied
  uint32_t wave_bytes;
  int32_t buffer_count;       // at least 1
  int32_t next_buffer;        // the buffer the next pick tries first
  IDirectSoundBuffer* buffers[];  // only [0] may be null
};

// Static, owned by the gauge. The record's address is also its name's.
struct SOUND_RECORD {
  char resource_name[32];     // RT_RCDATA resource, at most 31 characters
  SOUND_BUFFER_SET* buffer_set;  // set by sound_init, null otherwise
};

#pragma pack(pop)

static_assert(offsetof(SOUND_BUFFER_SET, wave_data) == 0);
static_assert(offsetof(SOUND_BUFFER_SET, wave_bytes) == 4);
static_assert(offsetof(SOUND_BUFFER_SET, buffer_count) == 8);
static_assert(offsetof(SOUND_BUFFER_SET, next_buffer) == 12);
static_assert(offsetof(SOUND_BUFFER_SET, buffers) == 16);
static_assert(sizeof(SOUND_BUFFER_SET) == 16);
static_assert(offsetof(SOUND_RECORD, resource_name) == 0);
static_assert(offsetof(SOUND_RECORD, buffer_set) == 32);
static_assert(sizeof(SOUND_RECORD) == 36);

enum : uint32_t {
  SOUND_PLAY_ONCE = 0,
  SOUND_PLAY_LOOPING = 1,     // DSBPLAY_LOOPING; one-buffer sets only
};

// `list` is null-terminated. Opens the device and loads every record;
// leaves the library closed when DirectSound cannot be had. `module` is
// the gauge's module handle, which every resource lookup uses.
void __stdcall sound_init(SOUND_RECORD* const* list, void* module);
// Frees every record's set, then the device. Nothing when closed.
void __stdcall sound_release(SOUND_RECORD* const* list);

// `flags`: SOUND_PLAY_ONCE or SOUND_PLAY_LOOPING. 1 if a buffer started.
int32_t __stdcall sound_play(SOUND_RECORD* record, uint32_t flags);
// Stops and rewinds every buffer; 0 when the record has no set.
int32_t __stdcall sound_stop(SOUND_RECORD* record);
// These reach the buffer the next play would use, clamped to DirectSound's
// ranges: volume -10000..0, pan -10000..10000, frequency 100..100000 Hz.
void __stdcall sound_volume(SOUND_RECORD* record, int32_t volume);
void __stdcall sound_pan(SOUND_RECORD* record, int32_t pan);
void __stdcall sound_frequency(SOUND_RECORD* record, uint32_t frequency);
