// 8-bit single-plane primitives of the noise code: gradient module and orientation through
// caller tables, 3x3 edge-probability and orientation-coherence maps, and the dithered 2:1
// reduction. Planes are rows of bytes with a row stride; outputs use the input's stride.
#ifndef LMV_ENGINE_GRADIENTMAPS_H
#define LMV_ENGINE_GRADIENTMAPS_H

#include <stdint.h>

#include <functional>

#include "LumoraPro.h"

enum {
    kSqrtTableSize = 10000,             // entry i = trunc(sqrt(i))
    kOrientationTableSize = 512 * 512,  // index (gy + 255) * 512 + gx + 255
    kDitherTableSize = 65536,           // 5-bit values 0..31
    kNoOrientation = 4                  // orientation class of a pixel without gradient
};

// Builds the square-root table (kSqrtTableSize entries).
void BuildSqrtTable(uint8_t* table);
// Builds the four-class orientation table (kOrientationTableSize entries): 2 mostly vertical
// gradient, 0 mostly horizontal (and no gradient), 1 diagonal with gx * gy > 0, 3 the other
// diagonal.
LMV_EXPORT void BuildOrientationTable4(uint8_t* table);
// Builds the eight-class orientation table (kOrientationTableSize entries), one class per
// half-quadrant: gx <= 0, gy <= 0: 5 when gy < gx, else 4 (so no gradient is 4);
// gx <= 0, gy >= 1: 3 when -gx >= gy, else 2; gx >= 1, gy <= 0: 7 when gx >= -gy, else 6;
// gx >= 1, gy >= 1: 1 when gx < gy, else 0.
LMV_EXPORT void BuildOrientationTable8(uint8_t* table);

// Sobel gradient divided by 4 (gx, gy in -255..255), edges replicated:
// module = sqrtTable[min(gx^2 + gy^2, 9999)], orientation = orientationTable[index].
// Needs width and height >= 2. Returns 1, or 0 (outputs untouched) for invalid arguments or
// when the scratch planes cannot be allocated.
LMV_EXPORT int32_t CalcModuleAndOrientationOfGradients(uint8_t* module, uint8_t* orientation,
                                                       const uint8_t* source, int32_t width,
                                                       int32_t height, int32_t stride,
                                                       const uint8_t* sqrtTable,
                                                       const uint8_t* orientationTable);
// A plane of bytes, `stride` bytes a row.
struct BytePlane {
    const uint8_t* samples;
    int32_t width;
    int32_t height;
    int32_t stride;
};

// Rows first..last-1 of a plane.
struct RowRange {
    int32_t first;
    int32_t last;
};

// The square-root and orientation tables of the gradients.
struct GradientTables {
    const uint8_t* sqrtTable;
    const uint8_t* orientationTable;
};

// Rows of the above (0 <= first < last <= height); rows next to the range are read, only rows
// inside it are written, so row bands of a plane can run at once.
LMV_EXPORT int32_t CalcModuleAndOrientationOfGradientRows(uint8_t* module, uint8_t* orientation,
                                                          const BytePlane& source, RowRange rows,
                                                          const GradientTables& tables);
// The rows above with the tables of BuildSqrtTable and BuildOrientationTable4, their values
// computed in place of looked up.
int32_t CalcGradientRowsFourClasses(uint8_t* module, uint8_t* orientation, const BytePlane& source,
                                    RowRange rows);
// Module and class of each of `count` gradients (gx, gy in -255..255) as the function above
// computes them.
void RootsAndFourClasses(const int16_t* gx, const int16_t* gy, int32_t count, uint8_t* module,
                         uint8_t* orientation);

// For each pixel with module > 0 and threshold T there: probability = 11 x (positions of the
// clamped 3x3 neighbourhood with module >= T), coherence = 11 x (count of the most frequent
// orientation class 0..3 in it), and the orientation becomes that class (ties to the higher
// class). Pixels with module 0 get 0, 0 and kNoOrientation. The orientation plane is replaced
// only after the whole plane is counted. Returns 1, or 0 (outputs untouched) for invalid
// arguments or when the scratch plane cannot be allocated.
LMV_EXPORT int32_t CalcProbSignal(uint8_t* probability, uint8_t* coherence, const uint8_t* module,
                                  uint8_t* orientation, int32_t width, int32_t height,
                                  int32_t stride, const uint8_t* threshold);
// Rows firstRow..lastRow-1 of CalcProbSignal, the new orientation classes written to `classes`
// (same stride, must not overlap `orientation`) and `orientation` only read, so row bands of a
// plane can run at once; the caller copies the classes over once every band is done.
// `module` is the plane of the gradient modules (its shape the shape of every plane here).
LMV_EXPORT int32_t CalcProbSignalRows(uint8_t* probability, uint8_t* coherence, uint8_t* classes,
                                      const BytePlane& module, const uint8_t* orientation,
                                      RowRange rows, const uint8_t* threshold);

// The probability map of CalcProbSignal alone.
LMV_EXPORT void CalcProbWeakSignal(uint8_t* probability, const uint8_t* module, int32_t width,
                                   int32_t height, int32_t stride, const uint8_t* threshold);
// Rows firstRow..lastRow-1 of CalcProbWeakSignal; the probabilities may replace the thresholds
// (probability == threshold).
LMV_EXPORT void CalcProbWeakSignalRows(uint8_t* probability, const uint8_t* module, int32_t width,
                                       int32_t height, int32_t stride, int32_t firstRow,
                                       int32_t lastRow, const uint8_t* threshold);

// Reduces a packed plane (stride = width) in place to (width / 2) x (height / 2) samples,
// packed at the start of the buffer, with the taps 1 8 14 8 1 plus a dither value, >> 5.
// *ditherIndex runs on from one reduction to the next of the same call.
LMV_EXPORT void Transform2DByte(uint8_t* plane, int32_t width, int32_t height, int32_t* ditherIndex,
                                const uint8_t* ditherTable);

// Runs rows(first, last) over rows 0..count-1: in one call, or in bands that may run at once.
using RowBands =
    std::function<void(int32_t count, const std::function<void(int32_t, int32_t)>& rows)>;

// Transform2DByte with the row pass, the column pass and the copy back each run by `bands`: the
// dither offsets are drawn up front into `offsets` (height / 2 * 2 + width / 2 bytes) and the
// column pass writes to `scratch` ((width / 2) x (height / 2) bytes; without one it runs in
// place in one call). The plane and *ditherIndex end as Transform2DByte leaves them. False,
// with nothing changed, for invalid arguments.
LMV_EXPORT bool Transform2DByteBands(uint8_t* plane, int32_t width, int32_t height,
                                     int32_t* ditherIndex, const uint8_t* ditherTable,
                                     uint8_t* scratch, uint8_t* offsets, const RowBands& bands);

// Expands a packed width x height plane to twice each side into `out`: every column first,
// into `tmp` (width x 2 height), with the taps 1 14 1 and 8 8 (ends repeat their neighbours)
// plus a dither4 value, >> 4, then every row the same way. Each column and then each output
// row draws one offset from dither5, in that order, all up front into `offsets` (width + 2
// height bytes), so that `bands` can run the rows of each pass in any order. The column pass
// reads all of `in` before the row pass writes, so `out` may start at `in`. False, with
// nothing changed, for invalid arguments.
struct ExpandJob {
    const uint8_t* in;
    int32_t width;
    int32_t height;
    uint8_t* out;
    uint8_t* tmp;
    uint8_t* offsets;
    const uint8_t* dither4;
    const uint8_t* dither5;
};
LMV_EXPORT bool ExpandPlane(const ExpandJob& job, int32_t* ditherIndex, const RowBands& bands);

// Dither offset for the next row or column; advances the index. An index just used above
// 32766 continues at the table value after it. Indices outside the table restart at 0.
LMV_EXPORT uint8_t NextDitherOffset(int32_t* index, const uint8_t* table);

// Scratch byte arrays of max(count, 1) bytes; MyNew returns null when memory is exhausted.
LMV_EXPORT uint8_t* MyNew(uint64_t count);
LMV_EXPORT void MyDelete(uint8_t* array);

#endif
