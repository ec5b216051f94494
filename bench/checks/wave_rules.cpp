// The rules of a playable WAV image, over the sound library's own chunk walk.
#include "checks/wave_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/fault_words.h"
#include "modfile/little_endian.h"
#include "wave_parse.h"

namespace bench {
namespace {

using modfile::le16;
using modfile::le32;

// What a resource that should be a WAV file starts with instead.
std::string starts_with(const uint8_t* p, uint32_t n) {
  // Each test checks the length before it looks at the bytes, so a resource of any size, even an
  // empty one, can be passed.
  if (n >= 3 && !std::memcmp(p, "ID3", 3)) return "ID3, an MP3 tag";
  // Eleven set bits open an MP3 frame: FF FB passes, since FB & E0 is E0.
  if (n >= 2 && p[0] == 0xff && (p[1] & 0xe0) == 0xe0) return "an MP3 frame";
  if (n >= 4 && !std::memcmp(p, "OggS", 4)) return "OggS, an Ogg stream";
  if (n >= 4 && !std::memcmp(p, "fLaC", 4)) return "fLaC, a FLAC stream";
  if (n >= 4 && !std::memcmp(p, "FORM", 4)) return "FORM, an AIFF file";
  // wave_fault gets here with RIFF when the kind is not WAVE or the image is shorter than 12
  // bytes; the kind then shows only the bytes there are.
  if (n >= 4 && !std::memcmp(p, "RIFF", 4)) {
    std::string kind;
    for (uint32_t i = 8; i < std::min<uint32_t>(n, 12); ++i) kind += p[i] >= 0x20 && p[i] < 0x7f ? char(p[i]) : '.';
    return "RIFF, but of kind \"" + kind + "\", not WAVE";
  }
  return n ? "\"" + host::shown_text(std::string(reinterpret_cast<const char*>(p), std::min<uint32_t>(n, 4))) + "\""
           : "nothing (it is empty)";
}

}  // namespace

// Returns the first fault found, and the order matters: the channel and bit checks must pass
// before the frame size is computed, or the remainder at the end could divide by zero.
std::string sound_format_fault(const uint8_t* f, uint32_t format_bytes, uint32_t data_bytes) {
  // DirectSound reads the bits a sample too, which a 14-byte format lacks.
  if (format_bytes < 16)
    return "has a format of " + std::to_string(format_bytes) + " bytes; DirectSound reads 16, up to the bits a sample";
  uint16_t tag = le16(f), channels = le16(f + 2), align = le16(f + 12);
  uint32_t rate = le32(f + 4), per_second = le32(f + 8);
  uint16_t bits = le16(f + 14);
  if (tag != 1) return "is in format " + std::to_string(tag) + ", not PCM (1), the one DirectSound plays";
  if (channels < 1 || channels > 2) return "has " + std::to_string(channels) + " channels; DirectSound plays 1 or 2";
  if (bits != 8 && bits != 16) return "has " + std::to_string(bits) + " bits a sample; DirectSound plays 8 or 16";
  if (rate < MIN_SOUND_RATE || rate > MAX_SOUND_RATE)
    return "plays at " + std::to_string(rate) + " Hz; DirectSound plays " + std::to_string(MIN_SOUND_RATE) + " to " +
           std::to_string(MAX_SOUND_RATE);
  // Bytes for one sample on every channel: 2 channels of 16 bits make 4. At 44100 Hz the format
  // must then give 176400 bytes a second. The rate limit above keeps that product well inside 32
  // bits.
  uint32_t frame = channels * bits / 8u;
  if (align != frame)
    return "gives a block align of " + std::to_string(align) + "; " + std::to_string(channels) + " channel(s) of " +
           std::to_string(bits) + " bits make " + std::to_string(frame);
  if (per_second != rate * frame)
    return "gives " + std::to_string(per_second) + " bytes a second; " + std::to_string(rate) + " Hz of " +
           std::to_string(frame) + "-byte frames make " + std::to_string(rate * frame);
  if (data_bytes < MIN_SOUND_BYTES) return "holds " + std::to_string(data_bytes) + " bytes of sound; DirectSound needs 4";
  if (data_bytes > MAX_SOUND_BYTES) return "holds " + std::to_string(data_bytes) + " bytes of sound, more than DirectSound takes";
  // With 4-byte frames, 10 bytes of sound leave 2 over and are refused.
  if (data_bytes % frame)
    return "holds " + std::to_string(data_bytes) + " bytes of sound, not a whole number of " + std::to_string(frame) +
           "-byte frames";
  return "";
}

std::string wave_fault(const uint8_t* p, uint32_t n) {
  // The length test comes first, so the compare at offset 8 runs only when 12 bytes exist.
  if (n < 12 || std::memcmp(p, "RIFF", 4) || std::memcmp(p + 8, "WAVE", 4))
    return "is not a WAV file: it starts with " + starts_with(p, n);
  // Starts null so that, when the parse fails, a set `format` tells a missing data chunk from a
  // missing fmt chunk.
  const void* format = nullptr;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (wave_parse(p, n, &format, &data, &length) != 1)
    return format ? "is a WAV file with no data chunk inside the resource"
                  : "is a WAV file with no fmt chunk of 14 bytes or more inside the resource";
  const auto* f = static_cast<const uint8_t*>(format);
  // The chunk's own length says how much of the format there is.
  uint32_t format_bytes = f >= p + 4 ? std::min<uint32_t>(le32(f - 4), uint32_t(p + n - f)) : 14;
  std::string fault = sound_format_fault(f, format_bytes, length);
  return fault.empty() ? "" : "is a WAV file that " + fault;
}

}  // namespace bench
