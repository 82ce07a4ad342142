// Unified correction: every enabled correction of one image in a fixed order, in place, in bands
// of rows on worker threads.
#ifndef LMV_ENGINE_UNIFIED_CORRECTION_H
#define LMV_ENGINE_UNIFIED_CORRECTION_H

#include <stdint.h>

#include "imageparam.h"

// One band of ApplyImageParamMT.
struct TileJob {
    int32_t tileNumber;  // 1-based
    LumoraImageTransfer view;
    LMIMAGEPARAM* imageParam;
    int32_t xOffset;
    int32_t yOffset;
    int32_t tileColumns;
    float imageScale;
    CorrectionSettings settings;
    // The band resamples its rows of the local-contrast detail over the tiles that hold them
    // (false when the correction needs none).
    bool resampleDetail;
    int32_t tileX, tileWidth;       // the column of tiles
    int32_t splitRow, imageHeight;  // tile rows: [0, splitRow) and [splitRow, imageHeight)
    int32_t status;                 // 999 before the tile runs, then 0 done or -1 failed
};

// Corrects the image in place in bands of rows, about one per thread. The colour stages treat a
// row's last pixels apart and the detail resampling steps from a tile's start, so the bands keep
// the tiles of the result: the whole image on one thread, else four quarters.
// 0 success, -1 a band failed or the job records could not be allocated (or a missing image or
// record).
LMV_EXPORT int32_t ApplyImageParamMT(LumoraImageTransfer* image, LMIMAGEPARAM* imageParam,
                                     float imageScale, const CorrectionSettings& settings,
                                     int32_t threadCount);

// Thread routine of one tile (a TileJob); returns null.
LMV_EXPORT void* thread_start(void* job);

// The 16-bit first pass: levels times the cast factors in thousandths (when `cast`) less the
// static white `sw`, then the levels stretch (when `levels`) by `gain` thousandths above `low`.
struct FirstPass16 {
    bool cast;
    bool levels;
    int64_t sw;
    int64_t low;
    int64_t gain;
    int32_t factor[3];
};
// Applies it to a tile; `tabled` reads each channel's result from a table of its 65536 levels
// (the same results; without memory for the tables the pixels are done directly).
void FirstPass16Rows(uint16_t* red, uint16_t* green, uint16_t* blue, int32_t width, int32_t height,
                     int32_t step, int32_t stride, const FirstPass16& pass, bool tabled);

// The 16-bit tone curves blended by detail on a row of whole levels M below 65536, in place:
// M (t first[M >> 8] + (1 - t) second[M >> 8]) clamped into 0..65280, with (t, 1 - t) at
// pairs[2 i] for detail d clamped into from..to, i = d - from. `vector` takes four at a time.
void ToneBlendRow16(float* m, const int16_t* d, int32_t width, const float* pairs, int32_t from,
                    int32_t to, const float* first, const float* second, bool vector);

// 16-bit form of ApplyImageUnifiedParam8 (declared with the analysis records); reads the
// local-contrast cache but never computes it, and ignores the blob and the inner threads.
LMV_EXPORT int32_t ApplyImageUnifiedParam16(LumoraImageTransfer* image, LUMORAIMAGEBLOB* blob,
                                            LMIMAGEPARAM* imageParam,
                                            const CorrectionSettings& settings, const TileRun& run);

#endif
