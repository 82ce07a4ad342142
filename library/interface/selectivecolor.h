// Selective colour: hue, saturation and lightness changes inside chosen hue ranges.
#ifndef LMV_SELECTIVECOLOR_H
#define LMV_SELECTIVECOLOR_H

#include "LumoraPro.h"

extern "C" {

// Works in place on the pixels of the image; the parameters are only read.
LMV_EXPORT void applySelectiveColor(LMVIMAGE* image, const LMVPARAM* parameters);
// The mask and the three tables are written here and are taken as const by doSelectiveColorHSL, so
// a caller fills them first and then hands over the same four arrays.
LMV_EXPORT int32_t fillHSLLutsInRange(int32_t r, int32_t a, int32_t m, int32_t p, int32_t H,
                                      int32_t S, int32_t L, uint8_t* hueMask, int32_t* hueLut,
                                      int32_t* satLut, int32_t* lumLut);
// Takes a bare pixel buffer, so depth, channel order and alpha come as flags rather than from an
// LMVIMAGE.
LMV_EXPORT void doSelectiveColorHSL(uint8_t* pixels, int32_t stride, int32_t width, int32_t height,
                                    int32_t is16bit, int32_t isBGR, int32_t hasAlpha,
                                    const int32_t* hueLut, const int32_t* satLut,
                                    const int32_t* lumLut, const uint8_t* hueMask);
LMV_EXPORT SELECTIVECOLOR* fillSelectiveColorPredefined(SELECTIVECOLOR* entry, int32_t saturation,
                                                        int32_t kind);
LMV_EXPORT void RGB2HSV(int32_t R, int32_t G, int32_t B, double* hue, double* saturation,
                        double* lightness);
LMV_EXPORT void HSV2RGB(int32_t* R, int32_t* G, int32_t* B, double hue, double saturation,
                        double lightness);
// Same parameters as RGB2HSV; C linkage allows no overloads, so the two need different names.
LMV_EXPORT void RGB2HSV_(int32_t R, int32_t G, int32_t B, double* hue, double* saturation,
                         double* lightness);
LMV_EXPORT bool betweenAngles(float a, float b, float c);
LMV_EXPORT float floatmod(float x, float y);
}

#endif
