// Skin-tone adjustment: pulls bright skin-like pixels toward a fixed skin colour.
#ifndef LMV_ENGINE_SKIN_TONE_H
#define LMV_ENGINE_SKIN_TONE_H

#include <stdint.h>

#include "LumoraPro.h"

extern "C" {
// Changes green and blue in place (red is only read); pixel step and row stride in bytes for
// 8-bit, in samples for 16-bit. Strength 0 changes nothing.
LMV_EXPORT void sdf_modi_skin_ia8(const uint8_t* red, uint8_t* green, uint8_t* blue,
                                  int32_t rows, int32_t columns, int32_t pixelStep,
                                  int32_t rowStride, float strength);
LMV_EXPORT void sdf_modi_skin_ia16(const uint16_t* red, uint16_t* green, uint16_t* blue,
                                   int32_t rows, int32_t columns, int32_t pixelStep,
                                   int32_t rowStride, float strength);
}

// The 8-bit weight tables: red level (256), blue excess (104), green-to-red ratio (102).
LMV_EXPORT const float* SkinToneRedWeights8();
LMV_EXPORT const float* SkinToneBlueWeights8();
LMV_EXPORT const float* SkinToneRatioWeights8();

#endif
