// Every layout of the fixture module, looked up through the real resource
// calls: what wave_resource_load finds, and whether a set over it can play.
#include <string>

#include "sound_fixture.h"

namespace sound_test {
namespace {

constexpr int NONE = -1;

struct ResourceCase {
  const char* name;
  int format_at;  // offsets into the resource, or NONE
  int data_at;
  uint32_t length;
  bool plays;     // a one-buffer set over it gets its buffer
};
void PrintTo(const ResourceCase& c, std::ostream* os) { *os << c.name; }

const ResourceCase resource_cases[] = {
    {"CLICK", 20, 58, 1322, true},
    {"ODD_CHUNK", 20, 56, 100, true},
    {"FMT13", NONE, NONE, 0, false},
    {"FMT14", 20, 42, 100, true},
    {"DATA_FIRST", 128, 20, 100, true},
    {"NOT_RIFF", NONE, NONE, 0, false},
    {"NOT_WAVE", NONE, NONE, 0, false},
    {"NO_DATA", 20, NONE, 0, false},
    {"ZERO_DATA", 20, 44, 0, false},
    {"DATA_PAST_END", 20, NONE, 0, false},
    {"HUGE_CHUNK", 20, NONE, 0, false},
    {"RIFF_PAST_END", 20, 44, 100, true},
};

class ResourceLayout : public SoundTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(ResourceLayout, LoadsAsItsLayoutSays) {
  const ResourceCase& c = GetParam();
  const uint8_t* image = resource_image(c.name);
  ASSERT_NE(image, nullptr);
  const void* format;
  const uint8_t* data;
  uint32_t length;
  EXPECT_EQ(wave_resource_load(waves_module(), c.name, &format, &data, &length), 1);
  EXPECT_EQ(format, c.format_at == NONE ? nullptr : image + c.format_at);
  EXPECT_EQ(data, c.data_at == NONE ? nullptr : image + c.data_at);
  EXPECT_EQ(length, c.length);

  // The set is made whenever the resource exists; only a usable image
  // gives it a buffer, holding exactly the "data" bytes.
  SOUND_BUFFER_SET* set = load(c.name, 1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->buffers[0] != nullptr, c.plays);
  if (c.plays && set->buffers[0]) {
    EXPECT_EQ(at(set, 0).contents(), data_bytes(c.name));
  }
  EXPECT_EQ(buffer_set_play(set, 0), c.plays ? 1 : 0);
  buffer_set_free(set);
  EXPECT_EQ(sound.live_references(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ResourceLayout, ::testing::ValuesIn(resource_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, MissingResourceIsNotFound) {
  const void* format = &format;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
  uint32_t length = 1;
  EXPECT_EQ(wave_resource_load(waves_module(), "MISSING", &format, &data, &length), 0);
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(load("MISSING", 1), nullptr);
  EXPECT_EQ(sound.allocs, 0);
}

// Found but not loadable or lockable: found, with nothing in the outputs.
TEST_F(SoundTest, UnreadableResourceIsFoundEmpty) {
  for (Fault* fault : {&sound.load, &sound.lock_resource}) {
    *fault = {.from = 1};
    const void* format;
    const uint8_t* data;
    uint32_t length;
    EXPECT_EQ(wave_resource_load(waves_module(), "CLICK", &format, &data, &length), 1);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    *fault = {};
  }
}

}  // namespace
}  // namespace sound_test
