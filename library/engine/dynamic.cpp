/*
 * Remaps image samples in place with piecewise-linear slope and offset records: one global record
 * for the whole image and a 16 x 16 grid of local ones, mixed by a grid of fusion weights. The
 * reference path runs a global and a local pass into two integer buffers and then fuses them on
 * the calling thread. The optimised path folds the strength into the records, tabulates the global
 * map and does the rest in one pass per band. Both split the image into bands of rows for the
 * worker threads and finish each pixel with the colour-balance step. The doDynamic entry point
 * takes the optimised path.
 */
#include "dynamic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "workers.h"

// Entry i is the source position of destination value i, so destination 0 comes from source 43.
const int32_t kDynamicFrom[54] = {43, 17, 39, 12, 27, 41, 31, 52, 38, 44, 34, 25, 16, 3,
                                  23, 28, 53, 14, 42, 6,  5,  50, 51, 1,  32, 7,  22, 46,
                                  26, 13, 19, 45, 33, 10, 47, 37, 35, 24, 0,  20, 29, 8,
                                  4,  21, 15, 9,  48, 49, 36, 2,  40, 18, 30, 11};

namespace {

// Scales the integer records and fusion weights: 65025 comes out as about 1.0.
constexpr float kUnit = 1.53787e-5f;
// The record channel for each sample position of a pixel. Records keep one channel order, so in a
// BGR image sample 0 uses channel 2.
constexpr int RGB[3] = {0, 1, 2};
constexpr int BGR[3] = {2, 1, 0};

// The segment between knots k and k + 1, with the weight a of the lower knot and b of the upper
// one.
struct Knot {
    int k;
    float a, b;
};

Knot knotOf(int guide) {
    const float t = static_cast<float>(guide) * 0.031372543f;
    int k = static_cast<int>(std::floor(t));
    k = std::clamp(k, 0, 7);
    return {k, static_cast<float>(k + 1) - t, t - static_cast<float>(k)};
}

// The lower grid index i, its weight w0 and the weight w1 of i + 1.
struct GridPos {
    int i;
    float w0, w1;
};

// Maps the positions 0..size - 1 onto the 16 grid points. With size 301, position 110 falls at
// about 5.5, so i = 5 and both weights are about 0.5. The index stops at 14 so that i + 1 exists.
// Size must be at least 2, as size - 1 is the divisor.
GridPos gridOf(int v, int size) {
    const float g = static_cast<float>(v) * (15.0f / static_cast<float>(size - 1)) * 0.9999999f;
    int i = std::clamp(static_cast<int>(std::floor(g)), 0, 14);
    return {i, static_cast<float>(i + 1) - g, g - static_cast<float>(i)};
}

// Copies the two bytes instead of casting the pointer, since a 16-bit sample need not lie at an
// aligned address.
int readSample(const uint8_t* p, int is16) {
    if (!is16) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Expects v already within the sample range; the casts would wrap anything else.
void writeSample(uint8_t* p, int is16, int v) {
    if (!is16) {
        *p = static_cast<uint8_t>(v);
        return;
    }
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(p, &s, 2);
}

// NaN and values up to 0 give 0. The upper bound is tested before the cast, which would be
// undefined for values beyond int32_t.
int32_t truncClamp(double v, int32_t F) {
    if (!(v > 0)) return 0;
    if (v >= F) return F;
    return static_cast<int32_t>(v);
}

// Saturates at the int32_t limits and turns NaN into 0, so the cast is never out of range. Unlike
// truncClamp, it keeps negative values and values above full scale.
int32_t truncate(double v) {
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    return static_cast<int32_t>(v);
}

// Slope and offset of record R (54 floats) for channel c at knot position kn.
inline void mapRecord(const float* R, int c, const Knot& kn, float& slope, float& offset) {
    // A record holds 9 knots of 6 floats, a slope and an offset for each of 3 channels. Knot 3 and
    // channel 1 start at 20, so the slope blends entries 20 and 26 and the offset 21 and 27.
    const int i = 6 * kn.k + 2 * c;
    slope = kn.a * R[i] + kn.b * R[i + 6];
    offset = kn.a * R[i + 1] + kn.b * R[i + 7];
}

struct PixelLayout {
    int samples, sampleBytes, pixelBytes;
    const int* channel;
};

// With alpha, a pixel has four samples, but the loops over it handle three, so the last one is
// stepped over and stays as it was.
PixelLayout layoutOf(int is16, int hasAlpha, int isBGR) {
    const int samples = hasAlpha ? 4 : 3;
    const int sampleBytes = is16 ? 2 : 1;
    return {samples, sampleBytes, samples * sampleBytes, isBGR ? BGR : RGB};
}

// Colour-balance step: the new brightness with the input channel ratios mixed in.
void whiteBalanceStep(int32_t m[3], const int32_t in[3], int32_t whiteBalance, int32_t F) {
    // From 100 on the mapped samples stay as they are; 0 takes the channel ratios entirely from
    // the input.
    if (whiteBalance >= 100) return;
    const float u = static_cast<float>(whiteBalance) / 100.0f;
    // Computed before the loop, which overwrites m. Adding 1 to both sums avoids a division by
    // zero on black pixels. An input of 100, 50, 50 mapped to a sum of 400 gives 401 / 201, and at
    // whiteBalance 0 the result is 199, 99, 99.
    const float ratio =
        static_cast<float>(m[0] + m[1] + m[2] + 1) / static_cast<float>(in[0] + in[1] + in[2] + 1);
    for (int c = 0; c < 3; ++c)
        m[c] = truncClamp(
            (1.0f - u) * ratio * static_cast<float>(in[c]) + u * static_cast<float>(m[c]), F);
}

}  // namespace

// The two arrays must not overlap, because a value could be overwritten before it is read.
void deshuffleDynamic(const int32_t* source, int32_t* destination) {
    for (int i = 0; i < 54; ++i) destination[i] = source[kDynamicFrom[i]];
}

// Writes three integers per pixel in the pixel's own sample order and only reads the pixels. The
// results are not limited to the sample range; that is left to the fusion step.
void* apply_global_linear_map_worker(void* p) {
    auto* band = static_cast<LMVDynamicBand*>(p);
    const PixelLayout L = layoutOf(band->is16bit, band->hasAlpha, band->isBGR);
    const float F = band->is16bit ? 65535.0f : 255.0f;
    for (int32_t y = 0; y < band->rows; ++y) {
        // The band's pixel pointer already stands at its first row, so y counts from the band's
        // start.
        const uint8_t* row = band->pixels + static_cast<ptrdiff_t>(y) * band->stride;
        int32_t* out = band->output + static_cast<size_t>(y) * band->width * 3;
        for (int32_t x = 0; x < band->width; ++x) {
            const uint8_t* px = row + static_cast<size_t>(x) * L.pixelBytes;
            for (int k = 0; k < 3; ++k) {
                const int v = readSample(px + k * L.sampleBytes, band->is16bit);
                // For 16-bit samples the high byte selects the knots, while the slope below
                // multiplies the full value.
                const Knot kn = knotOf(band->is16bit ? v >> 8 : v);
                float slope, offset;
                mapRecord(band->global, L.channel[k], kn, slope, offset);
                // Offsets are fractions of full scale, hence the factor F, which lets the same
                // records serve both sample depths.
                out[3 * x + k] = truncate(static_cast<double>(
                    (slope * kUnit) * static_cast<float>(v) + (offset * kUnit) * F));
            }
        }
    }
    return nullptr;
}

// Like the global pass, but each pixel blends the slopes and offsets of the four grid records
// around it before applying them.
void* apply_local_linear_map_worker(void* p) {
    auto* band = static_cast<LMVDynamicBand*>(p);
    const PixelLayout L = layoutOf(band->is16bit, band->hasAlpha, band->isBGR);
    const float F = band->is16bit ? 65535.0f : 255.0f;
    for (int32_t y = 0; y < band->rows; ++y) {
        // Uses the row's position in the whole image and the full height; counting from the band's
        // start would fit a separate grid to every band.
        const GridPos gy = gridOf(band->firstRow + y, band->height);
        const uint8_t* row = band->pixels + static_cast<ptrdiff_t>(y) * band->stride;
        int32_t* out = band->output + static_cast<size_t>(y) * band->width * 3;
        for (int32_t x = 0; x < band->width; ++x) {
            const GridPos gx = gridOf(x, band->width);
            // The grid is stored row by row, 16 records of 54 floats each, so the record below is
            // 16 * 54 floats further on.
            const float* c00 = band->local + (gy.i * 16 + gx.i) * 54;
            const float* c01 = c00 + 54;
            const float* c10 = c00 + 16 * 54;
            const float* c11 = c10 + 54;
            const uint8_t* px = row + static_cast<size_t>(x) * L.pixelBytes;
            for (int k = 0; k < 3; ++k) {
                const int v = readSample(px + k * L.sampleBytes, band->is16bit);
                const Knot kn = knotOf(band->is16bit ? v >> 8 : v);
                float s[4], o[4];
                mapRecord(c00, L.channel[k], kn, s[0], o[0]);
                mapRecord(c01, L.channel[k], kn, s[1], o[1]);
                mapRecord(c10, L.channel[k], kn, s[2], o[2]);
                mapRecord(c11, L.channel[k], kn, s[3], o[3]);
                // Horizontal blend within each grid row first, then the vertical one between the
                // two.
                const float slope =
                    gy.w0 * (gx.w0 * s[0] + gx.w1 * s[1]) + gy.w1 * (gx.w0 * s[2] + gx.w1 * s[3]);
                const float offset =
                    gy.w0 * (gx.w0 * o[0] + gx.w1 * o[1]) + gy.w1 * (gx.w0 * o[2] + gx.w1 * o[3]);
                out[3 * x + k] = truncate(static_cast<double>(
                    (slope * kUnit) * static_cast<float>(v) + (offset * kUnit) * F));
            }
        }
    }
    return nullptr;
}

namespace {

// Slopes and offsets of a row's 16 records per channel and knot guide (0..255): the mapRecord
// values of every pixel of the row, computed once per record instead of once per pixel, where
// the row is wide enough for that to pay.
constexpr int kGuides = 256;

// The knotOf results for all guides, sorted into runs: segment j covers the guides first[j] up to
// but not including first[j + 1]. Guide 31 is still in segment 0 and guide 32 in segment 1, so
// first[1] is 32.
struct GuideKnots {
    int k[kGuides];
    float a[kGuides], b[kGuides];
    int first[9];  // first guide of each knot, and kGuides
    GuideKnots() {
        for (int g = 0; g < kGuides; ++g) {
            const Knot kn = knotOf(g);
            k[g] = kn.k;
            a[g] = kn.a;
            b[g] = kn.b;
        }
        // No segment is above 7, so the last round runs to the end and first[8] becomes kGuides.
        for (int j = 0, g = 0; j <= 8; ++j) {
            while (g < kGuides && k[g] < j) ++g;
            first[j] = g;
        }
    }
};

const GuideKnots& guideKnots() {
    // Built once on first use; the initialisation of a local static is thread-safe, and the
    // workers only read it afterwards.
    static const GuideKnots knots;
    return knots;
}

// Fills slope[(q * 3 + c) * 256 + g] and offset[...] from the row's records.
void tabulateRow(const float* records, float* slope, float* offset) {
    const GuideKnots& K = guideKnots();
    for (int q = 0; q < 16; ++q)
        for (int c = 0; c < 3; ++c) {
            float* S = slope + (q * 3 + c) * kGuides;
            float* O = offset + (q * 3 + c) * kGuides;
            const float* R = records + q * 54;
            for (int j = 0; j < 8; ++j) {
                const int i = 6 * j + 2 * c;
                const float r0 = R[i], r1 = R[i + 1], r6 = R[i + 6], r7 = R[i + 7];
                // The four record values stay fixed over a run of guides, so only the knot weights
                // change in this loop.
                for (int g = K.first[j]; g < K.first[j + 1]; ++g) {
                    S[g] = K.a[g] * r0 + K.b[g] * r6;
                    O[g] = K.a[g] * r1 + K.b[g] * r7;
                }
            }
        }
}

// truncClamp of a single-precision value, without the way through double precision.
inline int32_t truncClampFloat(float v, int32_t F) {
    // The negated test sends NaN to 0 as well.
    if (!(v > 0)) return 0;
    if (v >= static_cast<float>(F)) return F;
    return static_cast<int32_t>(v);
}

// Blends the records vertically once per row and horizontally per pixel. This order is possible
// because the map is linear in the record values once the guide is fixed. The tabulated and direct
// variants evaluate the same formula; the template flags take both choices out of the pixel loop.
template <bool kTabulated, bool k16>
void dynamicRows(LMVDynamicBand* band) {
    const PixelLayout L = layoutOf(k16, band->hasAlpha, band->isBGR);
    const int32_t F = k16 ? 65535 : 255;
    // Records and fusion weights of one image row: interpolated between two grid rows; the
    // grid columns of the row's pixels are the same on every row.
    std::vector<float> rowRecords(16 * 54), rowFusion(16);
    std::vector<float> slopes(kTabulated ? 16 * 3 * kGuides : 0),
        offsets(kTabulated ? 16 * 3 * kGuides : 0);
    std::vector<GridPos> columns(static_cast<size_t>(band->width));
    for (int32_t x = 0; x < band->width; ++x)
        columns[static_cast<size_t>(x)] = gridOf(x, band->width);
    for (int32_t y = 0; y < band->rows; ++y) {
        // Position in the whole image, as in the local pass, so neighbouring bands continue the
        // same grid.
        const GridPos gy = gridOf(band->firstRow + y, band->height);
        for (int q = 0; q < 16; ++q) {
            const float* a = band->local + (gy.i * 16 + q) * 54;
            const float* b = a + 16 * 54;
            // The record one grid row down is always there, because gridOf stops at 14.
            for (int i = 0; i < 54; ++i) rowRecords[q * 54 + i] = gy.w0 * a[i] + gy.w1 * b[i];
            rowFusion[q] =
                gy.w0 * band->fusion[gy.i * 16 + q] + gy.w1 * band->fusion[(gy.i + 1) * 16 + q];
        }
        if (kTabulated) tabulateRow(rowRecords.data(), slopes.data(), offsets.data());
        uint8_t* row = band->pixels + static_cast<ptrdiff_t>(y) * band->stride;
        for (int32_t x = 0; x < band->width; ++x) {
            const GridPos gx = columns[static_cast<size_t>(x)];
            const float* r0 = &rowRecords[gx.i * 54];
            const float* r1 = r0 + 54;
            // The fusion weights arrive unscaled, so kUnit is applied here: 0 takes the global
            // result alone, and 65025 practically the local one alone.
            const float w = (gx.w0 * rowFusion[gx.i] + gx.w1 * rowFusion[gx.i + 1]) * kUnit;
            uint8_t* px = row + static_cast<size_t>(x) * L.pixelBytes;
            // All three input samples are kept, because the colour-balance step needs them after
            // the mapping and the pixel is overwritten in place.
            int32_t in[3], m[3];
            for (int k = 0; k < 3; ++k) {
                const int v = readSample(px + k * L.sampleBytes, k16);
                in[k] = v;
                const int c = L.channel[k];
                const int guide = k16 ? v >> 8 : v;
                float s0, o0, s1, o1;
                if (kTabulated) {
                    // Tables are laid out by grid column, then channel, then guide; adding 3 *
                    // kGuides moves to the same channel and guide of the next column.
                    const size_t at = static_cast<size_t>(gx.i * 3 + c) * kGuides + guide;
                    s0 = slopes[at];
                    o0 = offsets[at];
                    s1 = slopes[at + 3 * kGuides];
                    o1 = offsets[at + 3 * kGuides];
                } else {
                    const Knot kn = knotOf(guide);
                    mapRecord(r0, c, kn, s0, o0);
                    mapRecord(r1, c, kn, s1, o1);
                }
                const float slope = gx.w0 * s0 + gx.w1 * s1;
                const float offset = gx.w0 * o0 + gx.w1 * o1;
                const float local = slope * static_cast<float>(v) + offset;
                // Indexed by the record channel and not by the sample position, matching how the
                // table is filled.
                const float global = band->globalLut[static_cast<size_t>(v) * 3 + c];
                // No unit factors are needed, since the records were scaled when the strength was
                // folded in. The mix is clamped once, after both parts are added.
                m[k] = truncClampFloat((1.0f - w) * global + w * local, F);
            }
            whiteBalanceStep(m, in, band->whiteBalance, F);
            for (int k = 0; k < 3; ++k) writeSample(px + k * L.sampleBytes, k16, m[k]);
        }
    }
}

}  // namespace

void* apply_dynamic_linear_map_worker(void* p) {
    auto* band = static_cast<LMVDynamicBand*>(p);
    // A row's table takes 16 x 3 x 256 evaluations of a record; its pixels take two each.
    const bool tabulated = static_cast<int64_t>(band->width) * 3 * 2 > 16 * 3 * kGuides;
    if (band->is16bit)
        tabulated ? dynamicRows<true, true>(band) : dynamicRows<false, true>(band);
    else
        tabulated ? dynamicRows<true, false>(band) : dynamicRows<false, false>(band);
    return nullptr;
}

namespace {

// Both dimensions need at least 2 pixels because gridOf divides by size - 1.
bool argumentsValid(const uint8_t* pixels, const int32_t* g, const int32_t* l, const int32_t* f,
                    int32_t width, int32_t height) {
    return pixels && g && l && f && width >= 2 && height >= 2;
}

// Bands per thread: each row's result depends only on the row, so the bands can be many and
// small, and a thread that a busy machine holds up leaves its share to the others.
constexpr int32_t kBandsPerThread = 4;

std::vector<LMVDynamicBand> makeBands(uint8_t* pixels, int32_t width, int32_t height,
                                      int32_t stride, int32_t is16, int32_t alpha, int32_t bgr,
                                      int32_t threads) {
    // Never more bands than rows, so each band has at least one. A height of 1000 with 8 threads
    // gives 32 bands of 31 rows, and the last takes the remaining 39.
    const int32_t n = threads <= 1 ? 1 : std::min(height, threads * kBandsPerThread);
    std::vector<LMVDynamicBand> bands(n);
    const int32_t rows = height / n;
    for (int32_t i = 0; i < n; ++i) {
        LMVDynamicBand& b = bands[i];
        // Clears the pointers to records, tables and output; the caller sets those its worker
        // reads.
        b = LMVDynamicBand{};
        b.index = i;
        b.firstRow = i * rows;
        b.rows = i == n - 1 ? height - i * rows : rows;
        b.pixels = pixels + static_cast<ptrdiff_t>(b.firstRow) * stride;
        b.width = width;
        b.height = height;
        b.is16bit = is16;
        b.hasAlpha = alpha;
        b.isBGR = bgr;
        b.stride = stride;
        b.singleWeight = 1;
    }
    return bands;
}

// The bands on up to `threads` of the library's worker threads.
template <typename Fn>
void runBands(std::vector<LMVDynamicBand>& bands, Fn routine, int32_t threads) {
    // The callers read the results or release the shared tables right after this, so they depend
    // on the jobs being finished when it returns.
    runJobs(static_cast<int32_t>(bands.size()), std::max(threads, 1),
            [&](int32_t i) { routine(&bands[static_cast<size_t>(i)]); });
}

}  // namespace

// Returns false, with the pixels untouched, for invalid arguments or when the two result buffers
// cannot be allocated. Those take 24 bytes per pixel together.
bool doDynamicRef(const LMVDynamicPixels& image, const LMVDynamicRecords& records, int32_t strength,
                  int32_t whiteBalance, int32_t threads) {
    uint8_t* const pixels = image.pixels;
    const int32_t width = image.width, height = image.height, stride = image.stride;
    const int32_t is16bit = image.is16bit, hasAlpha = image.hasAlpha, isBGR = image.isBGR;
    const int32_t *const global = records.global, *const local = records.local,
                         *const fusion = records.fusion;
    // Comes before the argument check, so a strength below 1 succeeds whatever the other arguments
    // are.
    if (strength < 1) return true;
    if (!argumentsValid(pixels, global, local, fusion, width, height)) return false;
    const size_t n = static_cast<size_t>(width) * height * 3;
    std::vector<int32_t> globalOut, localOut;
    try {
        globalOut.resize(n);
        localOut.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<float> g(global, global + 54), l(local, local + kDynamicLocalValues);
    auto bands = makeBands(pixels, width, height, stride, is16bit, hasAlpha, isBGR, threads);
    for (auto& b : bands) {
        b.global = g.data();
        b.local = l.data();
        // Each band writes its own slice, so the workers share no output.
        b.output = globalOut.data() + static_cast<size_t>(b.firstRow) * width * 3;
    }
    runBands(bands, apply_global_linear_map_worker, threads);
    // Redirected before the second run, which would otherwise overwrite the global results. The
    // second pass still sees the original pixels, as the first did not change them.
    for (auto& b : bands) b.output = localOut.data() + static_cast<size_t>(b.firstRow) * width * 3;
    runBands(bands, apply_local_linear_map_worker, threads);

    const PixelLayout L = layoutOf(is16bit, hasAlpha, isBGR);
    const int32_t F = is16bit ? 65535 : 255;
    const double s = strength / 100.0;
    for (int32_t y = 0; y < height; ++y) {
        const GridPos gy = gridOf(y, height);
        uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const GridPos gx = gridOf(x, width);
            // Bilinear fusion weight from the four grid points around the pixel.
            const float w =
                (gy.w0 * (gx.w0 * fusion[gy.i * 16 + gx.i] + gx.w1 * fusion[gy.i * 16 + gx.i + 1]) +
                 gy.w1 * (gx.w0 * fusion[(gy.i + 1) * 16 + gx.i] +
                          gx.w1 * fusion[(gy.i + 1) * 16 + gx.i + 1])) *
                kUnit;
            uint8_t* px = row + static_cast<size_t>(x) * L.pixelBytes;
            const size_t base = (static_cast<size_t>(y) * width + x) * 3;
            int32_t in[3], m[3];
            for (int k = 0; k < 3; ++k) {
                in[k] = readSample(px + k * L.sampleBytes, is16bit);
                // Mixes the unclamped results, so an overshoot in one map can still be offset by
                // the other; the range is enforced only at the end.
                double v = truncate((1.0 - static_cast<double>(w)) * globalOut[base + k] +
                                    static_cast<double>(w) * localOut[base + k]);
                // Below 100 the result is blended back towards the input; higher strengths act
                // like 100 here.
                if (strength < 100) v = truncate(s * v + (1.0 - s) * in[k]);
                m[k] = truncClamp(v, F);
            }
            whiteBalanceStep(m, in, whiteBalance, F);
            for (int k = 0; k < 3; ++k) writeSample(px + k * L.sampleBytes, is16bit, m[k]);
        }
    }
    return true;
}

// Folds the strength into the records up front, so the workers need no separate blend with the
// input. Returns false, with the pixels untouched, for invalid arguments or when the global table
// cannot be allocated.
bool doDynamicOpt(const LMVDynamicPixels& image, const LMVDynamicRecords& records, int32_t strength,
                  int32_t whiteBalance, int32_t threads) {
    uint8_t* const pixels = image.pixels;
    const int32_t width = image.width, height = image.height, stride = image.stride;
    const int32_t is16bit = image.is16bit, hasAlpha = image.hasAlpha, isBGR = image.isBGR;
    const int32_t *const global = records.global, *const local = records.local,
                         *const fusion = records.fusion;
    if (strength < 1) return true;
    if (!argumentsValid(pixels, global, local, fusion, width, height)) return false;
    // Strengths above 100 extrapolate past the records' own effect, up to twice it at 200.
    const float h = std::min(static_cast<float>(strength) / 100.0f, 2.0f);
    const float G = (is16bit ? 65535.0f : 255.0f) / 65025.0f;
    // Slopes are at even positions and offsets at odd ones. Slope 1 with offset 0 is the identity,
    // so blending a record towards it equals blending its result towards the input. A slope of
    // 130050 is about 2.0: strength 50 makes it 1.5, and strength 200 makes it 3.
    auto fold = [&](const int32_t* src, float* dst, int count) {
        for (int i = 0; i < count; i += 2) {
            dst[i] = (1.0f - h) + h * static_cast<float>(src[i]) * kUnit;
            dst[i + 1] = h * static_cast<float>(src[i + 1]) * G;
        }
    };
    std::vector<float> g(54), l(kDynamicLocalValues), f(kDynamicFusionValues), lut;
    fold(global, g.data(), 54);
    fold(local, l.data(), kDynamicLocalValues);
    // Only converted to float; the unit factor follows in dynamicRows.
    for (int i = 0; i < kDynamicFusionValues; ++i) f[i] = static_cast<float>(fusion[i]);
    const int values = is16bit ? 65536 : 256;
    try {
        lut.resize(static_cast<size_t>(values) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The global map depends on the sample value and channel alone, so one table of 256 or 65536
    // values per channel replaces its evaluation at every pixel.
    for (int v = 0; v < values; ++v) {
        const Knot kn = knotOf(is16bit ? v >> 8 : v);
        for (int c = 0; c < 3; ++c) {
            float slope, offset;
            mapRecord(g.data(), c, kn, slope, offset);
            lut[static_cast<size_t>(v) * 3 + c] = slope * static_cast<float>(v) + offset;
        }
    }
    auto bands = makeBands(pixels, width, height, stride, is16bit, hasAlpha, isBGR, threads);
    for (auto& b : bands) {
        // All bands share these tables and only read them. The vectors belong to this function, so
        // they must outlive the run.
        b.local = l.data();
        b.fusion = f.data();
        b.globalLut = lut.data();
        b.whiteBalance = whiteBalance;
    }
    runBands(bands, apply_dynamic_linear_map_worker, threads);
    return true;
}

bool doDynamic(const LMVDynamicPixels& image, const LMVDynamicRecords& records, int32_t strength,
               int32_t whiteBalance, int32_t threads) {
    // Strengths above 100 therefore go on increasing the effect up to 200.
    return doDynamicOpt(image, records, strength, whiteBalance, threads);
}
