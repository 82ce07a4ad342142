// Face retouch engine: four plain functions on an opaque retouch profile.
//
// A profile is filled once by lmvretouch_precalc from the faces of one photograph and then
// retouches buffers of that photograph (preview or full size) with lmvretouch_apply.
// Buffers: pointer to the first pixel, width, height, stride in bytes, and three flags:
// is16bit (16-bit little-endian samples), isBGR (blue first), hasAlpha (a fourth channel).
// Nothing throws across these functions.
#ifndef KESTRUM_LMVRETOUCH_H
#define KESTRUM_LMVRETOUCH_H

#include <stdint.h>

#include "ILMVAIEngine.h"

#ifdef __cplusplus
extern "C" {
#endif

// Retouch parameter block, 33 signed 32-bit words. The engine reads the faces-on-threads
// switch and eight (switch, strength) pairs; the words in between belong to the library's
// face-beautification record of the same layout and are not read here (the caller leaves
// them 0). A switch is on when non-zero; a stage runs only when its strength is above 0.
// The 33-word face block of a parameter layer (the library's LMVFBPARAM) as the retouch
// engine reads it.
typedef struct LMVRetouchParams {
    int32_t bFaceThreads;    // 0: non-zero retouches each face on a thread of its own
    int32_t bSmoothOn;       // 1
    int32_t iSmooth;         // 2
    int32_t unused3[2];      // 3, 4
    int32_t bEyeEnlargeOn;   // 5
    int32_t iEyeEnlarge;     // 6
    int32_t bEyeEnhanceOn;   // 7
    int32_t iEyeEnhance;     // 8
    int32_t bEyeCirclesOn;   // 9
    int32_t iEyeCircles;     // 10
    int32_t bTeethOn;        // 11
    int32_t iTeeth;          // 12
    int32_t bBlemishOn;      // 13
    int32_t iBlemish;        // 14
    int32_t unused15[2];     // 15, 16
    int32_t bDeflashOn;      // 17
    int32_t iDeflash;        // 18
    int32_t unused19[3];     // 19 to 21
    int32_t bDepthVolumeOn;  // 22
    int32_t iDepthVolume;    // 23
    int32_t unused24[9];     // 24 to 32
} LMVRetouchParams;

// A new, empty profile; null when memory runs out. The caller owns it.
void* lmvretouch_createProfile(void);

// Destroys a profile of lmvretouch_createProfile; null does nothing.
void lmvretouch_destroyProfile(void* profile);

// Fills the profile once: stores the faces that pass the face test and builds the skin masks
// from `image` with the skin-segmentation model (borrowed, kept by the profile). Landmarks
// are 478 x 3 floats per face (x and y as fractions of the photograph's size), blend shapes
// 52 floats per face, one skin type per face. A filled profile never changes again; a
// profile whose faces all failed the test is filled by a later call. `reserved` is not read.
void lmvretouch_precalc(void* profile, struct ILMVAIEngine* skinSegmentation, void* reserved,
                        int photoWidth, int photoHeight, int faceCount, const float* landmarks,
                        const float* blendShapes, const int* skinTypes, const uint8_t* image,
                        int width, int height, int stride, int is16bit, int isBGR, int hasAlpha);

// Retouches the buffer in place with the stages that `params` switches on. Returns 0 (also
// when the profile is not filled and nothing was done); -1 for a null profile, a buffer that
// its description does not fit, a null block (`params`: the 33-word face block), or working memory
// that cannot be had (the buffer is left untouched then).
int lmvretouch_apply(void* profile, uint8_t* buffer, int width, int height, int stride, int is16bit,
                     int isBGR, int hasAlpha, const void* params);

#ifdef __cplusplus
}
#endif

#endif
