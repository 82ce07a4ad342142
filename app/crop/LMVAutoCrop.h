// LMVAutoCrop: the automatic head-crop engine on four AI engines. This program has no head-crop
// engine, so the stand-in never finds a face: processImage fails and the head-crop rectangle is
// the whole image.
#ifndef KESTRUM_LMVAUTOCROP_H
#define KESTRUM_LMVAUTOCROP_H

#include "CropSettings.h"
#include "LMVPlatformTypes.h"

struct HeadCropProperties {
    double headSize;
    double offX;
    double offY;
    int widthRatio;
    int heightRatio;
    double targetHeadTopGap;
    int type;
};

struct LMVRECTF {
    float x, y, width, height;
};

HeadCropProperties toHeadCropProperties(const QHeadCropProperties& p);

class LMVAutoCrop {
public:
    static constexpr int kMeshPoints = 478;
    static constexpr int kBlendShapes = 52;

    LMVAutoCrop(void* fdBack, void* fdFront, void* facemesh, void* faceshape);

    bool processImage(unsigned char* buffer, int width, int height, int stride, int reserved,
                      int isBGR, int hasAlpha);
    static LMVRECTF getHeadCropRect(HeadCropProperties p, bool skipTopGapAdjustment,
                                    LMVRECTF face, float topHeadGap, LMVRECT image);

    // Results of the last processImage.
    int faceCount() const { return 0; }
    int landmarkCount(int) const { return 0; }
    const float* landmarks(int) const { return nullptr; }
    const float* blendShapes(int) const { return nullptr; }
    LMVRECTF faceRect() const { return LMVRECTF{0, 0, 0, 0}; }
    LMVRECTF alternativeFaceRect() const { return LMVRECTF{0, 0, 0, 0}; }
    float topHeadGap() const { return 0; }
};

#endif
