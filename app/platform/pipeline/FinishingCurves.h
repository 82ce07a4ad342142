// 256-entry 8-bit tone curves: exposure power curves, Bezier curves for contrast, blacks,
// shadows, highlights and whites, a fixed positive-contrast curve; the finishing curve of a
// layer and its application to 8- and 16-bit pixel buffers. Curves are malloc'd by the function
// that makes them; the caller frees them.
#ifndef KESTRUM_FINISHINGCURVES_H
#define KESTRUM_FINISHINGCURVES_H

#include <cstdint>

#include "LMVParams.h"

extern const uint8_t gPositiveContrast[256];

// Types: 1 exposure, 2 contrast, 3 blacks, 4 shadows, 5 highlights, 6 whites, 7 gamma-like,
// 8 positive contrast. Amount 0 gives the identity. Null when memory runs out.
uint8_t* Alloc1DLut8(int type, int amount, int param);
// The combined finishing-tool curve of a layer; the second and third arguments are not read.
uint8_t* allocFinishing1DLut8(const LMVParams* layer, int, int, int highlightsParam);

bool applyEV(uint8_t* pixels, int stride, int width, int height, bool is16, int ignored,
             bool hasAlpha, int ev);
bool applyFinishingCurves(uint8_t* pixels, int stride, int width, int height, bool is16,
                          int ignored, bool hasAlpha, int exposure, int contrast, int shadows,
                          int blacks, int whites, int highlights, int positiveContrast);
// Applies curve k to sample k (0, 1, 2) of every pixel.
void Apply1DLuts(uint8_t* pixels, int stride, int width, int height, bool is16, int ignored,
                 bool hasAlpha, const uint8_t* curve0, const uint8_t* curve1,
                 const uint8_t* curve2);

// The 65536-entry form of a curve for 16-bit samples.
void widenCurve16(const uint8_t* curve, uint16_t* wide);

#endif
