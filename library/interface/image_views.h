// Views of caller images for the engine: pixel layouts of the eight pixel types.
#ifndef LMV_IMAGE_VIEWS_H
#define LMV_IMAGE_VIEWS_H

#include <stdint.h>

#include "imageparam.h"

struct PixelLayout {
    int32_t is16bit;
    int32_t hasAlpha;
    int32_t isBGR;
    int32_t bytesPerPixel;  // 3, 4, 6 or 8
    int32_t redOffset;      // byte offsets of the colour samples in a pixel
    int32_t greenOffset;
    int32_t blueOffset;
};

// False for an unknown pixel type.
bool pixelLayoutOf(int32_t format, PixelLayout* layout);

// Checks an image record: known type, data, sizes above 0 and rows that hold their pixels.
bool imageIsUsable(const LMVIMAGE* image);

// Planar view of every pixel of an image (depth 1 for 16-bit samples); false for an unknown
// pixel type.
bool planarViewOf(const LMVIMAGE* image, LumoraImageTransfer* view);

#endif
