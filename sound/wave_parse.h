// The chunk walk of a RIFF WAVE image. Pure: no platform calls, so it also
// builds natively for fuzzing.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define WAVE_CALL __stdcall
#else
#define WAVE_CALL
#endif

// Finds the "fmt " body (at least 14 bytes), the "data" body and its
// length inside image[0, image_bytes). Each output may be null (not
// wanted); wanted ones are cleared first. Returns 1 once everything
// wanted is found, else 0, leaving what was found. Never reads outside
// the image nor past the RIFF length.
int32_t WAVE_CALL wave_parse(const uint8_t* image, uint32_t image_bytes, const void** format,
                             const uint8_t** data, uint32_t* length);
