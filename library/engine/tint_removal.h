// Colour-cast removal with the levels stretch, the level-table form, and constant offsets.
#ifndef LMV_ENGINE_TINT_REMOVAL_H
#define LMV_ENGINE_TINT_REMOVAL_H

#include <stdint.h>

#include "LumoraPro.h"

// One band of the cast removal. Steps and strides in bytes, the map stride in values.
struct ApplyTintTrueJob {
    uint8_t* dstRed;
    uint8_t* dstGreen;
    uint8_t* dstBlue;
    const uint8_t* srcRed;
    const uint8_t* srcGreen;
    const uint8_t* srcBlue;
    int16_t* map;
    int32_t dstStep;
    int32_t srcStep;
    int32_t dstStride;
    int32_t srcStride;
    int32_t columns;
    int32_t rows;
    int32_t mapStride;
    float redFactor;
    float greenFactor;
    float blueFactor;
    float strength;
    int32_t blackLevel;
    int32_t lowLevel;
    int32_t gain;           // thousandths
    int32_t overflowLevel;  // 256
    int32_t maximumLevel;   // 255
    int32_t* status;
};

// One band of the level-table form.
struct ApplyTintFalseJob {
    uint8_t* dstRed;
    uint8_t* dstGreen;
    uint8_t* dstBlue;
    const uint8_t* srcRed;
    const uint8_t* srcGreen;
    const uint8_t* srcBlue;
    int16_t* map;
    int32_t dstStep;
    int32_t srcStep;
    int32_t dstStride;
    int32_t srcStride;
    int32_t columns;
    int32_t rows;
    int32_t mapStride;
    const int16_t* table;  // 256 output levels
    int32_t* status;
};

// Worker routines over one job record; both return null and touch only their band.
LMV_EXPORT void* CalcApplyTintTrue8(void* job);
LMV_EXPORT void* CalcApplyTintFalse8(void* job);

// Integer cast factors (x 1000) of a tint method at a strength: each factor moved toward 1 by
// the strength and normalised by the mid-range of the three.
void TintFactors1000(const float factors[3], float strength, int32_t out[3]);

// Adds a constant to every sample of three planes (wrapping for integer samples); steps and
// strides in samples.
LMV_EXPORT void ApplyDeltaToImage8(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t rows,
                                   int32_t columns, int32_t pixelStep, int32_t rowStride,
                                   int32_t delta);
LMV_EXPORT void ApplyDeltaToImage16(uint16_t* red, uint16_t* green, uint16_t* blue, int32_t rows,
                                    int32_t columns, int32_t pixelStep, int32_t rowStride,
                                    int32_t delta);
LMV_EXPORT void ApplyDeltaToImageF(float* red, float* green, float* blue, int32_t rows,
                                   int32_t columns, int32_t pixelStep, int32_t rowStride,
                                   int32_t delta);
// bitsPerSample 8, 16 or 32 (float); other values change nothing. The result has no meaning.
LMV_EXPORT int32_t ApplyDeltaToImage(void* red, void* green, void* blue, int32_t rows,
                                     int32_t columns, int32_t pixelStep, int32_t rowStride,
                                     int32_t delta, int32_t bitsPerSample);

#endif
