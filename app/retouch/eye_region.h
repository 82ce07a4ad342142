// Operations shared by the eye and teeth stages: face scale, bounds of a drawn mask, removal of
// non-skin from a mask, eye width and brightness, and the library retouch of a small region
// blended back through a mask.
#ifndef KESTRUM_EYE_REGION_H
#define KESTRUM_EYE_REGION_H

#include <stdint.h>

#include <opencv2/core.hpp>

#include "LumoraPro.h"

struct DEBUGRETOUCHParam;
class RetouchPrecalc;

// Chin-to-forehead distance (landmarks 152 and 10) in landmark units.
float faceHeightFactor(const float* landmarks);

// Bounding box of the bytes other than 255 of a packed width x height mask, grown by 10 % of
// its extent on each side and clipped to the mask. The vertical extent is the first run of
// marked rows; false (outputs untouched) when the mask has no such run that ends above its
// last row, or its marked pixels span a single column.
bool findMaskBounds(int width, int height, const uint8_t* mask, int* x0, int* x1, int* y0, int* y1);

// mask = min(255, mask + 255 - skin) inside [x0, x1) x [y0, y1); both buffers `width` bytes per
// row. Nothing for a null buffer or y1 <= y0.
void excludeFromMask(uint8_t* mask, const uint8_t* skin, int width, int height, int x0, int x1,
                     int y0, int y1);

// Width measure of one eye; only the comparison of the two eyes' measures is meaningful.
float calcEyeShape(const float* landmarks, bool left, int size, float aspect);

// Mean of the first three channels along the line between the corners of one eye; NaN when
// there is no sample (the second corner is not right of the first, or the line lies outside
// the image).
float getEyeBrightness(const uint8_t* image, int width, int height, int stride, int is16bit,
                       const float* landmarks, bool left);
float getMinEyesBrightness(const uint8_t* image, int width, int height, int stride, int is16bit,
                           const float* landmarks);

// Draws the wider-looking eye into *mask (allocated width x height of 255 with std::malloc
// when null, its width stored in *maskWidth).
void addFaceEyeMask(uint8_t** mask, int* maskWidth, int width, int height, const float* landmarks,
                    int size, float strength, int flag);

// What the library region retouch asks of the library for one strength and mode (1 eye,
// anything else teeth).
struct RetouchLibrarySettings {
    LMVPARAM block;        // parameter block of LMV_Apply
    float gain = 0;        // g' of the strength
    float chromaDamp = 0;  // share of the chroma removed (eye mode)
    int sharpenAmount = 0;
    int fineSharpenAmount = 0;
};
RetouchLibrarySettings lmvRetouchSettings(int strength, int mode);
// Radius of the eye mode's clarity sharpening for a region of width x height.
int lmvRetouchSharpenRadius(int width, int height);

// Corrects the region (first pixel `region`, `stride` bytes per image row) with the library and
// blends it back: mask 255 keeps a pixel, 0 takes the corrected one. 8-bit data only;
// nothing for strength below 1.
void lmvApplyRetouch(uint8_t* region, int width, int height, int stride, int is16bit, int isBGR,
                     int hasAlpha, const uint8_t* mask, int maskStride, int strength, int mode,
                     DEBUGRETOUCHParam* debug, float faceScale);

#endif
