// One found face; the analysis keeps the faces of an image as a list chained through `next`.
// Nodes of that list come from malloc/calloc: FreeFaceList (imageparam.h) releases them.
#ifndef LMV_ENGINE_FACE_RECT_H
#define LMV_ENGINE_FACE_RECT_H

#include <stdint.h>

struct LMVRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct LMVPoint {
    int32_t x;
    int32_t y;
};

// Positions and sizes are pixels of the picture the faces were found on.
struct LMVFaceRect {
    LMVRect faceRect;
    LMVRect leftEyeRect;
    LMVRect rightEyeRect;
    LMVRect mouthRect;
    LMVPoint leftEyeCenter;
    LMVPoint rightEyeCenter;
    int32_t angle;  // roll, whole degrees
    int32_t eyeBlinkPercent;
    int32_t eyeBlink1Percent;
    int32_t eyeBlink2Percent;
    int32_t reserved0;
    int32_t detectionScore;
    int32_t smilePercent;
    int32_t reserved1;
    int32_t exposureStrength[3];
    int32_t analysisWidth;
    int32_t analysisHeight;
    LMVFaceRect* next;
};

#endif
