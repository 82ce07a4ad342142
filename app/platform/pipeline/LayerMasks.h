// Layer masks: an LMVMask becomes a per-pixel weight map the size of the image, built at a
// fixed resolution and scaled (primitive -> unit canvas -> full mask); the weighted blend of a
// corrected copy into the image; the rasterised tone curves of the finishing tools.
// Every buffer is allocated with malloc by the function that makes it; the caller frees it.
#ifndef KESTRUM_LAYERMASKS_H
#define KESTRUM_LAYERMASKS_H

#include <cstdint>
#include <vector>

#include "LMVPlatformTypes.h"

// The record taken by allocMask and blendWithMask.
typedef struct LMVUTILSMask {
    LMVMask mask;
} LMVUTILSMask;

// N x N 8-bit primitive of the mask's shape; `scale` receives the factor the unit canvas
// draws it larger by. Null on a bad size or when memory runs out.
uint8_t* allocPrimitiveMask(const LMVMask* mask, float aspect, float* scale, int N);
// The primitive drawn into a canvas with the crop region's aspect, then turned by the crop
// record's flips and quarter turns. `crop` may be null.
uint8_t* allocUnitMask(const LMVMask* mask, const uint8_t* primitive, float aspect, float scale,
                       const LMVCropSettings* crop, int* width, int* height, int N, int quality);
// A mask of the image size, 0 outside the crop rectangle; `stride` receives its row length in
// bytes. The mask and rectangle arguments are not read.
uint8_t* allocFullMask(int width, int height, const LMVCropSettings* crop, const LMVMask* mask,
                       const uint8_t* unit, int unitWidth, int unitHeight, int* stride,
                       const LMV_RECT* rect, bool is16);
// Draws a srcWidth x srcHeight grey buffer stretched into an N x N one.
void resizeToUnitMask(uint8_t* destination, const uint8_t* source, int srcWidth, int srcHeight,
                      int N);

// Rows of each blend thread: up to 8 threads, the last taking the remainder.
struct BlendSlice {
    int first;
    int count;
};
std::vector<BlendSlice> blendSlices(int height);

// Blends the source into the destination in place through an optional mask (format 0: 8-bit,
// 1: 16-bit samples, one per pixel) or, without one, by `percent` (the destination keeps
// percent % of itself). False, with nothing changed, when the records do not fit together.
bool DoBlend(LMVImageTransfer source, LMVImageTransfer destination, int percent,
             const LMVImageTransfer* mask, bool invert);

// Rasterises a tone curve through (0,0), (x1,y1), a cubic to (endX,endY) and on to the top
// right into a 256-entry table (all in the unit square).
void drawBezierCurve(uint8_t* table, float x1, float y1, float endX, float endY, float c1x,
                     float c1y, float c2x, float c2y);

// An 8-bit width x height mask without crop.
uint8_t* allocMask(int width, int height, const LMVUTILSMask* mask, int* stride);
// Builds that mask and blends the source pixels into the destination at percent 100.
void blendWithMask(const uint8_t* source, uint8_t* destination, int stride, int width, int height,
                   bool is16, int unused, bool hasAlpha, const LMVUTILSMask* mask);

#endif
