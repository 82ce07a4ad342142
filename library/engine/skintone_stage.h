// Skin-tone stage of the unified correction.
#ifndef LMV_ENGINE_SKINTONE_STAGE_H
#define LMV_ENGINE_SKINTONE_STAGE_H

#include <stdint.h>

#include "LumoraPro.h"

// Pulls green and blue of skin-like pixels toward a skin colour; red is only read. Steps in
// bytes (8-bit) or samples (16-bit); strength 0 changes nothing.
LMV_EXPORT void sdf_modi_skin_ia8(const uint8_t* red, uint8_t* green, uint8_t* blue, int32_t rows,
                                  int32_t columns, int32_t pixelStep, int32_t rowStride,
                                  float strength);
LMV_EXPORT void sdf_modi_skin_ia16(const uint16_t* red, uint16_t* green, uint16_t* blue,
                                   int32_t rows, int32_t columns, int32_t pixelStep,
                                   int32_t rowStride, float strength);

#endif
