/*
 * Smooths sample planes in place with a recursive filter and resamples a 16-bit plane into tiles
 * by bilinear interpolation. A weight table is built first; each line is then filtered forward and
 * backward using it, all rows before any column. The same kernels serve direct calls on a range of
 * rows or columns, the task objects' Run methods, and DoL1NormTasks, which takes a whole plane and
 * spreads large 16-bit ones over worker threads. The resampling half keeps no state between calls
 * and chooses a fixed-point or a floating-point path by the tile's scale.
 */
#include "localcontrast.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Q15 decay; NaN counts as 0 and the decay is limited to 0..1.
int64_t q15Decay(float decay) {
    // The negated comparison sends NaN out here along with zero and negatives. A decay of 0.5
    // becomes 16384.
    if (!(decay > 0.0f)) return 0;
    if (decay >= 1.0f) return 32768;
    return static_cast<int64_t>(decay * 32768.0f);
}

// Weights come from the caller and reach 65535, almost twice the Q15 unit of 32768, so a product
// can leave the range of T; it is pinned to the nearest end instead of wrapping round.
template <typename T>
T saturate(int64_t v) {
    constexpr int64_t lo = std::numeric_limits<T>::min();
    constexpr int64_t hi = std::numeric_limits<T>::max();
    return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
}

// Integer smoothing of one sample type: samples enter the accumulator multiplied by kScale,
// stored values are (acc * w) >> kShift. Intermediates are 64-bit with arithmetic shifts.
template <typename T, int64_t kScale, int kShift>
struct IntKernel {
    // One line of `length` samples `step` apart.
    static void line(T* x, int32_t length, ptrdiff_t step, const uint16_t* w, int64_t a15) {
        // A single sample has no neighbour to blend with and stays as it is.
        if (length < 2) return;
        int64_t acc = kScale * x[0];
        for (int32_t i = 1; i < length; ++i) {
            T* p = x + i * step;
            // The accumulator holds the decayed sum of the samples so far, and w[i], the inverse
            // of the sum of the decay powers, turns it into an average. With Kernel16, decay 0.5
            // and samples {100, 40}, acc is 50 + 40 = 90 and 90 * 21845 >> 15 stores 59.
            acc = ((a15 * acc) >> 15) + kScale * *p;
            *p = saturate<T>((acc * w[i]) >> kShift);
        }
        // The return pass starts from the last sample as the forward pass left it, and its weight
        // index counts from that end. Continuing {100, 59}: acc is 29 + 100 = 129, which stores
        // 85, so the line ends as {85, 59}. Running both ways lets each sample draw on neighbours
        // on either side.
        acc = kScale * x[(length - 1) * step];
        for (int32_t i = length - 2; i >= 0; --i) {
            T* p = x + i * step;
            acc = ((a15 * acc) >> 15) + kScale * *p;
            *p = saturate<T>((acc * w[length - 1 - i]) >> kShift);
        }
    }

    // Four rows of `length` samples, `pitch` apart, each filtered as line() does; their
    // recursions are independent, so they overlap instead of waiting on one another.
    static void fourLines(T* x, ptrdiff_t pitch, int32_t length, const uint16_t* w, int64_t a15) {
        // Working on four rows in step matches line() only while the rows do not overlap, so pitch
        // must be at least length.
        T* const p[4] = {x, x + pitch, x + 2 * pitch, x + 3 * pitch};
        int64_t acc[4];
        for (int k = 0; k < 4; ++k) acc[k] = kScale * p[k][0];
        for (int32_t i = 1; i < length; ++i) {
            const int64_t wi = w[i];
            for (int k = 0; k < 4; ++k) {
                acc[k] = ((a15 * acc[k]) >> 15) + kScale * p[k][i];
                p[k][i] = saturate<T>((acc[k] * wi) >> kShift);
            }
        }
        for (int k = 0; k < 4; ++k) acc[k] = kScale * p[k][length - 1];
        for (int32_t i = length - 2; i >= 0; --i) {
            const int64_t wi = w[length - 1 - i];
            for (int k = 0; k < 4; ++k) {
                acc[k] = ((a15 * acc[k]) >> 15) + kScale * p[k][i];
                p[k][i] = saturate<T>((acc[k] * wi) >> kShift);
            }
        }
    }

    static void rows(T* plane, int32_t width, int32_t rows, const uint16_t* w, float decay,
                     int32_t firstRow, int32_t pitch) {
        // The weight table is read up to index width - 1, so it needs at least width entries.
        // Neither firstRow nor pitch is checked against the plane.
        if (!plane || !w || width < 2 || rows < 1) return;
        const int64_t a15 = q15Decay(decay);
        const int32_t end = firstRow + rows;
        int32_t r = firstRow;
        for (; r + 4 <= end; r += 4)
            fourLines(plane + static_cast<ptrdiff_t>(r) * pitch, pitch, width, w, a15);
        // The up to three rows left after the groups of four go through line(), which does the
        // same arithmetic, so a row's result does not depend on how the rows were grouped or where
        // a band starts.
        for (; r < end; ++r) line(plane + static_cast<ptrdiff_t>(r) * pitch, width, 1, w, a15);
    }

    // Columns are filtered in blocks that walk the plane row by row, so every memory access
    // covers neighbouring columns.
    static void columns(T* plane, int32_t columns, int32_t rows, const uint16_t* w, float decay,
                        int32_t firstColumn, int32_t pitch) {
        // Here the table is indexed by row and needs at least rows entries. A plane shared by both
        // passes therefore needs a table as long as its longer side.
        if (!plane || !w || columns < 1 || rows < 2) return;
        const int64_t a15 = q15Decay(decay);
        constexpr int32_t kBlock = 64;
        // One accumulator per column of the block replaces the single one in line(). Columns never
        // mix, so the block width affects speed and not the result.
        int64_t acc[kBlock];
        for (int32_t c0 = firstColumn; c0 < firstColumn + columns; c0 += kBlock) {
            // The last block takes what is left: 150 columns run as 64, 64 and 22.
            const int32_t n = std::min(kBlock, firstColumn + columns - c0);
            T* top = plane + c0;
            for (int32_t j = 0; j < n; ++j) acc[j] = kScale * top[j];
            for (int32_t r = 1; r < rows; ++r) {
                T* p = top + static_cast<ptrdiff_t>(r) * pitch;
                const int64_t wr = w[r];
                for (int32_t j = 0; j < n; ++j) {
                    acc[j] = ((a15 * acc[j]) >> 15) + kScale * p[j];
                    p[j] = saturate<T>((acc[j] * wr) >> kShift);
                }
            }
            // The upward pass may start only when the downward pass has reached the bottom row for
            // the whole block, because it reads those smoothed values.
            T* bottom = top + static_cast<ptrdiff_t>(rows - 1) * pitch;
            for (int32_t j = 0; j < n; ++j) acc[j] = kScale * bottom[j];
            for (int32_t r = rows - 2; r >= 0; --r) {
                T* p = top + static_cast<ptrdiff_t>(r) * pitch;
                const int64_t wr = w[rows - 1 - r];
                for (int32_t j = 0; j < n; ++j) {
                    acc[j] = ((a15 * acc[j]) >> 15) + kScale * p[j];
                    p[j] = saturate<T>((acc[j] * wr) >> kShift);
                }
            }
        }
    }

    // Columns work on the output of the rows. Stored values are cut to integers after each pass,
    // so swapping the two calls could change low bits. A plane one sample wide skips the rows and
    // still gets its columns filtered.
    static void plane(T* data, int32_t width, int32_t height, const uint16_t* w, float decay,
                      int32_t pitch) {
        rows(data, width, height, w, decay, 0, pitch);
        columns(data, width, height, w, decay, 0, pitch);
    }
};

using Kernel16 = IntKernel<int16_t, 1, 15>;
using Kernel8 = IntKernel<uint8_t, 256, 23>;
using Kernel8Signed = IntKernel<int8_t, 1, 15>;
// The whole-plane 8-bit form: samples enter unscaled (results differ from Kernel8 by the
// rounding of the accumulator).
using Kernel88 = IntKernel<uint8_t, 1, 15>;

// The same two-pass recursion as IntKernel, with no scaling, rounding shift or saturation. The
// decay is used exactly as given, whereas the integer kernels limit it to 0..1.
struct FloatKernel {
    static void line(float* x, int32_t length, ptrdiff_t step, const float* w, float a) {
        if (length < 2) return;
        float acc = x[0];
        for (int32_t i = 1; i < length; ++i) {
            float* p = x + i * step;
            acc = acc * a + *p;
            *p = acc * w[i];
        }
        acc = x[(length - 1) * step];
        for (int32_t i = length - 2; i >= 0; --i) {
            float* p = x + i * step;
            acc = acc * a + *p;
            *p = acc * w[length - 1 - i];
        }
    }
    static void rows(float* plane, int32_t width, int32_t rows, const float* w, float a,
                     int32_t firstRow, int32_t pitch) {
        if (!plane || !w || width < 2 || rows < 1) return;
        for (int32_t r = firstRow; r < firstRow + rows; ++r)
            line(plane + static_cast<ptrdiff_t>(r) * pitch, width, 1, w, a);
    }
    static void columns(float* plane, int32_t columns, int32_t rows, const float* w, float a,
                        int32_t firstColumn, int32_t pitch) {
        if (!plane || !w || columns < 1 || rows < 2) return;
        for (int32_t c = firstColumn; c < firstColumn + columns; ++c)
            line(plane + c, rows, pitch, w, a);
    }
    static void plane(float* data, int32_t width, int32_t height, const float* w, float a,
                      int32_t pitch) {
        rows(data, width, height, w, a, 0, pitch);
        columns(data, width, height, w, a, 0, pitch);
    }
};

}  // namespace

// Fills weights[i] with 32768 divided by 1 + decay + ... + decay^i, the factor that makes a run of
// equal samples average back to itself. Decay 0.5 gives sums 1, 1.5 and 1.75, hence 32768, 21845
// and 18724. Use the decay that will be passed to the filter, or the averages gain or lose
// brightness.
void L1NormWeights16(uint16_t* weights, int32_t count, float decay) {
    if (!weights) return;
    float sum = 0.0f, power = 1.0f;
    for (int32_t i = 0; i < count; ++i) {
        sum += power;
        power *= decay;
        const float w = 32768.0f / sum;
        // NaN and negative sums give 0, overflowing ones the largest weight.
        weights[i] = !(w > 0.0f) ? 0 : (w >= 65535.0f ? 65535 : static_cast<uint16_t>(w));
    }
}

// The float table has no Q15 factor: decay 0.5 starts 1, 0.667, 0.571. It fits only the float
// kernel, and the 16-bit table fits only the integer ones.
void L1NormWeightsF(float* weights, int32_t count, float decay) {
    if (!weights) return;
    float sum = 0.0f, power = 1.0f;
    for (int32_t i = 0; i < count; ++i) {
        sum += power;
        power *= decay;
        weights[i] = 1.0f / sum;
    }
}

void L1NormFilter16V(int16_t* plane, int32_t columns, int32_t rows, const uint16_t* weights,
                     float decay, int32_t firstColumn, int32_t pitch) {
    Kernel16::columns(plane, columns, rows, weights, decay, firstColumn, pitch);
}

// Kernel8 keeps eight extra fraction bits in the accumulator, so it can differ from L1NormFilter88
// by small amounts. For {100, 40} with decay 0.5 it gives {86, 59}, where the unscaled form gives
// {85, 59}.
void L1NormFilter8V(uint8_t* plane, int32_t columns, int32_t rows, const uint16_t* weights,
                    float decay, int32_t firstColumn, int32_t pitch) {
    Kernel8::columns(plane, columns, rows, weights, decay, firstColumn, pitch);
}

void L1NormFilter8VSigned(int8_t* plane, int32_t columns, int32_t rows, const uint16_t* weights,
                          float decay, int32_t firstColumn, int32_t pitch) {
    Kernel8Signed::columns(plane, columns, rows, weights, decay, firstColumn, pitch);
}

void L1NormFilter16H(int16_t* plane, int32_t width, int32_t rows, const uint16_t* weights,
                     float decay, int32_t firstRow, int32_t pitch) {
    Kernel16::rows(plane, width, rows, weights, decay, firstRow, pitch);
}

void L1NormFilter8H(uint8_t* plane, int32_t width, int32_t rows, const uint16_t* weights,
                    float decay, int32_t firstRow, int32_t pitch) {
    Kernel8::rows(plane, width, rows, weights, decay, firstRow, pitch);
}

void L1NormFilter8HSigned(int8_t* plane, int32_t width, int32_t rows, const uint16_t* weights,
                          float decay, int32_t firstRow, int32_t pitch) {
    Kernel8Signed::rows(plane, width, rows, weights, decay, firstRow, pitch);
}

// Rows must be packed, since width is also passed as the pitch.
void L1NormFilter88(uint8_t* plane, int32_t width, int32_t height, const uint16_t* weights,
                    float decay) {
    Kernel88::plane(plane, width, height, weights, decay, width);
}

void L1NormFilterF(float* plane, int32_t width, int32_t height, const float* weights, float decay) {
    FloatKernel::plane(plane, width, height, weights, decay, width);
}

// Entry point with the signature of a thread routine. The job stays owned by the caller and must
// outlive the call; first and rows select the band of rows, and width is the full line length.
void* thread_startFilterH(void* p) {
    auto* job = static_cast<L1NormJob*>(p);
    L1NormFilter16H(job->plane, job->width, job->rows, job->weights, job->decay, job->first,
                    job->pitch);
    return nullptr;
}

// For the column pass the same fields change meaning: first is a column, width the number of
// columns in the band, and rows the full column height.
void* thread_startFilterV(void* p) {
    auto* job = static_cast<L1NormJob*>(p);
    L1NormFilter16V(job->plane, job->width, job->rows, job->weights, job->decay, job->first,
                    job->pitch);
    return nullptr;
}

// Rounds the band up to a multiple of 4 columns, unless that would leave nothing for the last
// band. Width 1000 with 3 threads gives 336, 336 and a last band of 328. Width 272 with 16 threads
// would round 17 up to 20, and 15 bands of 20 already exceed 272, so it stays at 17.
int32_t L1NormColumnBand(int32_t width, int32_t threads) {
    if (threads < 2) return width;
    const int32_t c = (width / threads + 3) / 4 * 4;
    return static_cast<int64_t>(c) * (threads - 1) >= width ? width / threads : c;
}

// Smooths the whole plane in place and returns 1, or returns 0 with the plane untouched when an
// argument is invalid or the job array cannot be allocated. The weights must be floats for float
// data and 16-bit values for the integer types.
int32_t L1NormTask::DoL1NormTasks(void* plane, int32_t width, int32_t height, int32_t pitch,
                                  const void* weights, float decay, int32_t dataType,
                                  int32_t requestedThreads) {
    if (!plane || !weights || width < 1 || height < 1 || pitch < width) return 0;
    // Rows, then columns, are smoothed one by one, so any cut into bands gives the same plane.
    constexpr int32_t kMaxBands = 16;
    int32_t n = WorkerThread::NumCores();
    if (n > kMaxBands) n = kMaxBands;
    if (n > requestedThreads) n = requestedThreads;
    // A requested count of zero or less still means one thread, the calling one.
    const int32_t threads = n > 1 ? n : 1;
    const auto* w16 = static_cast<const uint16_t*>(weights);

    // Only 16-bit planes are split into bands; every other type runs here whatever its size.
    if (dataType != kSigned16 || n < 2 || width < 256 || height < 256) {
        switch (dataType) {
            case kSigned16:
                Kernel16::plane(static_cast<int16_t*>(plane), width, height, w16, decay, pitch);
                break;
            case kUnsigned8:
                Kernel88::plane(static_cast<uint8_t*>(plane), width, height, w16, decay, pitch);
                break;
            case kSigned8:
                Kernel8Signed::plane(static_cast<int8_t*>(plane), width, height, w16, decay, pitch);
                break;
            // Any type value other than the three above is handled as float, for the plane and the
            // weights alike.
            default:
                FloatKernel::plane(static_cast<float*>(plane), width, height,
                                   static_cast<const float*>(weights), decay, pitch);
                break;
        }
        return 1;
    }

    auto* jobs = reinterpret_cast<L1NormJob*>(
        AllocBuffer(threads * static_cast<int32_t>(sizeof(L1NormJob))));
    if (!jobs) return 0;
    std::memset(static_cast<void*>(jobs), 0, threads * sizeof(L1NormJob));
    auto* data = static_cast<int16_t*>(plane);

    // The last band absorbs the remainder: 1000 rows on 3 threads become 333, 333 and 334.
    const int32_t bandRows = height / threads;
    for (int32_t k = 0; k < threads; ++k) {
        L1NormJob& job = jobs[k];
        job.index = k;
        job.plane = data;
        job.width = width;
        job.first = k * bandRows;
        job.rows = k == threads - 1 ? height - job.first : bandRows;
        job.weights = w16;
        job.decay = decay;
        job.pitch = pitch;
    }
    // Every row job must be finished before the code goes on, because the column pass reads across
    // all row bands and the job array is rewritten for it.
    runWorkers(thread_startFilterH, jobs, nullptr, threads, true);

    const int32_t bandColumns = L1NormColumnBand(width, threads);
    for (int32_t k = 0; k < threads; ++k) {
        L1NormJob& job = jobs[k];
        job.first = k * bandColumns;
        job.width = k == threads - 1 ? width - (threads - 1) * bandColumns : bandColumns;
        job.rows = height;
    }
    runWorkers(thread_startFilterV, jobs, nullptr, threads, true);
    DeallocBuffer(jobs);
    return 1;
}

// Filters one band of rows, with m_first as its first row and m_height as its row count. Unsigned
// 8-bit data goes through Kernel8 here but through Kernel88 in DoL1NormTasks, so the two routes
// need not agree to the last bit.
void L1NormHTask::Run() {
    const auto* w16 = static_cast<const uint16_t*>(m_weights);
    switch (m_dataType) {
        case kUnsigned8:
            L1NormFilter8H(static_cast<uint8_t*>(m_plane), m_width, m_height, w16, m_decay, m_first,
                           m_pitch);
            break;
        case kSigned8:
            L1NormFilter8HSigned(static_cast<int8_t*>(m_plane), m_width, m_height, w16, m_decay,
                                 m_first, m_pitch);
            break;
        case kSigned16:
            L1NormFilter16H(static_cast<int16_t*>(m_plane), m_width, m_height, w16, m_decay,
                            m_first, m_pitch);
            break;
        default:
            FloatKernel::rows(static_cast<float*>(m_plane), m_width, m_height,
                              static_cast<const float*>(m_weights), m_decay, m_first, m_pitch);
            break;
    }
}

// Filters one band of columns, with m_first as its first column, m_width as the column count and
// m_height as the full column length. To match a whole-plane run, all row bands of the plane must
// be complete before any of these starts.
void L1NormVTask::Run() {
    const auto* w16 = static_cast<const uint16_t*>(m_weights);
    switch (m_dataType) {
        case kUnsigned8:
            L1NormFilter8V(static_cast<uint8_t*>(m_plane), m_width, m_height, w16, m_decay, m_first,
                           m_pitch);
            break;
        case kSigned8:
            L1NormFilter8VSigned(static_cast<int8_t*>(m_plane), m_width, m_height, w16, m_decay,
                                 m_first, m_pitch);
            break;
        case kSigned16:
            L1NormFilter16V(static_cast<int16_t*>(m_plane), m_width, m_height, w16, m_decay,
                            m_first, m_pitch);
            break;
        default:
            FloatKernel::columns(static_cast<float*>(m_plane), m_width, m_height,
                                 static_cast<const float*>(m_weights), m_decay, m_first, m_pitch);
            break;
    }
}

namespace {

// Float to integer toward zero; NaN gives 0, values beyond the range its nearest end.
int64_t truncSaturate(double v, int64_t lo, int64_t hi) {
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases
    // are settled before the cast. This also absorbs the infinities and NaN that a zero scale
    // produces.
    if (!(v == v)) return 0;
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(v);
}

// Needs a size of at least 1; with 0 it would return -1.
int32_t clampIndex(int64_t v, int32_t size) {
    return v < 0 ? 0 : (v >= size ? size - 1 : static_cast<int32_t>(v));
}

bool scaleArgumentsValid(const int16_t* source, const int16_t* destination, int32_t width,
                         int32_t height, int32_t sourceWidth, int32_t sourceHeight) {
    // Positive sizes are needed later for the divisions by width and height and for clampIndex.
    return source && destination && width > 0 && height > 0 && sourceWidth > 0 && sourceHeight > 0;
}

// Rows firstRow .. firstRow + rowCount - 1 of the 16.16 fixed-point resampling of a
// width x height tile (destination points at the first of those rows). The positions step from
// the tile's own start, so the result of a row depends on the tile it belongs to.
// Every product of a sample (at most 2^15) and a weight (at most 2^16) and their sum fit in 32
// bits, so the rows are computed in 32-bit integers with the same result as in 64 bits.
void scaleFastRows(const ContrastPlane& from, const ContrastTile& tile, int32_t firstRow,
                   int32_t rowCount) {
    const int16_t* source = from.samples;
    int16_t* destination = tile.destination;
    const int32_t width = tile.width, height = tile.height, destinationPitch = tile.pitch;
    const float scale = tile.scale;
    const int32_t xOffset = tile.xOffset, yOffset = tile.yOffset;
    const int32_t sourceWidth = from.width, sourceHeight = from.height, sourcePitch = from.pitch;
    if (!scaleArgumentsValid(source, destination, width, height, sourceWidth, sourceHeight)) return;
    // Positions in 16.16 fixed point, kept within +-2^40 so no product overflows.
    constexpr int64_t kBound = int64_t(1) << 24;
    const double s = scale;
    // The start and end are cut to whole source samples before the shift to 16.16. With xOffset
    // 10, scale 4 and width 8, the start 2.5 becomes 2, the end 4.5 becomes 4, and dx is 2 * 65536
    // / 8 = 16384, a quarter sample per output column.
    const int64_t x0 = truncSaturate(xOffset / s, -kBound, kBound) * 65536;
    const int64_t y0 = truncSaturate(yOffset / s, -kBound, kBound) * 65536;
    const int64_t endX = std::min<int64_t>(
        int64_t(sourceWidth) * 65536,
        truncSaturate((static_cast<double>(width) + xOffset) / s, -kBound, kBound) * 65536);
    const int64_t endY = std::min<int64_t>(
        int64_t(sourceHeight) * 65536,
        truncSaturate((static_cast<double>(height) + yOffset) / s, -kBound, kBound) * 65536);
    const int64_t dx = (endX - x0) / width;
    const int64_t dy = (endY - y0) / height;

    std::vector<int32_t> left(width), right(width), weight(width);
    int64_t x = x0;
    for (int32_t j = 0; j < width; ++j, x += dx) {
        left[j] = clampIndex(x >> 16, sourceWidth);
        // At the last source column right repeats left, so the blend uses one sample twice and
        // never reads past the row.
        right[j] = left[j] + 1 < sourceWidth ? left[j] + 1 : left[j];
        // The low 16 bits are the share of the right neighbour. In the example above, column 3
        // sits at 180224, which gives left 2 and weight 49152, or 0.75.
        weight[j] = static_cast<int32_t>(x & 65535);
    }
    // Horizontally interpolated source rows, kept while consecutive output rows share them.
    std::vector<int32_t> cache[2] = {std::vector<int32_t>(width), std::vector<int32_t>(width)};
    // No row index is negative, so -1 marks an empty slot.
    int32_t cached[2] = {-1, -1};
    // Returns the slot that holds the given source row, interpolating it into slot evict only if
    // neither slot has it.
    auto across = [&](int32_t row, int32_t evict) -> int {
        for (int k = 0; k < 2; ++k)
            if (cached[k] == row) return k;
        const int16_t* src = source + static_cast<ptrdiff_t>(row) * sourcePitch;
        int32_t* out = cache[evict].data();
        for (int32_t j = 0; j < width; ++j) {
            const int32_t fx = weight[j];
            out[j] = (src[left[j]] * (65536 - fx) + fx * src[right[j]]) >> 16;
        }
        cached[evict] = row;
        return evict;
    };

    // Multiplying gives the same position as stepping firstRow times, so rows computed in separate
    // bands match those of one full run.
    int64_t y = y0 + int64_t{firstRow} * dy;
    for (int32_t i = 0; i < rowCount; ++i, y += dy) {
        const int32_t upperRow = clampIndex(y >> 16, sourceHeight);
        const int32_t lowerRow = upperRow + 1 < sourceHeight ? upperRow + 1 : upperRow;
        const int32_t fy = static_cast<int32_t>(y & 65535);
        // The upper row must not overwrite a slot that already holds the lower one. Moving down
        // from rows 2 and 3 to 3 and 4, row 3 is found in slot 1 and only row 4 is computed, into
        // slot 0.
        const int upper = across(upperRow, cached[0] == lowerRow ? 1 : 0);
        const int32_t* a = cache[upper].data();
        // Evicting the other slot keeps a valid. On the last source row both indices are equal,
        // the lookup succeeds, and a and b are the same buffer.
        const int32_t* b = cache[across(lowerRow, 1 - upper)].data();
        int16_t* out = destination + static_cast<ptrdiff_t>(i) * destinationPitch;
        for (int32_t j = 0; j < width; ++j) {
            const int32_t v = (a[j] * (65536 - fy) + fy * b[j]) >> 16;
            out[j] =
                static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : (v > INT16_MAX ? INT16_MAX : v));
        }
    }
}

}  // namespace

void ScaleContrast16(const ContrastPlane& source, const ContrastTile& tile) {
    ScaleContrast16Rows(source, tile, 0, tile.height);
}

void ScaleContrast16Rows(const ContrastPlane& source, const ContrastTile& tile, int32_t firstRow,
                         int32_t rowCount) {
    // Comparing against height - rowCount avoids the overflow that firstRow + rowCount could
    // cause. Ranges that are empty or not wholly inside the tile write nothing.
    if (firstRow < 0 || rowCount <= 0 || firstRow > tile.height - rowCount) return;
    if (tile.scale > 4.0f) {
        ContrastTile rows = tile;
        rows.height = rowCount;
        // Shifting the offset is enough on this path because each output row's position depends
        // only on yOffset plus its index. The fixed-point path derives its step from the full tile
        // height, so it gets the unmodified tile and firstRow instead.
        rows.yOffset = tile.yOffset + firstRow;
        ScaleContrast16HighDef(source, rows);
    } else {
        scaleFastRows(source, tile, firstRow, rowCount);
    }
}

// Computes every position directly from the absolute output coordinate divided by scale, with no
// accumulated step, so adjoining tiles of the same scale sample a common grid.
void ScaleContrast16HighDef(const ContrastPlane& from, const ContrastTile& tile) {
    const int16_t* source = from.samples;
    int16_t* destination = tile.destination;
    const int32_t width = tile.width, height = tile.height, destinationPitch = tile.pitch;
    const float scale = tile.scale;
    const int32_t xOffset = tile.xOffset, yOffset = tile.yOffset;
    const int32_t sourceWidth = from.width, sourceHeight = from.height, sourcePitch = from.pitch;
    if (!scaleArgumentsValid(source, destination, width, height, sourceWidth, sourceHeight)) return;
    constexpr int64_t kBound = int64_t(1) << 40;
    // Column positions are the same on every row.
    std::vector<int32_t> left(width), right(width);
    std::vector<float> weight(width);
    for (int32_t j = 0; j < width; ++j) {
        // With xOffset 20 and scale 8 the first column lies at 2.5: left is 2, right is 3 and the
        // weight is 0.5.
        const float sx = static_cast<float>(xOffset + static_cast<int64_t>(j)) / scale;
        const int64_t tx = truncSaturate(sx, -kBound, kBound);
        left[j] = clampIndex(tx, sourceWidth);
        right[j] = clampIndex(tx + 1, sourceWidth);
        weight[j] = left[j] != right[j] ? (sx - static_cast<float>(left[j])) /
                                              static_cast<float>(right[j] - left[j])
                                        : 0.0f;
    }
    for (int32_t i = 0; i < height; ++i) {
        const float sy = static_cast<float>(yOffset + static_cast<int64_t>(i)) / scale;
        const int64_t ty = truncSaturate(sy, -kBound, kBound);
        const int32_t y0 = clampIndex(ty, sourceHeight);
        const int32_t y1 = clampIndex(ty + 1, sourceHeight);
        const int16_t* row0 = source + static_cast<ptrdiff_t>(y0) * sourcePitch;
        const int16_t* row1 = source + static_cast<ptrdiff_t>(y1) * sourcePitch;
        // When clamping makes both rows the same, the difference would be a division by zero, so
        // the weight is 0 and only the top row is used.
        const float fy =
            y0 != y1 ? (sy - static_cast<float>(y0)) / static_cast<float>(y1 - y0) : 0.0f;
        int16_t* out = destination + static_cast<ptrdiff_t>(i) * destinationPitch;
        for (int32_t j = 0; j < width; ++j) {
            const int32_t x0 = left[j];
            const int32_t x1 = right[j];
            float top = row0[x0];
            float bottom = row1[x0];
            if (x0 != x1) {
                const float fx = weight[j];
                top = top + (static_cast<float>(row0[x1]) - top) * fx;
                bottom = bottom + (static_cast<float>(row1[x1]) - bottom) * fx;
            }
            const float v = y0 != y1 ? top + (bottom - top) * fy : top;
            // The fraction is dropped toward zero, not rounded: 99.9 is stored as 99 and -99.9 as
            // -99.
            out[j] = static_cast<int16_t>(truncSaturate(v, INT16_MIN, INT16_MAX));
        }
    }
}

// Takes the fixed-point path at any scale, bypassing the switch at 4 in ScaleContrast16Rows.
void ScaleContrast16Fast(const ContrastPlane& source, const ContrastTile& tile) {
    scaleFastRows(source, tile, 0, tile.height);
}

// Averages the positions 1..n weighted by their counts, so the result is one-based: {1, 0, 3}
// gives (1 + 9) / 4 = 2.5. With null counts, or when all counts are zero, the division is 0 / 0
// and the result is NaN, which callers must expect.
float CalcWeightedAvg(const uint64_t* counts, int32_t n) {
    float weighted = 0.0f;
    uint64_t total = 0;
    for (int32_t i = 0; counts && i < n; ++i) {
        weighted += static_cast<float>(i + 1) * static_cast<float>(counts[i]);
        total += counts[i];
    }
    return weighted / static_cast<float>(total);
}
