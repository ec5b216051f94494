// What makes a sound resource playable, case by case: each image is the
// flipswitch click's layout with one thing wrong.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checks/wave_rules.h"

namespace {

// The defaults agree with each other: 1 channel of 16 bits makes a 2-byte frame, 22050 frames a
// second make 44100 bytes, and 8 data bytes are 4 frames. Nothing is recomputed when a field
// changes, so a test must also set the fields that depend on it, or it may meet another fault
// first.
struct Wave {
  uint16_t tag = 1, channels = 1, align = 2, bits = 16;
  uint32_t rate = 22050, per_second = 44100, format_bytes = 16, data_bytes = 8;
  std::string kind = "WAVE";
  bool with_data = true;
};

// RIFF numbers are stored low byte first: 22050, which is 0x5622, goes out as 22 56.
void put16(std::vector<uint8_t>& b, uint16_t v) {
  for (int i = 0; i < 2; ++i) b.push_back(uint8_t(v >> 8 * i));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> 8 * i));
}

// The body is built first because the RIFF length counts all that follows it, the kind included.
// With the defaults that is 4 + 12 + 24 + 16 = 56 bytes, and the whole image is 64.
std::vector<uint8_t> image(const Wave& w) {
  std::vector<uint8_t> body(w.kind.begin(), w.kind.end());
  body.insert(body.end(), {'L', 'I', 'S', 'T'});
  // The length leaves out the pad byte: it says 3 while 4 bytes follow. A reader that steps by 3
  // would miss the format chunk.
  put32(body, 3);
  body.insert(body.end(), {'a', 'b', 'c', 0});  // an odd chunk, padded, stepped over
  body.insert(body.end(), {'f', 'm', 't', ' '});
  put32(body, w.format_bytes);
  put16(body, w.tag);
  put16(body, w.channels);
  put32(body, w.rate);
  put32(body, w.per_second);
  put16(body, w.align);
  // A 14-byte format ends before the bits field, so leaving it out keeps the chunk as long as it
  // says.
  if (w.format_bytes >= 16) put16(body, w.bits);
  if (w.with_data) {
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    put32(body, w.data_bytes);
    body.insert(body.end(), w.data_bytes, 0x80);
  }
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  put32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string fault_of(const std::vector<uint8_t>& b) { return bench::wave_fault(b.data(), uint32_t(b.size())); }

TEST(WaveRules, APlayableSoundHasNoFault) {
  EXPECT_EQ(fault_of(image({})), "");
  Wave stereo8;
  // 2 channels of 8 bits again make a 2-byte frame, and 11025 x 2 = 22050 bytes a second.
  stereo8.channels = 2, stereo8.bits = 8, stereo8.align = 2, stereo8.rate = 11025, stereo8.per_second = 22050;
  EXPECT_EQ(fault_of(image(stereo8)), "");
}

TEST(WaveRules, EachWrongFieldIsNamed) {
  struct Case {
    const char* what;
    Wave wave;
    const char* fault;
  };
  auto with = [](auto change) {
    Wave w;
    change(w);
    return w;
  };
  // Where a field feeds others, they are changed with it, so that only the named fault is left.
  // Three channels need an align of 3 x 2 = 6 and 22050 x 6 = 132300 bytes a second; 24 bits need
  // 3 and 66150.
  const Case cases[] = {
      {"ADPCM", with([](Wave& w) { w.tag = 2; }), "is a WAV file that is in format 2, not PCM (1)"},
      {"three channels", with([](Wave& w) { w.channels = 3, w.align = 6, w.per_second = 132300; }),
       "has 3 channels; DirectSound plays 1 or 2"},
      {"24 bits", with([](Wave& w) { w.bits = 24, w.align = 3, w.per_second = 66150; }),
       "has 24 bits a sample; DirectSound plays 8 or 16"},
      {"too slow", with([](Wave& w) { w.rate = 50, w.per_second = 100; }), "plays at 50 Hz; DirectSound plays 100 to 100000"},
      {"block align", with([](Wave& w) { w.align = 4; }), "gives a block align of 4; 1 channel(s) of 16 bits make 2"},
      {"bytes a second", with([](Wave& w) { w.per_second = 22050; }),
       "gives 22050 bytes a second; 22050 Hz of 2-byte frames make 44100"},
      {"half a frame", with([](Wave& w) { w.data_bytes = 7; }), "holds 7 bytes of sound, not a whole number of 2-byte frames"},
      {"no sound", with([](Wave& w) { w.data_bytes = 0; }), "holds 0 bytes of sound; DirectSound needs 4"},
      {"14-byte format", with([](Wave& w) { w.format_bytes = 14; }), "has a format of 14 bytes; DirectSound reads 16"},
      {"no data chunk", with([](Wave& w) { w.with_data = false; }), "is a WAV file with no data chunk inside the resource"},
      {"an AVI", with([](Wave& w) { w.kind = "AVI "; }), "is not a WAV file: it starts with RIFF, but of kind \"AVI \", not WAVE"},
  };
  for (const Case& c : cases) {
    std::string fault = fault_of(image(c.wave));
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
  }
}

TEST(WaveRules, OtherFilesAreNamedByTheirFirstBytes) {
  auto starts = [](std::vector<uint8_t> b) { return fault_of(b); };
  EXPECT_EQ(starts({'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0, 0}), "is not a WAV file: it starts with ID3, an MP3 tag");
  EXPECT_EQ(starts({0xff, 0xfb, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "is not a WAV file: it starts with an MP3 frame");
  EXPECT_EQ(starts({'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}), "is not a WAV file: it starts with OggS, an Ogg stream");
  EXPECT_EQ(starts({}), "is not a WAV file: it starts with nothing (it is empty)");
  // The quote can be printed, but it is escaped like the control byte, since the message itself
  // puts the bytes in quotes.
  EXPECT_EQ(starts({1, '"', 'a', 'b'}), "is not a WAV file: it starts with \"\\x01\\x22ab\"");
}

TEST(WaveRules, ARiffLengthPastTheResourceStopsAtItsEnd) {
  std::vector<uint8_t> b = image({});
  // Bytes 4 to 7 are the RIFF length, set here to 0x7fffffff. The chunks are still whole, so the
  // false length alone must not be a fault.
  b[4] = 0xff, b[5] = 0xff, b[6] = 0xff, b[7] = 0x7f;
  EXPECT_EQ(fault_of(b), "");
  b.resize(b.size() - 4);  // the data chunk now runs past the end
  EXPECT_NE(fault_of(b), "");
}

}  // namespace
