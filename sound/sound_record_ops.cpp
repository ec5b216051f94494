#include "gsound.h"

#include "buffer_set.h"

// The ranges of DirectSound 7, whatever DIRECTSOUND_VERSION the headers use.
enum : int32_t {
  VOLUME_LOWEST = -10000,
  VOLUME_HIGHEST = 0,
  PAN_LOWEST = -10000,
  PAN_HIGHEST = 10000,
};
enum : uint32_t {
  FREQUENCY_LOWEST = 100,
  FREQUENCY_HIGHEST = 100000,
};
static_assert(SOUND_PLAY_LOOPING == DSBPLAY_LOOPING);

static int32_t clamp_signed(int32_t value, int32_t lowest, int32_t highest) {
  return value < lowest ? lowest : value > highest ? highest : value;
}

static uint32_t clamp_unsigned(uint32_t value, uint32_t lowest, uint32_t highest) {
  return value < lowest ? lowest : value > highest ? highest : value;
}

int32_t __stdcall sound_play(SOUND_RECORD* record, uint32_t flags) {
  return buffer_set_play(record->buffer_set, flags);
}

int32_t __stdcall sound_stop(SOUND_RECORD* record) { return buffer_set_stop(record->buffer_set); }

// Adjustments go to the buffer the next play would use, with every effect
// of a pick; none when no buffer can be picked.
void __stdcall sound_volume(SOUND_RECORD* record, int32_t volume) {
  IDirectSoundBuffer* buffer = buffer_set_pick(record->buffer_set);
  if (buffer) buffer->lpVtbl->SetVolume(buffer, clamp_signed(volume, VOLUME_LOWEST, VOLUME_HIGHEST));
}

void __stdcall sound_pan(SOUND_RECORD* record, int32_t pan) {
  IDirectSoundBuffer* buffer = buffer_set_pick(record->buffer_set);
  if (buffer) buffer->lpVtbl->SetPan(buffer, clamp_signed(pan, PAN_LOWEST, PAN_HIGHEST));
}

void __stdcall sound_frequency(SOUND_RECORD* record, uint32_t frequency) {
  IDirectSoundBuffer* buffer = buffer_set_pick(record->buffer_set);
  if (buffer) buffer->lpVtbl->SetFrequency(buffer, clamp_unsigned(frequency, FREQUENCY_LOWEST, FREQUENCY_HIGHEST));
}
