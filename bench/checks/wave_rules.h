// What makes a resource a sound the kit's sound library plays: a RIFF WAVE
// image whose chunks it finds, in a PCM format DirectSound takes. Pure, so
// the parent and the child read a sound alike.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// DirectSound's limits for a secondary buffer.
constexpr uint32_t MIN_SOUND_RATE = 100, MAX_SOUND_RATE = 100000;
constexpr uint32_t MIN_SOUND_BYTES = 4, MAX_SOUND_BYTES = 0x0fffffff;

// "" when `format` (a WAVEFORMATEX of `format_bytes`) with
// `data_bytes` of samples is a sound DirectSound makes a buffer of; else
// what is wrong, as a phrase that follows "it" ("is in format 85 ...").
std::string sound_format_fault(const uint8_t* format, uint32_t format_bytes, uint32_t data_bytes);

// "" when the bytes are a WAV image the sound library plays; else what is
// wrong, as a phrase that follows the resource's name ("is not a WAV file:
// it starts with ID3, an MP3 tag").
std::string wave_fault(const uint8_t* bytes, uint32_t size);

}  // namespace bench
