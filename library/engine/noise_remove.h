// Noise removal: a four-level Laplacian pyramid per YUV plane that cores the detail the noise
// profile explains and smooths surviving edges along their direction, run in overlapping
// horizontal strips on worker threads.
#ifndef LMV_ENGINE_NOISE_REMOVE_H
#define LMV_ENGINE_NOISE_REMOVE_H

#include <pthread.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "LumoraPro.h"
#include "noise_detect.h"

// Status codes of the removal entries.
enum {
    LMVN_REMOVE_OK = 0,
    LMVN_REMOVE_FAILED = 5,     // the filter failed or a worker could not start
    LMVN_REMOVE_NO_PROFILE = 7  // no measured profile for the preset's noise level
};

// One strip of the removal, handed to its worker thread.
struct LMVNStripRecord {
    pthread_t thread;
    const LMVNParams* params;
    int32_t preset;
    uint8_t* pixels;  // the strip's first pixel
    uint64_t layout;
    int32_t width;
    int32_t rows;
    int32_t stride;
    LMVNProgress callback;  // always null
    const LMVNProfile* profile;
    int32_t result;  // NoiseFilter's result
};

extern "C" {

LMV_EXPORT int32_t RemoveNoise(LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset,
                               int32_t strengthOffset, int32_t detailOffset, int32_t threads);
LMV_EXPORT int32_t RemoveNoisePreset(LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset,
                                     int32_t strengthOffset, int32_t detailOffset, int32_t threads);
// Returns 0 done, 1 stopped by the callback, 3 invalid parameters or a pyramid failure.
LMV_EXPORT int32_t NoiseFilter(const LMVNParams* params, int32_t preset, uint8_t* pixels,
                               uint8_t layout, int32_t width, int32_t height, double memoryBudget,
                               int32_t stride, LMVNProgress callback, void* hostRecord,
                               const LMVNProfile* profile);
// Returns 1 done, 0 stopped by the callback, 3 a pyramid or an allocation failed.
LMV_EXPORT int32_t NoiseFilterInternal(uint8_t* pixels, uint8_t layout, int32_t width,
                                       int32_t height, int32_t stride, int32_t levels, double scale,
                                       int32_t strength, int32_t detail, double memoryBudget,
                                       LMVNProgress callback, const LMVNProfile* profile);
// Filters one plane (width and height multiples of 2^levels) into planeOut. False when the
// profile is null or working memory cannot be allocated.
LMV_EXPORT bool ProcessYUVPyramid(const uint8_t* planeIn, uint8_t* planeOut, int32_t width,
                                  int32_t height, int32_t levels, int32_t channel, double scale,
                                  int32_t detail, const LMVNProfile* profile,
                                  const uint8_t* sqrtTable, const uint8_t* orientTable,
                                  const uint8_t* clampTable, int32_t* ditherIndex,
                                  const uint8_t* dither4, const uint8_t* dither5);
// Luminance detail filter of one pyramid level. The orientation plane holds the coarse
// level's orientations on entry and this level's on return (sized for this level). Returns
// false when working memory cannot be allocated.
LMV_EXPORT bool FilterLuminosity(uint8_t* edgeMask, uint8_t* detail, const uint8_t* lowPass,
                                 const uint8_t* level, const uint8_t* coarseEdgeMask,
                                 uint8_t* orientation, int32_t width, int32_t height,
                                 const double* sigmaRow, int32_t passes, double a, double b,
                                 double c, double d, double e, const uint8_t* sqrtTable,
                                 const uint8_t* orientTable);
// Returns 0, 3 for a scale outside 0..1 (written with the scale clamped), 4 for a null input.
LMV_EXPORT int32_t ScaledownNoiseProfile(LMVNProfile* out, const LMVNProfile* in, double scale);
LMV_EXPORT void* ApplyFilterThread(void* stripRecord);
LMV_EXPORT int32_t NoiseFilterMT(const LMVNParams* params, int32_t preset, uint8_t* pixels,
                                 uint8_t layout, int32_t width, int32_t height, int32_t stride,
                                 LMVNProgress callback, void* hostRecord,
                                 const LMVNProfile* profile);

}  // extern "C"

// Strip plan of the removal: image rows of each strip and the rows it copies (its own rows
// plus up to 16 overlap rows of the next strip).
struct LMVNStrip {
    int32_t firstRow;
    int32_t rows;
    int32_t copied;
};
enum { kMaxNoiseStrips = 64 };
// Plans the strips of an image of `height` rows for `threads` threads; returns the strip
// count, 0 when the image is filtered in one piece.
int32_t PlanNoiseStrips(int32_t height, int32_t threads, LMVNStrip* strips);

// RemoveNoisePreset with at most `budget` bytes of strip memory in flight (one strip always
// runs): strips filter their three planes at once while one strip's memory for that fits,
// else one plane after the other. The result is the same for every budget.
int32_t RemoveNoiseWithin(LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset,
                          int32_t strengthOffset, int32_t detailOffset, int32_t threads,
                          size_t budget);

// ProcessYUVPyramid with its row bands on `threads` threads (1: none) and each level's edge
// step in chunks of chunkRows rows per band, chunkRows >= height being the whole plane at once.
// The result is the same for every chunk size and thread count.
// One plane of a pyramid filter and its settings.
struct PyramidPlane {
    uint8_t* plane;
    int32_t width;
    int32_t height;
    int32_t levels;
    int32_t channel;  // 0 luminance, 1 U, 2 V
    double scale;
    int32_t detail;
    const LMVNProfile* profile;
};

// The tables a pyramid filter reads.
struct PyramidTables {
    const uint8_t* sqrtTable;
    const uint8_t* orientTable;
    const uint8_t* clampTable;
    const uint8_t* dither4;
    const uint8_t* dither5;
};

// `out.plane` receives the filtered planeIn (they may be the same plane).
bool ProcessYUVPyramidInChunks(const uint8_t* planeIn, const PyramidPlane& out,
                               const PyramidTables& tables, int32_t* ditherIndex, int32_t chunkRows,
                               int32_t threads);

// Detail controls of the pyramid for a detail 0..20.
struct LMVNDetailControls {
    double o, a0, b0, t, u;
    int32_t passes, passes2;
};
LMVNDetailControls NoiseDetailControls(int32_t detail);

#endif
