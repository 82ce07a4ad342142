// Local contrast: the normalised two-pass exponential smoothing (L1-norm filter) of a plane in
// every sample type, its threaded driver, the resampling of a 16-bit detail plane to a tile,
// and the weighted mean of a histogram.
//
// One line x[0..L-1] is smoothed forward (acc = a * acc + x[i], x[i] = acc * w[i]) and then
// backward (x[i] = acc * w[L-1-i]); lines shorter than 2 samples are left unchanged. Integer
// forms use the Q15 decay a15 = trunc(a * 32768) and Q15 border weights.
#ifndef LMV_ENGINE_LOCALCONTRAST_H
#define LMV_ENGINE_LOCALCONTRAST_H

#include <stdint.h>

#include "LumoraPro.h"
#include "workers.h"

// Border weights for decay a: entry i = trunc(32768 / (1 + a + ... + a^i)), saturated to
// 0..65535 (entry 0 = 32768), for `count` entries; `count` must be at least the longer side of
// the plane filtered.
void L1NormWeights16(uint16_t* weights, int32_t count, float decay);
// Float form: entry i = 1 / (1 + a + ... + a^i).
void L1NormWeightsF(float* weights, int32_t count, float decay);

// Column filters: smooth columns firstColumn .. firstColumn + columns - 1 over `rows` rows.
LMV_EXPORT void L1NormFilter16V(int16_t* plane, int32_t columns, int32_t rows,
                                const uint16_t* weights, float decay, int32_t firstColumn,
                                int32_t pitch);
LMV_EXPORT void L1NormFilter8V(uint8_t* plane, int32_t columns, int32_t rows,
                               const uint16_t* weights, float decay, int32_t firstColumn,
                               int32_t pitch);
LMV_EXPORT void L1NormFilter8VSigned(int8_t* plane, int32_t columns, int32_t rows,
                                     const uint16_t* weights, float decay, int32_t firstColumn,
                                     int32_t pitch);

// Row filters: smooth rows firstRow .. firstRow + rows - 1 of `width` samples.
LMV_EXPORT void L1NormFilter16H(int16_t* plane, int32_t width, int32_t rows,
                                const uint16_t* weights, float decay, int32_t firstRow,
                                int32_t pitch);
LMV_EXPORT void L1NormFilter8H(uint8_t* plane, int32_t width, int32_t rows, const uint16_t* weights,
                               float decay, int32_t firstRow, int32_t pitch);
LMV_EXPORT void L1NormFilter8HSigned(int8_t* plane, int32_t width, int32_t rows,
                                     const uint16_t* weights, float decay, int32_t firstRow,
                                     int32_t pitch);

// Whole packed planes (pitch = width), rows first, then columns.
LMV_EXPORT void L1NormFilter88(uint8_t* plane, int32_t width, int32_t height,
                               const uint16_t* weights, float decay);
LMV_EXPORT void L1NormFilterF(float* plane, int32_t width, int32_t height, const float* weights,
                              float decay);

// One band of the threaded 16-bit smoothing.
struct L1NormJob {
    pthread_t thread;
    int32_t index;
    int16_t* plane;
    int32_t width;  // band width (the full width for a row band)
    int32_t rows;   // band rows (the full height for a column band)
    const uint16_t* weights;
    float decay;
    int32_t first;  // first row (row band) or first column (column band)
    int32_t pitch;
};

// Columns of every band but the last when `width` columns are split over `threads` bands:
// the band width rounded up to a multiple of 4, unless that leaves the last band empty.
int32_t L1NormColumnBand(int32_t width, int32_t threads);

// Thread routines over one L1NormJob (16-bit samples); return null.
LMV_EXPORT void* thread_startFilterH(void* job);
LMV_EXPORT void* thread_startFilterV(void* job);

// A smoothing task for WorkerThread; L1NormHTask filters rows, L1NormVTask columns.
class LMV_EXPORT L1NormTask : public ThreadTask {
public:
    // Sample types of a plane: any value other than these three means 32-bit float.
    enum DataType : int32_t { kUnsigned8 = 0, kSigned8 = 1, kSigned16 = 2, kFloat32 = 3 };

    // Smooths the plane in place, rows then columns. `weights` are u16 border weights, or
    // float weights for float planes. 16-bit planes with both sides >= 256 are split into
    // bands over min(cores, 4, requestedThreads) threads; everything else runs on the calling
    // thread. Returns 1, or 0 (plane unchanged) for invalid arguments or when the band records
    // cannot be allocated.
    static int32_t DoL1NormTasks(void* plane, int32_t width, int32_t height, int32_t pitch,
                                 const void* weights, float decay, int32_t dataType,
                                 int32_t requestedThreads);

    L1NormTask(void* plane, const void* weights, int32_t width, int32_t height, int32_t pitch,
               float decay, int32_t dataType, int32_t first)
        : m_plane(plane),
          m_weights(weights),
          m_width(width),
          m_height(height),
          m_pitch(pitch),
          m_decay(decay),
          m_dataType(dataType),
          m_first(first) {}

protected:
    void* m_plane;
    const void* m_weights;
    int32_t m_width;   // samples per row (row task) or columns (column task)
    int32_t m_height;  // rows (row task) or rows of every column (column task)
    int32_t m_pitch;
    float m_decay;
    int32_t m_dataType;
    int32_t m_first;  // first row or first column
};

class LMV_EXPORT L1NormHTask : public L1NormTask {
public:
    using L1NormTask::L1NormTask;
    void Run() override;
};

class LMV_EXPORT L1NormVTask : public L1NormTask {
public:
    using L1NormTask::L1NormTask;
    void Run() override;
};

// A plane of 16-bit values, `pitch` values a row.
struct ContrastPlane {
    const int16_t* samples;
    int32_t width;
    int32_t height;
    int32_t pitch;
};

// A tile of the destination: width x height values, `pitch` a row, filled from a source plane
// scaled by `scale` (destination size / source size), starting at (xOffset, yOffset) in
// destination units.
struct ContrastTile {
    int16_t* destination;
    int32_t width;
    int32_t height;
    int32_t pitch;
    float scale;
    int32_t xOffset;
    int32_t yOffset;
};

// Bilinear; scale > 4 takes the high-definition form, else the 16.16 fixed-point one.
LMV_EXPORT void ScaleContrast16(const ContrastPlane& source, const ContrastTile& tile);
// Rows firstRow .. firstRow + rowCount - 1 of ScaleContrast16 over the same tile; destination
// points at the first of them.
LMV_EXPORT void ScaleContrast16Rows(const ContrastPlane& source, const ContrastTile& tile,
                                    int32_t firstRow, int32_t rowCount);
LMV_EXPORT void ScaleContrast16Fast(const ContrastPlane& source, const ContrastTile& tile);
LMV_EXPORT void ScaleContrast16HighDef(const ContrastPlane& source, const ContrastTile& tile);

// Mean bin of a histogram, bins numbered from 1: sum (i + 1) * counts[i] / sum counts[i].
// Not a number for n < 1 or an empty histogram.
LMV_EXPORT float CalcWeightedAvg(const uint64_t* counts, int32_t n);

#endif
