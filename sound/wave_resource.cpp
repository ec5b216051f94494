/*
 * Goes from a resource name to its locked bytes and lets wave_parse fill the outputs. They are
 * cleared first, so a failed load or lock leaves them empty although the answer is 1.
 */
#include "wave_resource.h"

#include "wave_parse.h"

int32_t __stdcall wave_resource_load(HMODULE module, const char* name, const void** format, const uint8_t** data,
                                     uint32_t* length) {
  if (format) *format = nullptr;
  if (data) *data = nullptr;
  if (length) *length = 0;

  HRSRC resource = sound_platform.find_resource(module, name, RT_RCDATA);
  if (!resource) return 0;
  HGLOBAL loaded = sound_platform.load_resource(module, resource);
  if (loaded) {
    const void* image = sound_platform.lock_resource(loaded);
    if (image) {
      uint32_t image_bytes = sound_platform.sizeof_resource(module, resource);
      // The result is dropped, so some outputs may be set and others not.
      wave_parse(static_cast<const uint8_t*>(image), image_bytes, format, data, length);
    }
  }
  return 1;
}
