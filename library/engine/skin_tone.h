// Skin-tone adjustment: pulls bright skin-like pixels toward a fixed skin colour.
#ifndef LMV_ENGINE_SKIN_TONE_H
#define LMV_ENGINE_SKIN_TONE_H

#include <stdint.h>

#include "skintone_stage.h"  // sdf_modi_skin_ia8, sdf_modi_skin_ia16

// The 8-bit weight tables: red level (256), blue excess (104), green-to-red ratio (102).
LMV_EXPORT const float* SkinToneRedWeights8();
LMV_EXPORT const float* SkinToneBlueWeights8();
LMV_EXPORT const float* SkinToneRatioWeights8();

// The 8-bit stage's rule on one pixel, computed without its tables of quotients.
void SkinTonePixelPlain8(uint8_t r, uint8_t* g, uint8_t* b, float strength);
// The 16-bit stage's rule on one pixel, without its ranges of skin-like greens.
void SkinTonePixelPlain16(uint16_t r, uint16_t* g, uint16_t* b, float strength);

#endif
