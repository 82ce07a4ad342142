#include "unified_correction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dualcurves.h"
#include "exposure_curves.h"
#include "fidelity_stage.h"
#include "localcontrast.h"
#include "numeric.h"
#include "pixel_steps.h"
#include "skintone_stage.h"
#include "tint_removal.h"
#include "vibrancy_stage.h"
#include "workers.h"

namespace {

constexpr int kSteps = 6;
// Bands of the analysis copy's first pass and detail histogram: per-pixel steps and integer
// counts, so any cut gives the same record.
constexpr int kMaxBands = 16;
// Rows of a strip of the 8-bit tile stages (see ApplyImageUnifiedParam8).
constexpr int32_t kStripRows = 32;
// Bands of the correction at most (a thread count beyond it is cut to it).
constexpr int32_t kMaxThreads = 256;

// Local-contrast detail histogram: 2551 bins of d >> 5 over -1275..1275.
constexpr int64_t kDetailBound = 1275;
constexpr int64_t kDetailBins = 2551;
constexpr int32_t kDetailShift = 5;

bool cancelled(LMVStepProgress progress, void* context, int step) {
    return progress && progress(step, kSteps, context) != 0;
}

// Byte count of `count` elements of `size` bytes, or -1 when it does not fit AllocBuffer.
int32_t byteCount(int64_t count, int64_t size) {
    const int64_t bytes = count * size;
    return (count < 0 || bytes > INT32_MAX) ? -1 : static_cast<int32_t>(bytes);
}

// A working array from the call's Allocator, aligned for T (host buffers follow a 12-byte
// header, so their addresses are only 4-byte aligned).
template <typename T>
T* allocArray(Allocator& buffers, int64_t count) {
    const int32_t bytes = byteCount(count + 1, sizeof(T));
    if (bytes < 0) return nullptr;
    uint8_t* raw = buffers.Alloc(bytes);
    if (!raw) return nullptr;
    const uintptr_t a = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (a + alignof(T) - 1) & ~static_cast<uintptr_t>(alignof(T) - 1);
    return reinterpret_cast<T*>(raw + (aligned - a));
}

// Black and white level of the levels stretch and the tint variant they come from.
struct LevelInputs {
    int32_t variant;
    int32_t black;
    int32_t white;
};

LevelInputs levelInputs(const LMIMAGEPARAM* p, int32_t tintOn, int32_t tintMode, float tintScale,
                        int32_t vibrancyOn, int32_t column) {
    LevelInputs in{};
    in.variant = tintOn ? tintMode + 1 : 0;
    if (vibrancyOn) {
        const float l0 = static_cast<float>(p->lowPercentiles[0][column]);
        const float lk = static_cast<float>(p->lowPercentiles[in.variant][column]);
        in.black = truncClamp(l0 + (lk - l0) * tintScale, -65536, 65536, 0);
    }
    const float h0 = static_cast<float>(p->highLevels[0]);
    const float hk = static_cast<float>(p->highLevels[in.variant]);
    in.white = truncClamp(h0 + (hk - h0) * tintScale, -65536, 65536, 0);
    return in;
}

// Fills both tone curves (256 entries) for a generator mode; false when the generator refused.
bool buildToneCurves(float* first, float* second, int32_t mode, int32_t level, int32_t strength,
                     float contrast) {
    if (mode == 18)
        return s_vfsp_dual_cor20_univ_1a(first, second, level, strength, contrast, 256) != 0;
    if (mode == 6)
        return s_vfsp_dual_cor11_univ_1a(first, second, 4, 1, 100, 0.0f, 3, 0.6f, 256) != 0;
    return s_vfsp_dual_cor5_univ_1a(first, second, level, 1, strength, contrast, 256) != 0;
}

// Lifts the first curve toward gain 1 in the highlights; amount 100 is a linear lift.
void preserveHighlights(float* first, int32_t amount) {
    const float r = static_cast<float>(100 - amount) / 27.0f;
    const float e = r * r + 1.0f;
    for (int i = 1; i < 255; ++i) {
        const float p = std::pow(static_cast<float>(i) / 255.0f, e);
        first[i] = first[i] + p * (1.0f - first[i]);
    }
    first[255] = 1.0f;
}

// Result of a levels product p = (level - low) x gain, in thousandths.
inline int32_t levelsResult(int64_t p, int32_t top) {
    if (p < -999) return 0;
    if (p > int64_t{top} * 1000 + 999) return top;
    return static_cast<int32_t>(p / 1000);
}

// 8-bit levels gain (thousandths) and table; the stretch is plain when it has no range.
int32_t buildLevelsTable(int16_t* table, const LevelInputs& in, int32_t staticWhite,
                         int32_t dynamicRange) {
    const bool stretch = dynamicRange && in.white > in.black;
    if (!stretch) {
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<int16_t>(clampInt(int64_t{i} - in.black, 0, 255));
        return 1000;
    }
    const int32_t gain =
        truncClamp(255.0f / static_cast<float>(in.white - in.black) * 1000.0f, 0, INT32_MAX, 1000);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<int16_t>(
            levelsResult(int64_t{gain} * (int64_t{i} - (in.black + staticWhite)), 255));
    return gain;
}

// Source of the first pass: the tile's own planes, or the analysis blob.
struct Source {
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    int32_t step;
    int32_t stride;
};

// Runs a first-pass worker over `bands` bands of rows (the last takes the rest).
template <typename Job>
bool runBands(LMVWorkerRoutine routine, const Job& whole, int32_t bands) {
    const int32_t rows = whole.rows;
    const int32_t per = rows / bands;
    std::vector<Job> jobs(bands, whole);
    std::vector<int32_t> statuses(bands, 0);
    for (int32_t i = 0; i < bands; ++i) {
        const int32_t first = i * per;
        Job& j = jobs[i];
        j.rows = i == bands - 1 ? rows - first : per;
        if (j.dstRed) {
            j.dstRed += static_cast<ptrdiff_t>(first) * j.dstStride;
            j.dstGreen += static_cast<ptrdiff_t>(first) * j.dstStride;
            j.dstBlue += static_cast<ptrdiff_t>(first) * j.dstStride;
        }
        j.srcRed += static_cast<ptrdiff_t>(first) * j.srcStride;
        j.srcGreen += static_cast<ptrdiff_t>(first) * j.srcStride;
        j.srcBlue += static_cast<ptrdiff_t>(first) * j.srcStride;
        j.map += static_cast<ptrdiff_t>(first) * j.mapStride;
        j.status = &statuses[i];
    }
    return runWorkers(routine, jobs.data(), statuses.data(), bands, bands >= 2) == 0;
}

template <typename Job>
void fillCommon(Job& job, const LumoraImageTransfer* image, const Source& src, int16_t* map,
                int32_t mapPitch) {
    job.dstRed = image->red;
    job.dstGreen = image->green;
    job.dstBlue = image->blue;
    job.srcRed = src.red;
    job.srcGreen = src.green;
    job.srcBlue = src.blue;
    job.map = map;
    job.dstStep = image->bytesPerPixel;
    job.srcStep = src.step;
    job.dstStride = image->stride;
    job.srcStride = src.stride;
    job.columns = image->width;
    job.rows = image->height;
    job.mapStride = mapPitch;
}

bool castRemoval(const LumoraImageTransfer* image, const Source& src, int16_t* map,
                 int32_t mapPitch, const float* factors, float strength, int32_t black, int32_t low,
                 int32_t gain, int32_t bands) {
    ApplyTintTrueJob job{};
    fillCommon(job, image, src, map, mapPitch);
    job.redFactor = factors[0];
    job.greenFactor = factors[1];
    job.blueFactor = factors[2];
    job.strength = strength;
    job.blackLevel = black;
    job.lowLevel = low;
    job.gain = gain;
    job.overflowLevel = 256;
    job.maximumLevel = 255;
    return runBands(CalcApplyTintTrue8, job, bands);
}

bool levelTable(const LumoraImageTransfer* image, const Source& src, int16_t* map, int32_t mapPitch,
                const int16_t* table, int32_t bands) {
    ApplyTintFalseJob job{};
    fillCommon(job, image, src, map, mapPitch);
    job.table = table;
    return runBands(CalcApplyTintFalse8, job, bands);
}

void buildMap8(const LumoraImageTransfer* image, int16_t* map, int32_t mapPitch) {
    withPixelStep(image->bytesPerPixel, [&](auto step) {
        for (int32_t y = 0; y < image->height; ++y) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * image->stride;
            pixelMaxima(image->red + row, image->green + row, image->blue + row, step, image->width,
                        map + static_cast<ptrdiff_t>(y) * mapPitch);
        }
    });
}

// Replaces every map value (level x 128) by the table's entry for its level.
void mapLevels(int16_t* map, int32_t width, int32_t height, int32_t mapPitch,
               const int16_t* table) {
    for (int32_t y = 0; y < height; ++y) {
        int16_t* m = map + static_cast<ptrdiff_t>(y) * mapPitch;
        for (int32_t x = 0; x < width; ++x) m[x] = table[m[x] >> 7];
    }
}

LumoraImageData dataView(const LumoraImageTransfer* image) {
    return LumoraImageData{
        image->depth,         3,          image->width, image->height, image->stride,
        image->bytesPerPixel, image->red, image->green, image->blue};
}

// Runs rows(first, last) over up to `bands` bands of the height's rows, one thread per band
// (the calling one among them); the last band takes the rest.
template <typename Rows>
void inRowBands(int32_t height, int32_t bands, const Rows& rows) {
    bands = std::max(1, std::min(bands, height));
    const int32_t per = height / bands;
    runJobs(bands, bands, [&](int32_t i) {
        const int32_t first = i * per;
        rows(first, i == bands - 1 ? height : first + per);
    });
}

// Runs columns(band, first, last) over up to `bands` bands of the width's columns (widths a
// multiple of 4 where they can be), one thread per band.
template <typename Columns>
void inColumnBands(int32_t width, int32_t bands, const Columns& columns) {
    bands = std::max(1, std::min(bands, width));
    const int32_t per = L1NormColumnBand(width, bands);
    runJobs(bands, bands, [&](int32_t i) {
        const int32_t first = i * per;
        columns(i, first, i == bands - 1 ? width : first + per);
    });
}

// The local-contrast cache can be read for a tile: valid, with a sane plane and scale.
bool cacheUsable(const LMIMAGEPARAM* p, float imageScale) {
    return p->localContrastValid && p->localContrastDetail && p->analysedWidth > 0 &&
           p->analysedHeight > 0 && p->alignedWidth >= p->analysedWidth &&
           std::isfinite(imageScale) && imageScale > 0.0f;
}

// The detail histogram of columns of the detail plane, into `histogram` and its count.
void countDetailColumns(const int16_t* plane, int32_t width, int32_t rows, int32_t pitch,
                        int64_t* histogram, int64_t* total) {
    std::fill(histogram, histogram + kDetailBins, int64_t{0});
    CalcPostL1NormHistTask t{};
    t.plane = plane;
    t.width = width;
    t.rows = rows;
    t.stride = pitch;
    t.highBound = kDetailBound;
    t.lowBound = -kDetailBound;
    t.binCount = kDetailBins;
    t.shift = kDetailShift;
    t.histogram = histogram;
    t.total = total;
    CalcPostL1NormHist8(&t);
}

// The bins with 1 % of the detail values below and above them, from the first `used` band
// histograms, summed into the first.
void detailBins(int64_t* histograms, const std::vector<int64_t>& totals, int32_t used,
                int64_t* lowBin, int64_t* highBin) {
    int64_t total = 0;
    for (int32_t i = 0; i < used; ++i) {
        total += totals[i];
        if (i > 0)
            for (int64_t k = 0; k < kDetailBins; ++k)
                histograms[k] += histograms[i * kDetailBins + k];
    }
    const int64_t share = total / 100;
    *lowBin = kDetailBins - 1;
    int64_t sum = 0;
    for (int64_t k = 0; k < kDetailBins; ++k) {
        sum += histograms[k];
        if (sum > share) {
            *lowBin = k;
            break;
        }
    }
    *highBin = 0;
    sum = 0;
    for (int64_t k = kDetailBins - 1; k >= 0; --k) {
        sum += histograms[k];
        if (sum > share) {
            *highBin = k;
            break;
        }
    }
}

// Computes the local-contrast cache from the maximum-channel map of the analysis image (the
// tile is the whole analysis image, so the map pitch is its aligned width). A `spent` map is not
// read afterwards: it then holds map - mean on return, and the mean is made in the detail plane
// instead of a plane of its own. False on memory failure; the record is unchanged then.
bool computeLocalContrastCache(LMIMAGEPARAM* p, int16_t* map, bool spent, int32_t width,
                               int32_t height, int32_t pitch, int32_t innerThreads,
                               Allocator& buffers) {
    const int32_t n = std::max(width, height);
    const int32_t fifth = n / 5;
    const float decay = fifth == 0 ? 0.0f : std::exp(-1.0f / (static_cast<float>(fifth) * 0.5f));
    auto* weights = allocArray<uint16_t>(buffers, n);
    const int32_t planeBytes = byteCount(int64_t{pitch} * height, sizeof(int16_t));
    if (!weights || planeBytes < 0) return false;
    L1NormWeights16(weights, n, decay);

    // Local mean: a heap scratch plane, or the detail plane for a spent map; local deviation,
    // then detail: the plane the cache keeps.
    auto* detail = reinterpret_cast<int16_t*>(AllocBuffer(planeBytes));
    auto* mean =
        spent ? detail : static_cast<int16_t*>(std::malloc(planeBytes > 0 ? planeBytes : 1));
    const int32_t bands = std::min(std::max(innerThreads, 1), kMaxBands);
    // Detail histogram per band, summed after the join.
    auto* histograms = allocArray<int64_t>(buffers, kDetailBins * bands);
    if (!mean || !detail || !histograms) {
        if (!spent) std::free(mean);
        DeallocBuffer(detail);
        return false;
    }
    // Both smoothings filter every row, then every column, on its own (L1NormFilter16H, then
    // L1NormFilter16V), and every other step is per pixel, so the planes come out the same for
    // any cut into bands. Each step runs on the rows or columns the band has just filtered.
    const auto row = [pitch](auto* plane, int32_t y) {
        return plane + static_cast<ptrdiff_t>(y) * pitch;
    };
    const size_t rowBytes = sizeof(int16_t) * static_cast<size_t>(pitch);
    inRowBands(height, bands, [&](int32_t y0, int32_t y1) {
        std::memcpy(row(mean, y0), row(map, y0), rowBytes * (y1 - y0));
        L1NormFilter16H(mean, width, y1 - y0, weights, decay, y0, pitch);
        // Cleared here, so that the column bands below do not all fault on its fresh pages;
        // the columns past the width stay 0.
        if (!spent)
            std::memset(row(detail, y0), 0, rowBytes * (y1 - y0));
        else
            for (int32_t y = y0; y < y1; ++y)
                std::fill(row(detail, y) + width, row(detail, y) + pitch, int16_t{0});
    });
    // The deviation |map - mean|. Both levels are 0..32767, so map - mean fits the map's
    // samples.
    inColumnBands(width, bands, [&](int32_t, int32_t x0, int32_t x1) {
        L1NormFilter16V(mean, x1 - x0, height, weights, decay, x0, pitch);
        for (int32_t y = 0; y < height; ++y) {
            int16_t* m = row(map, y);
            const int16_t* a = row(mean, y);
            int16_t* d = row(detail, y);
            for (int32_t x = x0; x < x1; ++x) {
                const int32_t difference = m[x] - a[x];
                if (spent) m[x] = static_cast<int16_t>(difference);
                d[x] = static_cast<int16_t>(std::abs(difference));
            }
        }
    });
    inRowBands(height, bands, [&](int32_t y0, int32_t y1) {
        L1NormFilter16H(detail, width, y1 - y0, weights, decay, y0, pitch);
    });
    std::vector<int64_t> totals(bands, 0);
    inColumnBands(width, bands, [&](int32_t band, int32_t x0, int32_t x1) {
        L1NormFilter16V(detail, x1 - x0, height, weights, decay, x0, pitch);
        for (int32_t y = 0; y < height; ++y) {
            const int16_t* m = row(map, y);
            const int16_t* a = row(mean, y);
            int16_t* d = row(detail, y);
            for (int32_t x = x0; x < x1; ++x) {
                const int64_t deviation = std::max<int64_t>(d[x], 8);
                d[x] = static_cast<int16_t>(deviation * (spent ? m[x] : m[x] - a[x]) / 32640);
            }
        }
        int64_t* histogram = histograms + static_cast<ptrdiff_t>(band) * kDetailBins;
        countDetailColumns(detail + x0, x1 - x0, height, pitch, histogram, &totals[band]);
    });
    if (!spent) std::free(mean);
    int64_t lowBin, highBin;
    detailBins(histograms, totals, std::max(1, std::min(bands, width)), &lowBin, &highBin);
    DeallocBuffer(p->localContrastDetail);
    p->localContrastDetail = detail;
    p->localContrastLo = (lowBin - 1275) * 32;
    p->localContrastHi = (highBin - 1277) * 32;
    p->localContrastValid = 1;
    return true;
}

// Blend weight of the first tone curve for detail d.
inline float detailWeight(float d, float lower, float upper) {
    if (upper <= lower) return 1.0f;
    const float t = (d - lower) / (upper - lower);
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// detailWeight of every detail sample, and one minus it; a sample outside the bounds weighs
// as the nearest bound does.
class DetailWeights {
public:
    // Copied into loops by value, so stores through 8-bit planes cannot make it reload.
    struct Lookup {
        const float* pairs;
        int32_t from;
        int32_t to;
        // The pair (t, 1 - t) of sample d.
        const float* at(int16_t d) const {
            const int32_t i = d < from ? 0 : (d > to ? to - from : d - from);
            return pairs + 2 * static_cast<ptrdiff_t>(i);
        }
    };

    DetailWeights(float lower, float upper) {
        const auto bound = [](float v) {
            return v <= -32768.0f ? -32768 : (v >= 32767.0f ? 32767 : static_cast<int32_t>(v));
        };
        // The bounds are whole numbers, so the weights are constant beyond them.
        const int32_t from = bound(lower);
        const int32_t to = std::max(from, bound(upper));
        pairs_.resize(2 * static_cast<size_t>(to - from + 1));
        for (int32_t d = from; d <= to; ++d) {
            const float t = detailWeight(static_cast<float>(d), lower, upper);
            pairs_[2 * static_cast<size_t>(d - from)] = t;
            pairs_[2 * static_cast<size_t>(d - from) + 1] = 1.0f - t;
        }
        lookup_ = Lookup{pairs_.data(), from, to};
    }
    Lookup lookup() const { return lookup_; }

private:
    std::vector<float> pairs_;
    Lookup lookup_{};
};

// trunc(clamp(v, 0, 255)) of a level; NaN gives 0.
inline int32_t level255(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : static_cast<int32_t>(v);
}

// The two tone curves side by side: entry 2 i of the first, 2 i + 1 of the second.
struct CurvePairs {
    alignas(16) float v[512];
    CurvePairs(const float* first, const float* second) {
        for (int i = 0; i < 256; ++i) {
            v[2 * i] = first[i];
            v[2 * i + 1] = second[i];
        }
    }
};

// Level of the tone curves blended by the weights t at level idx.
inline int32_t tonedLevel(int32_t idx, const float* t, const float* curves) {
    return level255(static_cast<float>(idx) *
                    (t[0] * curves[2 * idx] + t[1] * curves[2 * idx + 1]));
}

// Tone curves blended by detail on one map row.
void toneRow(int16_t* m, const int16_t* d, int32_t width, const DetailWeights::Lookup weights,
             const float* curves) {
    int32_t x = 0;
#if defined(__SSE2__)
    // Eight values at a time: the table reads stay scalar, the arithmetic is the scalar rule's,
    // operation for operation in single precision.
    const __m128i from = _mm_set1_epi16(static_cast<int16_t>(weights.from));
    const __m128i to = _mm_set1_epi16(static_cast<int16_t>(weights.to));
    const __m128i zero = _mm_setzero_si128();
    const __m128 top = _mm_set1_ps(255.0f);
    const float* pairs = weights.pairs;
    // The pairs at the entries in lanes K..K+3 of `at` (unsigned) of a table of pairs, as the
    // vector of the first of each and the vector of the second.
    const auto split = [](const float* table, __m128i at, auto K, __m128& a, __m128& b) {
        constexpr int k = decltype(K)::value;
        const auto pair = [&](int lane) {
            const size_t i = static_cast<uint16_t>(lane);
            return _mm_castsi128_ps(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + 2 * i)));
        };
        const __m128 lo =
            _mm_unpacklo_ps(pair(_mm_extract_epi16(at, k)), pair(_mm_extract_epi16(at, k + 1)));
        const __m128 hi =
            _mm_unpacklo_ps(pair(_mm_extract_epi16(at, k + 2)), pair(_mm_extract_epi16(at, k + 3)));
        a = _mm_movelh_ps(lo, hi);
        b = _mm_movehl_ps(hi, lo);
    };
    // Levels of lanes K..K+3: idx holds the levels, w the weight indices.
    const auto four = [&](__m128i idx, __m128i w, auto K) {
        __m128 t0, t1, f, g;
        split(pairs, w, K, t0, t1);
        split(curves, idx, K, f, g);
        const __m128i lanes =
            decltype(K)::value == 0 ? _mm_unpacklo_epi16(idx, zero) : _mm_unpackhi_epi16(idx, zero);
        const __m128 v =
            _mm_mul_ps(_mm_cvtepi32_ps(lanes), _mm_add_ps(_mm_mul_ps(t0, f), _mm_mul_ps(t1, g)));
        // level255: 0 unless v > 0 (also for NaN), 255 from 255 up, else truncated.
        return _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(v, _mm_setzero_ps())),
                             _mm_cvttps_epi32(_mm_min_ps(v, top)));
    };
    for (; x + 8 <= width; x += 8) {
        const __m128i idx =
            _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x)), 7);
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        const __m128i w = _mm_sub_epi16(_mm_min_epi16(_mm_max_epi16(dv, from), to), from);
        const __m128i levels = _mm_packs_epi32(four(idx, w, std::integral_constant<int, 0>()),
                                               four(idx, w, std::integral_constant<int, 4>()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m + x), _mm_slli_epi16(levels, 7));
    }
#endif
    for (; x < width; ++x)
        m[x] = static_cast<int16_t>(tonedLevel(m[x] >> 7, weights.at(d[x]), curves) << 7);
}

// The tone curves blended by detail, the rescaling to the toned map (or the bias rule, when
// given) and, when asked, the skin tones of a strip, one row after the other while the row is in
// the cache.
void toneRescaleRows(const LumoraImageTransfer* image, int16_t* map, int32_t mapPitch,
                     const int16_t* detail, int32_t detailPitch,
                     const DetailWeights::Lookup weights, const float* curves,
                     const BiasRule8* bias, bool skin, float skinStrength) {
    for (int32_t y = 0; y < image->height; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * image->stride;
        int16_t* m = map + static_cast<ptrdiff_t>(y) * mapPitch;
        toneRow(m, detail + static_cast<ptrdiff_t>(y) * detailPitch, image->width, weights, curves);
        if (bias)
            bias->apply(image->red + row, image->green + row, image->blue + row, m, image->width, 1,
                        mapPitch, image->bytesPerPixel, image->stride);
        else
            RescaleToMap8(image->red + row, image->green + row, image->blue + row, m, image->width,
                          1, mapPitch, image->bytesPerPixel, image->stride);
        if (skin)
            sdf_modi_skin_ia8(image->red + row, image->green + row, image->blue + row, 1,
                              image->width, image->bytesPerPixel, image->stride, skinStrength);
    }
}

// Resamples the cached detail plane to a tile (pitch = destination pitch).
void resampleDetail(const LMIMAGEPARAM* p, int16_t* destination, int32_t width, int32_t height,
                    int32_t pitch, float imageScale, int32_t xOffset, int32_t yOffset) {
    ScaleContrast16({p->localContrastDetail, p->analysedWidth, p->analysedHeight, p->alignedWidth},
                    {destination, width, height, pitch, imageScale, xOffset, yOffset});
}

// The local-contrast detail of a band of rows, resampled on demand from the cache over the
// tiles (one or two, stacked) that hold the band, a few rows at a time.
struct DetailRows {
    const LMIMAGEPARAM* p;
    float imageScale;
    int32_t x, width;             // the tiles' columns
    int32_t top;                  // the band's first row
    int32_t tops[2], bottoms[2];  // tile rows [tops[t], bottoms[t])

    // The band as a tile of its own.
    static DetailRows tile(const LMIMAGEPARAM* p, float imageScale, int32_t x, int32_t y,
                           int32_t width, int32_t height) {
        return DetailRows{p, imageScale, x, width, y, {y, y + height}, {y + height, y + height}};
    }

    // Rows first .. first + count - 1 of the band at `destination` (pitch = destination pitch).
    void fill(int16_t* destination, int32_t pitch, int32_t first, int32_t count) const {
        const int32_t from0 = top + first;
        const int32_t to0 = from0 + count;
        for (int t = 0; t < 2; ++t) {
            const int32_t from = std::max(from0, tops[t]);
            const int32_t to = std::min(to0, bottoms[t]);
            if (from >= to) continue;
            ScaleContrast16Rows(
                {p->localContrastDetail, p->analysedWidth, p->analysedHeight, p->alignedWidth},
                {destination + static_cast<ptrdiff_t>(from - from0) * pitch, width,
                 bottoms[t] - tops[t], pitch, imageScale, x, tops[t]},
                from - tops[t], to - from);
        }
    }
};

int32_t clampedTintMode(int32_t mode) {
    return std::min(std::max(mode, 0), 3);
}
int32_t clampedColumn(int32_t column) {
    return std::min(std::max(column, 0), 200);
}

// ApplyImageUnifiedParam8; with `rows`, a tile without a given plane resamples its detail
// through them, one strip of rows at a time where it runs in strips.
int32_t unifiedParam8(LumoraImageTransfer* image, LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* imageParam,
                      const CorrectionSettings& s, const TileRun& run, const DetailRows* rows) {
    if (!image || !imageParam) return 0;
    const int32_t width = image->width;
    const int32_t height = image->height;
    if (width <= 0 || height <= 0) return 1;
    if (blob && (blob->depth != 0 || !blob->data || blob->width != width || blob->height != height))
        return 0;
    LMIMAGEPARAM* p = imageParam;
    const int32_t tintMode = clampedTintMode(s.eTintMode);
    const int32_t column = clampedColumn(s.iVibrancy);
    const int32_t xOffset = run.xOffset, yOffset = run.yOffset;
    const float imageScale = run.imageScale;
    const int32_t innerThreads = run.innerThreads;
    const LMVStepProgress progress = run.progress;
    void* const context = run.context;
    const int16_t* const givenDetail = run.detail;
    const int32_t givenPitch = run.detailPitch;

    // A tile with detail (given or from the cache), nothing to report and the rescaling or a bias
    // curve runs in strips of rows: every stage up to the skin tones on one strip, then the next,
    // with one strip's map.
    const bool resampled = !givenDetail && (rows || cacheUsable(p, imageScale));
    const bool inStrips = !blob && !progress && (givenDetail || resampled) && column != 0 &&
                          s.bContrast && s.eBiasMode != 4;
    const int32_t mapRows = inStrips ? std::min(height, kStripRows) : height;

    // Buffers.
    Allocator buffers;
    const int32_t mapPitch = (width + 3) & ~3;
    auto* first = allocArray<float>(buffers, 256);
    auto* second = allocArray<float>(buffers, 256);
    auto* map = allocArray<int16_t>(buffers, int64_t{mapPitch} * mapRows);
    auto* table = allocArray<int16_t>(buffers, 256);
    if (!first || !second || !map || !table) return 0;
    const auto finish = [&]() {
        if (s.bDCF)
            DCF_correction8(s.eDCFMode, s.fDCF, s.bLightDiffusion, s.fLightDiffusion, image->red,
                            image->green, image->blue, width, height, image->bytesPerPixel,
                            image->stride);
        else if (s.bLightDiffusion)
            LightDiffusion8(s.fLightDiffusion, image->red, image->green, image->blue, width, height,
                            image->bytesPerPixel, image->stride);
        return cancelled(progress, context, 6) ? 0 : 1;
    };

    // Levels inputs and tone curves.
    const LevelInputs levels =
        levelInputs(p, s.bAbnormalTintRemoval, tintMode, s.fTintScale, s.bVibrancy, column);
    const int32_t mode = s.bContrast ? s.curveMode : 2;
    if (!buildToneCurves(first, second, mode, s.iBlackEnhancement, s.iStrength, s.fContrast))
        return 0;
    if (s.bHighlightPreservation && s.iHighlightPreservation > 0)
        preserveHighlights(first, s.iHighlightPreservation);
    const CurvePairs curves(first, second);

    // The tile's detail: the plane given, else the cache resampled to the tile (through `rows`
    // when given) when it can be read (none without); false when memory runs out.
    const int16_t* detail = givenDetail;
    int32_t detailPitch = givenPitch;
    const DetailRows ownRows =
        rows ? *rows : DetailRows::tile(p, imageScale, xOffset, yOffset, width, height);
    const auto resampleOwnDetail = [&]() {
        if (detail || !resampled) return true;
        int16_t* own = allocArray<int16_t>(buffers, int64_t{mapPitch} * height);
        if (!own) return false;
        ownRows.fill(own, mapPitch, 0, height);
        detail = own;
        detailPitch = mapPitch;
        return true;
    };

    // First pass: cast removal, levels, maximum-channel map.
    const bool cast = s.bAbnormalTintRemoval && p->tintDetected[tintMode] != 0;
    const int32_t bands = blob ? std::min(std::max(innerThreads, 1), kMaxBands) : 1;
    Source src{image->red, image->green, image->blue, image->bytesPerPixel, image->stride};
    if (blob) src = Source{blob->data + 2, blob->data + 1, blob->data, 3, blob->stride};
    if (column != 0) {
        const int32_t gain = buildLevelsTable(table, levels, p->staticWhite, s.bDynamicRange);
        const auto firstPass = [&](const LumoraImageTransfer* view, const Source& from) {
            return cast ? castRemoval(view, from, map, mapPitch, p->tintMultipliers[tintMode],
                                      s.fTintScale, p->staticWhite, levels.black, gain, bands)
                        : levelTable(view, from, map, mapPitch, table, bands);
        };
        if (inStrips) {
            // Without a given plane, each strip resamples its own rows into one strip's plane.
            int16_t* stripDetail = nullptr;
            if (resampled) {
                stripDetail = allocArray<int16_t>(buffers, int64_t{mapPitch} * mapRows);
                if (!stripDetail) return 0;
                detailPitch = mapPitch;
            }
            const DetailWeights weights(static_cast<float>(p->localContrastLo),
                                        static_cast<float>(p->localContrastHi));
            // A bias rule that cannot be prepared leaves the pixels as the whole pass does.
            const bool biasCurve = s.eBiasMode >= 1 && s.eBiasMode <= 3;
            const BiasRule8 bias(biasCurve ? s.eBiasMode : BIAS_NONE, s.fBiasScale);
            for (int32_t y = 0; y < height; y += kStripRows) {
                LumoraImageTransfer strip = *image;
                strip.height = std::min(kStripRows, height - y);
                const ptrdiff_t offset = static_cast<ptrdiff_t>(y) * image->stride;
                strip.red += offset;
                strip.green += offset;
                strip.blue += offset;
                const Source from{strip.red, strip.green, strip.blue, strip.bytesPerPixel,
                                  strip.stride};
                if (!firstPass(&strip, from)) return 0;
                const int16_t* rowsDetail = stripDetail;
                if (stripDetail)
                    ownRows.fill(stripDetail, mapPitch, y, strip.height);
                else
                    rowsDetail = detail + static_cast<ptrdiff_t>(y) * detailPitch;
                toneRescaleRows(&strip, map, mapPitch, rowsDetail, detailPitch, weights.lookup(),
                                curves.v, biasCurve ? &bias : nullptr, s.bInfrared != 0,
                                s.fInfrared);
            }
            return finish();
        }
        if (!firstPass(image, src)) return 0;
    } else {
        bool ok = true;
        if (cast) {
            ok = castRemoval(image, src, map, mapPitch, p->tintMultipliers[tintMode], s.fTintScale,
                             0, 0, 1000, bands);
        } else if (blob) {
            // The planes start as a copy of the blob.
            for (int i = 0; i < 256; ++i) table[i] = static_cast<int16_t>(i);
            ok = levelTable(image, src, map, mapPitch, table, bands);
        }
        if (!ok) return 0;
        if (s.bVibrancy || s.bDynamicRange) {
            LumoraImageData view = dataView(image);
            s_appl_vibr_dynr_v7___adpt(&view, p, s.bDynamicRange != 0, s.bVibrancy != 0);
        }
        buildMap8(image, map, mapPitch);
    }
    if (cancelled(progress, context, 1)) return 0;

    // Tone curves on the map.
    if (s.bContrast) {
        if (!p->localContrastValid && blob && width == p->analysedWidth &&
            height == p->analysedHeight && mapPitch == p->alignedWidth) {
            // Without the tone and bias stages nothing reads the map after the cache.
            const bool spent = !s.bSharpen && s.eBiasMode == 4;
            if (!computeLocalContrastCache(p, map, spent, width, height, mapPitch, innerThreads,
                                           buffers))
                return 0;
        }
        if (s.bSharpen || s.eBiasMode != 4) {
            if (!resampleOwnDetail()) return 0;
            // The map holds levels x 128, so m / 128 is the level itself.
            if (detail) {
                const DetailWeights weights(static_cast<float>(p->localContrastLo),
                                            static_cast<float>(p->localContrastHi));
                const DetailWeights::Lookup w = weights.lookup();
                for (int32_t y = 0; y < height; ++y)
                    toneRow(map + static_cast<ptrdiff_t>(y) * mapPitch,
                            detail + static_cast<ptrdiff_t>(y) * detailPitch, width, w, curves.v);
            } else {
                // Without a cache the blend keeps the first curve.
                int16_t toned[256];
                for (int i = 0; i < 256; ++i)
                    toned[i] = static_cast<int16_t>(
                        level255(static_cast<float>(i) * (1.0f * first[i] + 0.0f * second[i]))
                        << 7);
                mapLevels(map, width, height, mapPitch, toned);
            }
        }
    } else {
        int16_t toned[256];
        for (int i = 0; i < 256; ++i) {
            float v = static_cast<float>(i) * first[i];
            v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
            toned[i] = static_cast<int16_t>(truncClamp(v * 128.0f, 0, 32640, 0));
        }
        mapLevels(map, width, height, mapPitch, toned);
    }
    if (cancelled(progress, context, 2) || cancelled(progress, context, 3)) return 0;

    // Exposure bias; modes outside the bias curves rescale to the map like BIAS_NONE.
    if (s.eBiasMode != 4) {
        if (s.eBiasMode >= 1 && s.eBiasMode <= 3)
            Bias8S(image->red, image->green, image->blue, map, width, height, mapPitch,
                   image->bytesPerPixel, image->stride, s.eBiasMode, s.fBiasScale);
        else
            RescaleToMap8(image->red, image->green, image->blue, map, width, height, mapPitch,
                          image->bytesPerPixel, image->stride);
    }
    if (cancelled(progress, context, 4)) return 0;

    if (s.bInfrared)
        sdf_modi_skin_ia8(image->red, image->green, image->blue, height, width,
                          image->bytesPerPixel, image->stride, s.fInfrared);
    if (cancelled(progress, context, 5)) return 0;

    return finish();
}

}  // namespace

int32_t ApplyImageUnifiedParam8(LumoraImageTransfer* image, LUMORAIMAGEBLOB* blob,
                                LMIMAGEPARAM* imageParam, const CorrectionSettings& settings,
                                const TileRun& run) {
    return unifiedParam8(image, blob, imageParam, settings, run, nullptr);
}

int32_t AnalysisTrialCorrection8(const LumoraImageTransfer* pixels, LMIMAGEPARAM* p,
                                 int32_t innerThreads, LMVStepProgress progress, void* context) {
    if (!pixels || !p || pixels->depth != 0 || !pixels->red || !pixels->green || !pixels->blue)
        return 0;
    const int32_t width = pixels->width, height = pixels->height;
    if (width <= 0 || height <= 0) return 1;
    // The trial's settings: cast removal of the default method, levels of column 2 with the
    // dynamic range, contrast by curve mode 6, no bias and no later stage.
    const int32_t tintMode = clampedTintMode(TINTCORRECT_DEFAULT);
    const LevelInputs levels = levelInputs(p, 1, tintMode, 1.0f, 1, 2);
    const bool cast = p->tintDetected[tintMode] != 0;
    const int32_t bands = std::min(std::max(innerThreads, 1), kMaxBands);

    Allocator buffers;
    const int32_t mapPitch = (width + 3) & ~3;
    auto* map = allocArray<int16_t>(buffers, int64_t{mapPitch} * height);
    auto* table = allocArray<int16_t>(buffers, 256);
    if (!map || !table) return 0;
    const int32_t gain = buildLevelsTable(table, levels, p->staticWhite, 1);
    // The trial's pixels are not kept: without planes the first pass stores only the map.
    const LumoraImageTransfer planeless{0, width, height, 0, 1, nullptr, nullptr, nullptr};
    const Source src{pixels->red, pixels->green, pixels->blue, pixels->bytesPerPixel,
                     pixels->stride};
    const bool mapped =
        cast ? castRemoval(&planeless, src, map, mapPitch, p->tintMultipliers[tintMode], 1.0f,
                           p->staticWhite, levels.black, gain, bands)
             : levelTable(&planeless, src, map, mapPitch, table, bands);
    if (!mapped || cancelled(progress, context, 1)) return 0;
    if (!p->localContrastValid && width == p->analysedWidth && height == p->analysedHeight &&
        mapPitch == p->alignedWidth &&
        !computeLocalContrastCache(p, map, true, width, height, mapPitch, innerThreads, buffers))
        return 0;
    for (int step = 2; step <= kSteps; ++step)
        if (cancelled(progress, context, step)) return 0;
    return 1;
}

namespace {

// Tiles from this many pixels read the 16-bit first pass from per-channel tables; building
// them costs about as much as 30000 pixels done directly.
constexpr int64_t kFirstPassTableMin = 65536;

// Channel c's level after the cast factor, before the overflow rule.
inline int64_t castLevel16(int32_t s, const FirstPass16& f, int c) {
    return (s - f.sw) * f.factor[c] / 1000;
}

// Result of a cast-removed level that needs no overflow rule.
inline uint16_t castResult16(int64_t v, const FirstPass16& f) {
    const int64_t limited = std::min<int64_t>(v, 65280);
    return static_cast<uint16_t>(f.levels ? levelsResult((limited - f.low) * f.gain, 65280)
                                          : clampInt(limited, 0, 65280));
}

// Result of the levels alone.
inline uint16_t levelsResult16(int32_t s, const FirstPass16& f) {
    const int64_t limited = std::min<int64_t>(s, 65280);
    return static_cast<uint16_t>(levelsResult((limited - f.low - f.sw) * f.gain, 65280));
}

void castPixel16(uint16_t* r, uint16_t* g, uint16_t* b, const FirstPass16& f) {
    uint16_t* s[3] = {r, g, b};
    int64_t v[3];
    for (int c = 0; c < 3; ++c) v[c] = castLevel16(*s[c], f, c);
    const int64_t mx = std::max(v[0], std::max(v[1], v[2]));
    if (mx >= 65536) {
        const int64_t mn = std::min(v[0], std::min(v[1], v[2]));
        const float mid = (static_cast<float>(mx) + static_cast<float>(mn)) * 0.5f;
        const int32_t span = truncInt(static_cast<float>(mx) - mid);
        const float scale =
            span >= 1 ? static_cast<float>(65535 - truncInt(mid)) / static_cast<float>(span) : 0.0f;
        for (int64_t& c : v) c = truncInt(mid + (static_cast<float>(c) - mid) * scale);
    }
    for (int c = 0; c < 3; ++c) *s[c] = castResult16(v[c], f);
}

template <typename F>
void forEachPixel16(uint16_t* red, uint16_t* green, uint16_t* blue, int32_t width, int32_t height,
                    int32_t step, int32_t stride, F&& f) {
    withPixelStep(step, [&](auto fixed) {
        for (int32_t y = 0; y < height; ++y) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride;
            for (int32_t x = 0; x < width; ++x) {
                const ptrdiff_t o = row + static_cast<ptrdiff_t>(x) * fixed;
                f(red + o, green + o, blue + o);
            }
        }
    });
}

// Per-channel results of every level. No result is above 65280, so kOverflow marks a level
// that overflows: a pixel with one takes the whole-pixel rule instead.
constexpr uint16_t kOverflow = 0xFFFF;
struct FirstPassTables16 {
    uint16_t* level[3] = {nullptr, nullptr, nullptr};
};

bool buildFirstPassTables16(Allocator& buffers, const FirstPass16& f, FirstPassTables16& t) {
    if (!f.cast) {
        uint16_t* level = allocArray<uint16_t>(buffers, 65536);
        if (!level) return false;
        for (int32_t s = 0; s < 65536; ++s) level[s] = levelsResult16(s, f);
        t.level[0] = t.level[1] = t.level[2] = level;
        return true;
    }
    for (int c = 0; c < 3; ++c) {
        uint16_t* level = allocArray<uint16_t>(buffers, 65536);
        if (!level) return false;
        for (int32_t s = 0; s < 65536; ++s) {
            const int64_t v = castLevel16(s, f, c);
            level[s] = v >= 65536 ? kOverflow : castResult16(v, f);
        }
        t.level[c] = level;
    }
    return true;
}

}  // namespace

void ToneBlendRow16(float* m, const int16_t* d, int32_t width, const float* pairs, int32_t from,
                    int32_t to, const float* first, const float* second, bool vector) {
    int32_t x = 0;
#if defined(__SSE2__)
    if (vector) {
        const __m128i low = _mm_set1_epi16(static_cast<int16_t>(from));
        const __m128i high = _mm_set1_epi16(static_cast<int16_t>(to));
        const __m128 zero = _mm_setzero_ps();
        const __m128 top = _mm_set1_ps(65280.0f);
        for (; width - x >= 4; x += 4) {
            const __m128 M = _mm_loadu_ps(m + x);
            const __m128i level = _mm_cvttps_epi32(M);
            alignas(16) int32_t idx[4];
            alignas(16) uint16_t pair[8];
            alignas(16) float t0[4], t1[4], f[4], s[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_srli_epi32(level, 8));
            // The pair index d - from of the sample clamped into from..to (at most 65535).
            const __m128i dv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + x));
            _mm_store_si128(reinterpret_cast<__m128i*>(pair),
                            _mm_sub_epi16(_mm_min_epi16(_mm_max_epi16(dv, low), high), low));
            for (int k = 0; k < 4; ++k) {
                const float* t = pairs + 2 * static_cast<ptrdiff_t>(pair[k]);
                t0[k] = t[0];
                t1[k] = t[1];
                f[k] = first[idx[k]];
                s[k] = second[idx[k]];
            }
            const __m128 g = _mm_add_ps(_mm_mul_ps(_mm_load_ps(t0), _mm_load_ps(f)),
                                        _mm_mul_ps(_mm_load_ps(t1), _mm_load_ps(s)));
            _mm_storeu_ps(m + x, _mm_min_ps(_mm_max_ps(_mm_mul_ps(M, g), zero), top));
        }
    }
#else
    (void)vector;
#endif
    for (; x < width; ++x) {
        const int32_t i = d[x] < from ? 0 : (d[x] > to ? to - from : d[x] - from);
        const float* t = pairs + 2 * static_cast<ptrdiff_t>(i);
        const int32_t idx = static_cast<int32_t>(m[x]) >> 8;
        const float v = m[x] * (t[0] * first[idx] + t[1] * second[idx]);
        m[x] = v > 0.0f ? (v < 65280.0f ? v : 65280.0f) : 0.0f;
    }
}

void FirstPass16Rows(uint16_t* red, uint16_t* green, uint16_t* blue, int32_t width, int32_t height,
                     int32_t step, int32_t stride, const FirstPass16& pass, bool tabled) {
    if (!pass.cast && !pass.levels) return;
    Allocator buffers;
    FirstPassTables16 t;
    if (tabled && buildFirstPassTables16(buffers, pass, t)) {
        const FirstPassTables16 k = t;
        forEachPixel16(red, green, blue, width, height, step, stride,
                       [&](uint16_t* r, uint16_t* g, uint16_t* b) {
                           const uint16_t lr = k.level[0][*r], lg = k.level[1][*g],
                                          lb = k.level[2][*b];
                           if (std::max(lr, std::max(lg, lb)) != kOverflow) {
                               *r = lr;
                               *g = lg;
                               *b = lb;
                           } else {
                               castPixel16(r, g, b, pass);
                           }
                       });
        return;
    }
    if (pass.cast)
        forEachPixel16(red, green, blue, width, height, step, stride,
                       [&](uint16_t* r, uint16_t* g, uint16_t* b) { castPixel16(r, g, b, pass); });
    else
        forEachPixel16(red, green, blue, width, height, step, stride,
                       [&](uint16_t* r, uint16_t* g, uint16_t* b) {
                           *r = levelsResult16(*r, pass);
                           *g = levelsResult16(*g, pass);
                           *b = levelsResult16(*b, pass);
                       });
}

int32_t ApplyImageUnifiedParam16(LumoraImageTransfer* image, LUMORAIMAGEBLOB* blob,
                                 LMIMAGEPARAM* imageParam, const CorrectionSettings& s,
                                 const TileRun& run) {
    (void)blob;
    if (!image || !imageParam) return 0;
    const int32_t width = image->width;
    const int32_t height = image->height;
    if (width <= 0 || height <= 0) return 1;
    const LMIMAGEPARAM* p = imageParam;
    const int32_t tintMode = clampedTintMode(s.eTintMode);
    const int32_t column = clampedColumn(s.iVibrancy);
    const int32_t xOffset = run.xOffset, yOffset = run.yOffset;
    const float imageScale = run.imageScale;
    const LMVStepProgress progress = run.progress;
    void* const context = run.context;
    const int16_t* const givenDetail = run.detail;
    const int32_t givenPitch = run.detailPitch;
    auto* red = reinterpret_cast<uint16_t*>(image->red);
    auto* green = reinterpret_cast<uint16_t*>(image->green);
    auto* blue = reinterpret_cast<uint16_t*>(image->blue);
    const int32_t step = image->bytesPerPixel / 2;
    const int32_t stride = image->stride / 2;

    Allocator buffers;
    auto* first = allocArray<float>(buffers, 256);
    auto* second = allocArray<float>(buffers, 256);
    auto* map = allocArray<float>(buffers, int64_t{width} * height);
    if (!first || !second || !map) return 0;

    const LevelInputs levels =
        levelInputs(p, s.bAbnormalTintRemoval, tintMode, s.fTintScale, s.bVibrancy, column);
    if (!buildToneCurves(first, second, s.curveMode, 12, s.iStrength, s.fContrast)) return 0;

    // First pass, per pixel.
    const bool cast = s.bAbnormalTintRemoval && p->tintDetected[tintMode] != 0;
    const int64_t sw = int64_t{p->staticWhite} * 256;
    const int64_t low = int64_t{levels.black} * 256;
    int64_t gain = 1000;
    if (s.bDynamicRange && column != 0 && levels.white > levels.black)
        gain =
            truncClamp(65280.0f / static_cast<float>((levels.white - levels.black) * 256) * 1000.0f,
                       0, INT32_MAX, 1000);
    FirstPass16 pass{cast, column != 0, sw, low, gain, {1000, 1000, 1000}};
    if (cast) TintFactors1000(p->tintMultipliers[tintMode], s.fTintScale, pass.factor);
    FirstPass16Rows(red, green, blue, width, height, step, stride, pass,
                    int64_t{width} * height >= kFirstPassTableMin);
    if (column == 0 && (s.bVibrancy || s.bDynamicRange)) {
        LumoraImageData view = dataView(image);
        s_appl_vibr_dynr_v7___adpt(&view, p, s.bDynamicRange != 0, s.bVibrancy != 0);
    }
    if (cancelled(progress, context, 1)) return 0;

    // The map of the pixels' largest levels, with the tone curves applied as it is built (the
    // map is the stage's own, so building it after the step's report changes nothing seen).
    const bool blend = s.bContrast && (s.bSharpen || s.eBiasMode != 4);
    const bool tone = !s.bContrast || blend;
    const int16_t* detail = blend ? givenDetail : nullptr;
    int32_t detailPitch = givenPitch;
    if (blend && !detail && cacheUsable(p, imageScale)) {
        int16_t* own = allocArray<int16_t>(buffers, int64_t{width} * height);
        if (!own) return 0;
        resampleDetail(p, own, width, height, width, imageScale, xOffset, yOffset);
        detail = own;
        detailPitch = width;
    }
    const DetailWeights weights(tone ? static_cast<float>(p->localContrastLo) : 0.0f,
                                tone ? static_cast<float>(p->localContrastHi) : 0.0f);
    const DetailWeights::Lookup w = weights.lookup();
    const float keep[2] = {1.0f, 0.0f};
    // Without a progress report nothing sees the planes between the stages, so the plain
    // rescaling and the skin stage run on each row as soon as its map row is done.
    const bool rescale = s.eBiasMode != 4 && !(s.eBiasMode >= 1 && s.eBiasMode <= 3);
    const bool rowStages = !progress && rescale;
    withPixelStep(step, [&](auto fixed) {
        for (int32_t y = 0; y < height; ++y) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride;
            float* m = map + static_cast<ptrdiff_t>(y) * width;
            const auto finishRow = [&] {
                if (!rowStages) return;
                RescaleToMap16(red + row, green + row, blue + row, m, width, 1, step, stride);
                if (s.bInfrared)
                    sdf_modi_skin_ia16(red + row, green + row, blue + row, 1, width, step, stride,
                                       s.fInfrared);
            };
            const int16_t* d = detail ? detail + static_cast<ptrdiff_t>(y) * detailPitch : nullptr;
            const auto largest = [&](int32_t x) {
                const ptrdiff_t o = row + static_cast<ptrdiff_t>(x) * fixed;
                return std::max(red[o], std::max(green[o], blue[o]));
            };
            // A whole level below 65536, so the curves' index is M >> 8.
            const auto toned = [](int32_t M, float g) {
                const float v = static_cast<float>(M) * g;
                return v > 0.0f ? (v < 65280.0f ? v : 65280.0f) : 0.0f;
            };
            if (!tone) {
                for (int32_t x = 0; x < width; ++x) m[x] = largest(x);
            } else if (!blend) {
                for (int32_t x = 0; x < width; ++x) {
                    const int32_t M = largest(x);
                    m[x] = toned(M, first[M >> 8]);
                }
            } else if (d) {
                for (int32_t x = 0; x < width; ++x) m[x] = largest(x);
                ToneBlendRow16(m, d, width, w.pairs, w.from, w.to, first, second, true);
            } else {
                for (int32_t x = 0; x < width; ++x) {
                    const int32_t M = largest(x);
                    m[x] = toned(M, keep[0] * first[M >> 8] + keep[1] * second[M >> 8]);
                }
            }
            finishRow();
        }
    });
    if (cancelled(progress, context, 2) || cancelled(progress, context, 3)) return 0;

    if (!rowStages) {
        if (rescale)
            RescaleToMap16(red, green, blue, map, width, height, step, stride);
        else if (s.eBiasMode != 4)
            Bias16S(red, green, blue, map, width, height, step, stride, s.eBiasMode, s.fBiasScale);
    }
    if (cancelled(progress, context, 4)) return 0;

    if (s.bInfrared && !rowStages)
        sdf_modi_skin_ia16(red, green, blue, height, width, step, stride, s.fInfrared);
    if (cancelled(progress, context, 5)) return 0;

    if (s.bDCF)
        DCF_correction16(s.eDCFMode, s.fDCF, s.bLightDiffusion, s.fLightDiffusion, red, green, blue,
                         width, height, step, stride);
    else if (s.bLightDiffusion)
        LightDiffusion16(s.fLightDiffusion, red, green, blue, width, height, step, stride);
    if (cancelled(progress, context, 6)) return 0;
    return 1;
}

void* thread_start(void* argument) {
    auto* job = static_cast<TileJob*>(argument);
    // The band's rows of the local-contrast detail, resampled over the tiles that hold them.
    const DetailRows rows{job->imageParam,
                          job->imageScale,
                          job->tileX,
                          job->tileWidth,
                          job->yOffset,
                          {0, job->splitRow},
                          {job->splitRow, job->imageHeight}};
    TileRun run;
    run.xOffset = job->xOffset;
    run.yOffset = job->yOffset;
    run.imageScale = job->imageScale;
    int32_t done = 1;
    if (job->view.depth == 1) {
        // The 16-bit stages take the band's whole plane.
        Allocator buffers;
        int16_t* detail = nullptr;
        if (job->resampleDetail) {
            detail = allocArray<int16_t>(buffers, int64_t{job->tileWidth} * job->view.height);
            if (!detail) {
                job->status = -1;
                return nullptr;
            }
            rows.fill(detail, job->tileWidth, 0, job->view.height);
        }
        run.detail = detail;
        run.detailPitch = job->tileWidth;
        done = ApplyImageUnifiedParam16(&job->view, nullptr, job->imageParam, job->settings, run);
    } else if (job->view.depth == 0) {
        done = unifiedParam8(&job->view, nullptr, job->imageParam, job->settings, run,
                             job->resampleDetail ? &rows : nullptr);
    }
    job->status = done ? 0 : -1;
    return nullptr;
}

int32_t ApplyImageParamMT(LumoraImageTransfer* image, LMIMAGEPARAM* imageParam, float imageScale,
                          const CorrectionSettings& settings, int32_t threadCount) {
    if (!image || !imageParam) return -1;
    if (image->depth != 0 && image->depth != 1) return 0;
    const int32_t w = image->width;
    const int32_t h = image->height;
    const int32_t threads = std::min(std::max(threadCount, 1), kMaxThreads);
    const int32_t columns = threads < 2 ? 1 : 2;
    const int32_t splitX = columns == 1 ? w : w / 2;
    const int32_t splitRow = columns == 1 ? h : h / 2;
    const int32_t rowBands = std::max(1, std::min((threads + columns - 1) / columns, h));
    const int32_t bands = columns * rowBands;
    auto* jobs = static_cast<TileJob*>(std::calloc(bands, sizeof(TileJob)));
    if (!jobs) return -1;
    // The bands resample the detail when the tone curves blend by local contrast.
    const bool resampleDetail = settings.bContrast &&
                                (settings.bSharpen || settings.eBiasMode != 4) &&
                                cacheUsable(imageParam, imageScale);
    CorrectionSettings tileSettings = settings;
    tileSettings.curveMode = settings.eContrastMode != 0 ? 18 : 2;
    for (int32_t k = 0; k < bands; ++k) {
        TileJob& j = jobs[k];
        const int32_t col = k % columns;
        const int32_t band = k / columns;
        const int32_t x = col == 0 ? 0 : splitX;
        const int32_t y = static_cast<int32_t>(int64_t{band} * h / rowBands);
        const int32_t yEnd = static_cast<int32_t>(int64_t{band + 1} * h / rowBands);
        j.tileNumber = k + 1;
        j.view = *image;
        j.view.width = col == 0 ? splitX : w - splitX;
        j.view.height = yEnd - y;
        const ptrdiff_t offset = static_cast<ptrdiff_t>(x) * image->bytesPerPixel +
                                 static_cast<ptrdiff_t>(y) * image->stride;
        j.view.red = image->red + offset;
        j.view.green = image->green + offset;
        j.view.blue = image->blue + offset;
        j.tileX = x;
        j.tileWidth = j.view.width;
        j.splitRow = splitRow;
        j.imageHeight = h;
        j.resampleDetail = resampleDetail;
        j.imageParam = imageParam;
        j.xOffset = x;
        j.yOffset = y;
        j.tileColumns = columns;
        j.imageScale = imageScale;
        j.settings = tileSettings;
        j.status = 999;
    }

    // The bands go to the library's kept threads; the calling thread takes its share.
    runJobs(bands, bands, [&](int32_t k) { thread_start(&jobs[k]); });
    int32_t result = 0;
    for (int32_t k = 0; k < bands && result == 0; ++k) result = jobs[k].status;
    std::free(jobs);
    return result;
}
