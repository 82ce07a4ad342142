// AI dynamic tone mapping: a global record, a 16 x 16 grid of local records and a 16 x 16
// grid of fusion weights, fixed point with 65025 = 1.0.
#ifndef LMV_ENGINE_DYNAMIC_H
#define LMV_ENGINE_DYNAMIC_H

#include <stdint.h>

#include "LumoraPro.h"

enum {
    kDynamicRecordValues = 54,  // 9 knots x 3 channels x (slope, offset)
    kDynamicGridSide = 16,
    kDynamicLocalValues = 16 * 16 * 54,  // 13824
    kDynamicFusionValues = 16 * 16,
    kDynamicGlobalBytes = kDynamicRecordValues * 4,  // 216
    kDynamicLocalBytes = kDynamicLocalValues * 4,    // 55296
    kDynamicFusionBytes = kDynamicFusionValues * 4,  // 1024
    kDynamicBlockBytes = kDynamicGlobalBytes + kDynamicLocalBytes + kDynamicFusionBytes
};

extern const int32_t kDynamicFrom[54];

LMV_EXPORT void deshuffleDynamic(const int32_t* source, int32_t* destination);

// The pixels of a dynamic pass: 8- or 16-bit samples, three or four a pixel, red or blue first,
// rows `stride` bytes apart.
struct LMVDynamicPixels {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t is16bit;
    int32_t hasAlpha;
    int32_t isBGR;
};

// The global, local and fusion records of a pass.
struct LMVDynamicRecords {
    const int32_t* global;
    const int32_t* local;
    const int32_t* fusion;
};

// All three return true when the image was processed or nothing had to be done.
LMV_EXPORT bool doDynamic(const LMVDynamicPixels& image, const LMVDynamicRecords& records,
                          int32_t strength, int32_t whiteBalance, int32_t threads);
LMV_EXPORT bool doDynamicOpt(const LMVDynamicPixels& image, const LMVDynamicRecords& records,
                             int32_t strength, int32_t whiteBalance, int32_t threads);
LMV_EXPORT bool doDynamicRef(const LMVDynamicPixels& image, const LMVDynamicRecords& records,
                             int32_t strength, int32_t whiteBalance, int32_t threads);

// Work record of one band of rows.
struct LMVDynamicBand {
    int32_t index;
    int32_t* output;        // reference passes: the band's part of the result buffer
    uint8_t* pixels;        // first row of the band
    int32_t width, height;  // height: of the image
    int32_t is16bit, isBGR, hasAlpha, stride;
    int32_t firstRow, rows;
    const float* global;  // folded or plain tables as single precision
    const float* local;
    const float* fusion;
    const float* globalLut;  // one-pass form: tabulated global mapping per value and channel
    int32_t whiteBalance;
    int32_t singleWeight;
    int32_t status;
};

LMV_EXPORT void* apply_global_linear_map_worker(void* band);
LMV_EXPORT void* apply_local_linear_map_worker(void* band);
LMV_EXPORT void* apply_dynamic_linear_map_worker(void* band);

#endif
