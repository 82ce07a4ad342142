/*
 * Copies the crop properties from one struct to the other and answers face queries with fixed
 * results.
 */
#include "LMVAutoCrop.h"

HeadCropProperties toHeadCropProperties(const QHeadCropProperties& p) {
    // Filled by position: the order must follow HeadCropProperties' declaration.
    return HeadCropProperties{p.headSize,   p.offX,           p.offY, p.widthRatio,
                              p.heightRatio, p.targetHeadTopGap, p.type};
}

LMVAutoCrop::LMVAutoCrop(void*, void*, void*, void*) {}

bool LMVAutoCrop::processImage(unsigned char*, int, int, int, int, int, int) { return false; }

LMVRECTF LMVAutoCrop::getHeadCropRect(HeadCropProperties, bool, LMVRECTF, float, LMVRECT) {
    return LMVRECTF{0, 0, 1, 1};
}
