// Colour-fidelity and light-diffusion stage of the unified correction.
#ifndef LMV_ENGINE_FIDELITY_STAGE_H
#define LMV_ENGINE_FIDELITY_STAGE_H

#include <stdint.h>

#include "imageparam.h"  // DCFMODE

// Interleaved channels (pixel step 3 or 4); steps in bytes (8-bit) or samples (16-bit).
// Colour fidelity with the mode's coefficient set, then light diffusion when diffusionOn.
LMV_EXPORT int32_t DCF_correction8(DCFMODE mode, float strength, int32_t diffusionOn,
                                   float diffusionStrength, uint8_t* red, uint8_t* green,
                                   uint8_t* blue, int32_t width, int32_t height, int32_t pixelStep,
                                   int32_t rowStride);
LMV_EXPORT int32_t DCF_correction16(DCFMODE mode, float strength, int32_t diffusionOn,
                                    float diffusionStrength, uint16_t* red, uint16_t* green,
                                    uint16_t* blue, int32_t width, int32_t height,
                                    int32_t pixelStep, int32_t rowStride);
LMV_EXPORT int32_t LightDiffusion8(float strength, uint8_t* red, uint8_t* green, uint8_t* blue,
                                   int32_t width, int32_t height, int32_t pixelStep,
                                   int32_t rowStride);
LMV_EXPORT int32_t LightDiffusion16(float strength, uint16_t* red, uint16_t* green, uint16_t* blue,
                                    int32_t width, int32_t height, int32_t pixelStep,
                                    int32_t rowStride);

#endif
