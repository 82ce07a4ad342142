// Records of the vibrancy and dynamic-range engine that the image parameters embed.
#ifndef LMV_ENGINE_VIBRANCY_TYPES_H
#define LMV_ENGINE_VIBRANCY_TYPES_H

#include <stdint.h>

struct colr {
    int32_t red;
    int32_t green;
    int32_t blue;
};

// Skin curves (green and blue of a skin colour as functions of its red) and filter settings.
struct LMVV8DICTIONARY {
    uint16_t whiteGreen[256];
    uint16_t whiteBlue[256];
    uint16_t hispanicGreen[256];
    uint16_t hispanicBlue[256];
    uint16_t blackGreen[256];
    uint16_t blackBlue[256];
    int32_t filterLength;
    float filterTaps[201];  // addressed through the centre element, index 100
    int32_t faceHeadroom[3][2];
    int32_t reservedLevels[6];
    float skinBlendFloor;
    float blackPercent;
    float whitePercent;
};

#endif
