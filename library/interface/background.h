// Background colour of an image, its accumulation over a series, background sync and the
// background mask.
#ifndef LMV_BACKGROUND_H
#define LMV_BACKGROUND_H

#include <stdint.h>

#include "../engine/face_rect.h"
#include "../engine/imageparam.h"
#include "LumoraPro.h"

extern "C" {

// Declares a C-linkage interface for measuring the background colour of images, gathering it in
// profiles, adjusting an image towards a target and writing background masks. A profile travels
// between calls by pointer: LMV_BGSyncCalc takes it writable, while LMV_BGSyncApply takes its
// target as const. Mask settings and the subject box are plain structs that the caller fills in
// and passes as const.
typedef struct LMVBGPROFILE {
    double red;
    double green;
    double blue;
    int32_t count;
} LMVBGPROFILE;

typedef struct LMVBGMASKPARAM {
    int32_t version;  // must be 7
    // Holds 20 bytes, so fillHoles sits at offset 24; removing it would shift every later field
    // for callers built against this layout.
    int32_t unused[5];
    uint8_t fillHoles;
    uint8_t removeSmallBackground;
    // For a 1000 x 800 image, a value of 25 stands for 800000 * 25 / 10000 = 2000 pixels.
    int32_t smallestBackground;  // 1/10000 of the image area
    uint8_t removeSmallSubject;
    int32_t smallestSubject;  // 1/10000 of the image area
    // With 4, pixels that touch only at a corner belong to separate areas; with 8 they join. A
    // zeroed struct therefore selects 8.
    int32_t connectivity;     // 4; any other value means 8
} LMVBGMASKPARAM;

typedef struct LMVSUBJECTBOX {
    // These 16 bytes keep x at offset 16.
    int32_t unused[4];
    int32_t x, y, width, height;
} LMVSUBJECTBOX;

LMV_EXPORT LMVBGPROFILE* LMV_CreateBGProfile(void);
LMV_EXPORT void LMV_ReleaseBGProfile(LMVBGPROFILE* profile);
LMV_EXPORT void LMV_ResetBGProfile(LMVBGPROFILE* profile);
LMV_EXPORT void LMV_CombineBGProfile(LMVBGPROFILE* target, const LMVBGPROFILE* source);
LMV_EXPORT void LMV_ScaleBGProfile(LMVBGPROFILE* profile, double red, double green, double blue);
LMV_EXPORT void LMV_RGBFromBGProfile(const LMVBGPROFILE* profile, double* red, double* green,
                                     double* blue);
LMV_EXPORT int LMV_BGSyncCalc(const LMVIMAGE* image, LMVENGINE* engine, LMVBGPROFILE* profile,
                              int unused);
// The target and current colours are six adjacent doubles, so swapping the two triples still
// compiles; keep target before current.
LMV_EXPORT int LMV_BGSyncApply(LMVIMAGE* image, const uint8_t* mask, LMVENGINE* engine,
                               const LMVBGPROFILE* target, int exposure, int tolerance,
                               double targetRed, double targetGreen, double targetBlue,
                               double currentRed, double currentGreen, double currentBlue,
                               int backgroundWeight, int subjectWeight);
LMV_EXPORT int LMV_FillBGMask(const LMVIMAGE* image, LMVENGINE* engine, const LMVPROFILE* profile,
                              uint8_t* mask, const LMVBGMASKPARAM* settings);
LMV_EXPORT int LMV_CalcAutoSharpness(LMVIMAGE* image, LMVPROFILE* profile, float* amount,
                                     float* measure, float* noise, uint8_t* grey);
}

// Packed colour: red in bits 0-7, green 8-15, blue 16-23.
LMV_EXPORT uint32_t FindBGColor(const LMVIMAGE* image, int32_t unused, int32_t threads,
                                LMVFaceRect* faces, int32_t releaseList);
LMV_EXPORT uint32_t CalcAverageColor(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                                     int32_t width, int32_t height, int32_t bytesPerPixel,
                                     float margin, int32_t stride, int32_t threads);
LMV_EXPORT bool FillBGMask_v7(const LMVIMAGE* image, uint8_t* mask, const LMVSUBJECTBOX* box);
LMV_EXPORT bool FillBGMask_v6(const LMVIMAGE* image, uint8_t* out, const LMVSUBJECTBOX* box,
                              const uint8_t* region);
LMV_EXPORT int32_t LMVImageToLMIT8(const LMVIMAGE* image, LumoraImageTransfer* transfer);
// Adds the measured background colour of an image to a background profile.
LMV_EXPORT void AccumulateBGColor(LMVBGPROFILE* profile, uint32_t packedColor);

// storeCoreAnalysis calls this only after a successful analysis and with a non-null image, passing
// null for grey. It presets the three outputs to -1, so an amount left unwritten reaches
// autoSharpness as -1.
LMV_EXPORT void CalcAutoSharpness(LMVIMAGE* image, float* amount, float* measure, float* noise,
                                  uint8_t* grey);

#endif
