// libFuzzer target for the chunk walk. Whatever it is handed, the walk must
// stay inside the image and hand back only regions that lie inside it.
#include <stddef.h>
#include <stdint.h>

#include "wave_parse.h"

static volatile uint8_t sink;

static void touch(const uint8_t* p, uint32_t n) {
  uint8_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum = uint8_t(sum + p[i]);
  sink = sum;
}

static bool inside(const uint8_t* image, size_t size, const void* p, uint32_t n) {
  auto at = static_cast<const uint8_t*>(p);
  return at >= image && size_t(at - image) <= size && n <= size - size_t(at - image);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* image, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  // Every mix of wanted outputs: each changes where the walk stops.
  for (int wanted = 0; wanted < 8; ++wanted) {
    const void* format = nullptr;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    int32_t found = wave_parse(image, uint32_t(size), wanted & 1 ? &format : nullptr, wanted & 2 ? &data : nullptr,
                               wanted & 4 ? &length : nullptr);
    if (found != 0 && found != 1) __builtin_trap();
    if (format) {
      if (!inside(image, size, format, 14)) __builtin_trap();
      touch(static_cast<const uint8_t*>(format), 14);
    }
    if (data && wanted & 4) {
      if (!inside(image, size, data, length)) __builtin_trap();
      touch(data, length);
    }
  }
  return 0;
}
