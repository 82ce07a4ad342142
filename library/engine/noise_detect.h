// Noise detection: the noise block, noise profiles, default removal parameters and the
// measurement of an image's noise per resolution step and brightness bin.
#ifndef LMV_ENGINE_NOISE_DETECT_H
#define LMV_ENGINE_NOISE_DETECT_H

#include <stdbool.h>
#include <stdint.h>

#include "LumoraPro.h"

#ifdef __cplusplus
extern "C" {
#endif

// Parameters of detection and removal.
typedef struct LMVNParams {
    int32_t iISO;               // ISO speed, -1 when unknown; detection accepts -1..3200
    int32_t iNoiseLevel;        // detection sensitivity 0..5 (only 0 and 5 are used)
    int32_t iStrength;          // removal strength 0..100
    int32_t iDetail;            // detail preservation; the filter accepts 0..20
    const char* szCameraModel;  // camera model text or null; not owned
} LMVNParams;

// Noise profile. Row j is the resolution step (3 full, 2 half, 1 quarter, 0 one eighth),
// column b the brightness bin covering values 28b..28b+27 (bin 8: 224..255).
typedef struct LMVNProfile {
    double sigmaY[4][9];
    double sigmaU[4][9];
    double sigmaV[4][9];
    double gainY[4];
    double gainU[4];
    double gainV[4];
} LMVNProfile;

// Noise block of one analysed image.
struct LMVNBLOCK {
    int32_t iStatus0;  // detection status for noise level 0
    LMVNProfile* pProfile0;
    int32_t iStatus5;  // detection status for noise level 5
    LMVNProfile* pProfile5;
    int32_t iISO;
    int32_t iWidth;       // width of the image the detection ran on
    char* szCameraModel;  // owned copy, or null
};

// Detection status codes.
enum {
    LMVN_DETECTED = 0,      // profile measured or built-in profile taken
    LMVN_STOPPED = 1,       // the progress callback asked to stop
    LMVN_BAD_PARAMS = 3,    // ISO or noise level out of range, or a bad argument
    LMVN_NO_TEST_BLOCK = 4  // no usable test block; also the level not computed
};

// Layout flags of the noise functions.
enum {
    LMVN_LAYOUT_RGB = 1,
    LMVN_LAYOUT_ALPHA = 2,
    LMVN_LAYOUT_ALPHA_FIRST = 4,
    LMVN_LAYOUT_16BIT = 8,
    LMVN_LAYOUT_HIGH_BYTE = 16
};

// Progress callback of the noise functions: (percent, 100); true stops the work.
typedef bool (*LMVNProgress)(int percent, int total);

typedef struct LMVNBlockSigma {
    double sigma;
    double mean;
} LMVNBlockSigma;

// Receives the host filter record of every detection and filter call; nothing reads it.
LMV_EXPORT extern void* g_pPSFilterRecord;

LMV_EXPORT LMVNBLOCK* PrecalcNoise(const LMVIMAGE* image, int32_t iso, const char* model);
LMV_EXPORT LMVNBLOCK* PrecalcNoisePreset(const LMVIMAGE* image, int32_t preset, int32_t iso,
                                         const char* model);
LMV_EXPORT int32_t NoiseDetect(LMVNParams* params, const uint8_t* pixels, uint8_t layout,
                               int32_t width, int32_t height, int32_t stride, LMVNProgress callback,
                               void* hostRecord, LMVNProfile* profile);
LMV_EXPORT void PrefillParams(LMVNParams* params, int32_t preset);
LMV_EXPORT int32_t CameraTypeFromModelString(const char* model);
LMV_EXPORT int32_t IsNoiseDetected(const LMVNBLOCK* block, int32_t preset);
LMV_EXPORT void ReleaseLMVNBLOCK(LMVNBLOCK* block);
LMV_EXPORT int32_t GetProfile(int32_t level, LMVNProfile* profile, const LMVNBLOCK* block);
LMV_EXPORT int32_t GetProfileIndex(int32_t iso, int32_t phoneKind);
LMV_EXPORT double GetProfileParams(int32_t index, LMVNProfile* profile);
LMV_EXPORT void AdjustNoiseParams(LMVNParams* params, int32_t strengthOffset, int32_t detailOffset);
LMV_EXPORT int32_t CalcNoiseProfile(const uint8_t* pixels, uint8_t layout, int32_t width,
                                    int32_t height, int32_t stride, int32_t noiseLevel, int32_t iso,
                                    LMVNProgress callback, LMVNProfile* profile);
LMV_EXPORT void RefineSigmaProfile(double* row, bool chroma, double factor, double limit);
LMV_EXPORT int32_t TestNoiseBlock(const uint8_t* block, int32_t n, double amplitude,
                                  double probThreshold, double sigma, const uint8_t* sqrtTable,
                                  const uint8_t* orientTable);
LMV_EXPORT LMVNBlockSigma BlockSigma(const uint8_t* block, int32_t n);
LMV_EXPORT void debugVisualizeBlocks(uint8_t* plane, int32_t size, int32_t width, int32_t height,
                                     int32_t stride, const int32_t* xs, const int32_t* ys,
                                     int32_t count, int32_t blockSize);

#ifdef __cplusplus
}

// PrecalcNoise and PrecalcNoisePreset with the survey of the image split over `threads`
// threads; the block does not depend on the thread count.
LMV_EXPORT LMVNBLOCK* PrecalcNoiseMT(const LMVIMAGE* image, int32_t iso, const char* model,
                                     int32_t threads);
LMV_EXPORT LMVNBLOCK* PrecalcNoisePresetMT(const LMVIMAGE* image, int32_t preset, int32_t iso,
                                           const char* model, int32_t threads);
#endif

#endif
