// Image statistics of the analysis: histogram pass with colour classes, static-white shift,
// percentile and automatic-strength tables per tint variant.
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dualcurves.h"
#include "imageparam.h"
#include "localcontrast.h"
#include "numeric.h"
#include "workers.h"

namespace {

// Calls f(red, green, blue) with references to the samples of every pixel of a band.
template <typename Sample, typename F>
void forEachPixel(Sample* r, Sample* g, Sample* b, int32_t rows, int32_t width, int32_t stride,
                  int32_t pixelStep, F&& f) {
    for (int32_t y = 0; y < rows; ++y) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const ptrdiff_t o = row + static_cast<ptrdiff_t>(x) * pixelStep;
            f(r[o], g[o], b[o]);
        }
    }
}

// Counts of one band of 8-bit levels, one table per channel and one for the largest level,
// summed into the caller's tables by add(): runs of equal levels then do not wait on one
// another's increments.
struct LevelCounts8 {
    uint32_t red[256] = {}, green[256] = {}, blue[256] = {}, max[256] = {};
    void count(int32_t R, int32_t G, int32_t B, int32_t M) {
        ++red[R];
        ++green[G];
        ++blue[B];
        ++max[M];
    }
    void add(uint32_t* all, uint32_t* mx) const {
        for (int k = 0; k < 256; ++k) {
            all[k] += red[k] + green[k] + blue[k];
            mx[k] += max[k];
        }
    }
};

// The rows of a band: `stride` and `pixelStep` in samples.
struct BandShape {
    int32_t rows, width, stride, pixelStep;
};

// All-channel and maximum-channel counts of a band.
template <typename Sample>
void countLevelsOf(const Sample* r, const Sample* g, const Sample* b, const BandShape& band,
                   uint32_t* all, uint32_t* max) {
    const int32_t rows = band.rows, width = band.width, stride = band.stride,
                  pixelStep = band.pixelStep;
    if constexpr (sizeof(Sample) == 1) {
        LevelCounts8 counts;
        forEachPixel(r, g, b, rows, width, stride, pixelStep, [&](Sample R, Sample G, Sample B) {
            counts.count(R, G, B, std::max(R, std::max(G, B)));
        });
        counts.add(all, max);
    } else {
        forEachPixel(r, g, b, rows, width, stride, pixelStep, [&](Sample R, Sample G, Sample B) {
            ++all[R];
            ++all[G];
            ++all[B];
            ++max[std::max(R, std::max(G, B))];
        });
    }
}

// The counts of a band task (its planes are of Sample) into its tables.
template <typename Sample, typename Task>
void countLevels(const Task& t) {
    countLevelsOf(static_cast<const Sample*>(t.red), static_cast<const Sample*>(t.green),
                  static_cast<const Sample*>(t.blue), {t.rows, t.width, t.stride, t.pixelStep},
                  t.allChannel, t.maxChannel);
}

}  // namespace

// ---- histogram pass

namespace {

// Level counts, colour classes and the saturation sum of an 8-bit band.
void colourBand(CalcHistogram8Task* t) {
    // Brightness class 1..5 of every largest level.
    static const auto kBrightness = [] {
        std::array<int32_t, 256> v{};
        for (int32_t mx = 0; mx < 256; ++mx)
            v[mx] = 1 + static_cast<int32_t>(std::round(mx / 255.0 * 4.0));
        return v;
    }();
    // Counted in locals (the task's tables could alias the sum), added to the task's at the end.
    LevelCounts8 levels;
    uint32_t classes[45] = {};
    float saturation = 0.0f;
    forEachPixel(t->red, t->green, t->blue, t->rows, t->width, t->stride, t->pixelStep,
                 [&](int32_t R, int32_t G, int32_t B) {
                     const int32_t mx = std::max(R, std::max(G, B));
                     levels.count(R, G, B, mx);
                     // The low value follows the rule the clip-art model was trained with.
                     const int32_t mn = (B > R && B > G) ? std::min(R, G) : B;
                     const int32_t d = mx - mn;
                     const int32_t s = mx == 0 ? 0 : d * 255 / mx;
                     saturation += static_cast<float>(s);
                     int32_t satClass = 1;
                     if (mx == 0 || 3 * d < mx)
                         satClass = 0;
                     else if (3 * d > 2 * mx)
                         satClass = 2;
                     int32_t hue = 0;
                     if (s != 0) {
                         int32_t m;
                         if (mx == R)
                             m = 129 * (G - B);
                         else if (mx == G)
                             m = 129 * (B - R) + 255;
                         else
                             m = 129 * (R - G) + 513;
                         hue = m >= d ? 1 : 0;
                     }
                     ++classes[9 * kBrightness[mx] + 3 * satClass + hue - 8];
                 });
    levels.add(t->allChannel, t->maxChannel);
    for (int k = 0; k < 45; ++k) t->colourClasses[k] += classes[k];
    *t->saturationSum = saturation;
}

// The histogram pass of one band: level counts, and for 8-bit bands that ask for them the
// colour statistics.
template <typename Task>
void* histogramBand(void* argument) {
    auto* t = static_cast<Task*>(argument);
    if constexpr (std::is_same<Task, CalcHistogram8Task>::value) {
        *t->saturationSum = 0.0f;
        if (t->colourStatistics) {
            colourBand(t);
            t->status = 0;
            return nullptr;
        }
    }
    using Sample = typename std::conditional<std::is_same<Task, CalcHistogram8Task>::value, uint8_t,
                                             uint16_t>::type;
    countLevels<Sample>(*t);
    t->status = 0;
    return nullptr;
}

}  // namespace

void* CalcHistogram8(void* task) {
    return histogramBand<CalcHistogram8Task>(task);
}

void* CalcHistogram16(void* task) {
    return histogramBand<CalcHistogram16Task>(task);
}

// ---- static white

namespace {

template <typename Sample, int Sign>
void* shiftBand(void* argument) {
    auto* t = static_cast<StaticWhiteTask*>(argument);
    const auto level = static_cast<Sample>(t->level);
    auto shift = [level](Sample& c) { c = static_cast<Sample>(Sign > 0 ? c + level : c - level); };
    auto* blue = static_cast<Sample*>(t->blue);
    if (t->pixelStep == 3 && t->green == blue + 1 && t->red == blue + 2) {
        // Packed pixels: every sample of a row's pixels is shifted alike, in one run.
        const int32_t samples = 3 * t->width;
        for (int32_t y = 0; y < t->rows; ++y) {
            Sample* row = blue + static_cast<ptrdiff_t>(y) * t->stride;
            int32_t i = 0;
#if defined(__SSE2__)
            // Sixteen bytes at a time, wrapping like the cast of the scalar rule.
            if constexpr (sizeof(Sample) == 1) {
                const __m128i v = _mm_set1_epi8(static_cast<char>(level));
                for (; i + 16 <= samples; i += 16) {
                    auto* at = reinterpret_cast<__m128i*>(row + i);
                    const __m128i x = _mm_loadu_si128(at);
                    _mm_storeu_si128(at, Sign > 0 ? _mm_add_epi8(x, v) : _mm_sub_epi8(x, v));
                }
            } else {
                const __m128i v = _mm_set1_epi16(static_cast<int16_t>(level));
                for (; i + 8 <= samples; i += 8) {
                    auto* at = reinterpret_cast<__m128i*>(row + i);
                    const __m128i x = _mm_loadu_si128(at);
                    _mm_storeu_si128(at, Sign > 0 ? _mm_add_epi16(x, v) : _mm_sub_epi16(x, v));
                }
            }
#endif
            for (; i < samples; ++i) shift(row[i]);
        }
        t->status = 0;
        return nullptr;
    }
    forEachPixel(static_cast<Sample*>(t->red), static_cast<Sample*>(t->green),
                 static_cast<Sample*>(t->blue), t->rows, t->width, t->stride, t->pixelStep,
                 [&](Sample& r, Sample& g, Sample& b) {
                     shift(r);
                     shift(g);
                     shift(b);
                 });
    t->status = 0;
    return nullptr;
}

}  // namespace

void* CalcSubtractStaticWhite8(void* task) {
    return shiftBand<uint8_t, -1>(task);
}
void* CalcAddStaticWhite8(void* task) {
    return shiftBand<uint8_t, 1>(task);
}
void* CalcSubtractStaticWhite16(void* task) {
    return shiftBand<uint16_t, -1>(task);
}
void* CalcAddStaticWhite16(void* task) {
    return shiftBand<uint16_t, 1>(task);
}

// ---- deep statistics

namespace {

template <typename Sample>
void* deepFalse(void* argument) {
    auto* t = static_cast<DeepHistogramFalseTask*>(argument);
    countLevels<Sample>(*t);
    return nullptr;
}

// The overflow rule of a pixel corrected by cast multipliers: channels at `limit` or more are
// rescaled around their mid level toward `Aim`; then any channel above `Cap` becomes `Cap`.
template <int32_t Aim, int32_t Cap>
void limitPixel(int32_t limit, int64_t c[3]) {
    const int64_t mx = std::max(c[0], std::max(c[1], c[2]));
    if (mx >= limit) {
        const int64_t mn = std::min(c[0], std::min(c[1], c[2]));
        const float mid = static_cast<float>(mx + mn) * 0.5f;
        const int64_t h = static_cast<int64_t>(static_cast<float>(mx) - mid);
        const float gain =
            h > 0 ? static_cast<float>(Aim - static_cast<int64_t>(mid)) / static_cast<float>(h)
                  : 0.0f;
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<int64_t>(mid + (static_cast<float>(c[i]) - mid) * gain);
    }
    for (int i = 0; i < 3; ++i) c[i] = c[i] > Cap ? Cap : (c[i] < 0 ? 0 : c[i]);
}

// One pixel corrected with cast multipliers x1000, then limited (limitPixel).
template <int32_t Aim, int32_t Cap>
void correctPixel(int64_t R, int64_t G, int64_t B, int32_t mr, int32_t mg, int32_t mb,
                  int32_t limit, int64_t c[3]) {
    c[0] = R * mr / 1000;
    c[1] = G * mg / 1000;
    c[2] = B * mb / 1000;
    limitPixel<Aim, Cap>(limit, c);
}

// Corrected counts of one method over an 8-bit band: the cast products of every level come
// from tables.
template <int32_t Aim, int32_t Cap>
void deepMethod8(const DeepHistogramTrueTask& t, int32_t mr, int32_t mg, int32_t mb,
                 LevelCounts8& counts) {
    int32_t products[3][256];
    const int32_t m[3] = {mr, mg, mb};
    for (int c = 0; c < 3; ++c)
        for (int32_t k = 0; k < 256; ++k)
            products[c][k] = static_cast<int32_t>(int64_t{k} * m[c] / 1000);
    const int32_t limit = t.limit;
    forEachPixel(static_cast<const uint8_t*>(t.red), static_cast<const uint8_t*>(t.green),
                 static_cast<const uint8_t*>(t.blue), t.rows, t.width, t.stride, t.pixelStep,
                 [&](uint8_t R, uint8_t G, uint8_t B) {
                     int32_t c[3] = {products[0][R], products[1][G], products[2][B]};
                     if (std::max(c[0], std::max(c[1], c[2])) >= limit) {
                         int64_t wide[3] = {c[0], c[1], c[2]};
                         limitPixel<Aim, Cap>(limit, wide);
                         for (int i = 0; i < 3; ++i) c[i] = static_cast<int32_t>(wide[i]);
                     } else {
                         for (int i = 0; i < 3; ++i) c[i] = std::min(std::max(c[i], 0), Cap);
                     }
                     counts.count(c[0], c[1], c[2], std::max(c[0], std::max(c[1], c[2])));
                 });
}

// Corrected histograms of every detected variant.
template <typename Sample, int32_t Aim, int32_t Cap>
void* deepTrue(void* argument) {
    auto* t = static_cast<DeepHistogramTrueTask*>(argument);
    // One method at a time, its multipliers and tables in locals: the counts are written
    // through pointers of the flags' type, so reading the task per pixel would be repeated.
    const int32_t limit = t->limit;
    // 8-bit counts per method; methods that found the same cast multipliers count the same.
    LevelCounts8 counts[LMV_TINT_METHODS];
    for (int q = 0; q < LMV_TINT_METHODS; ++q) {
        if (!t->detected[q]) continue;
        const int32_t mr = t->redMultipliers[q + 1];
        const int32_t mg = t->greenMultipliers[q + 1];
        const int32_t mb = t->blueMultipliers[q + 1];
        uint32_t* const mx = t->maxChannel[q];
        uint32_t* const all = t->allChannel[q];
        if constexpr (sizeof(Sample) == 1) {
            int same = 0;
            while (same < q &&
                   !(t->detected[same] && t->redMultipliers[same + 1] == mr &&
                     t->greenMultipliers[same + 1] == mg && t->blueMultipliers[same + 1] == mb))
                ++same;
            if (same == q) deepMethod8<Aim, Cap>(*t, mr, mg, mb, counts[q]);
            counts[same].add(all, mx);
            continue;
        }
        forEachPixel(static_cast<const Sample*>(t->red), static_cast<const Sample*>(t->green),
                     static_cast<const Sample*>(t->blue), t->rows, t->width, t->stride,
                     t->pixelStep, [=](Sample R, Sample G, Sample B) {
                         int64_t c[3];
                         correctPixel<Aim, Cap>(R, G, B, mr, mg, mb, limit, c);
                         ++mx[std::max(c[0], std::max(c[1], c[2]))];
                         ++all[c[0]];
                         ++all[c[1]];
                         ++all[c[2]];
                     });
    }
    t->status = 0;
    return nullptr;
}

// A working array of 8-byte values. Host buffers start 12 bytes into the host's block, so the
// array is placed at the next 8-byte boundary inside a slightly larger buffer.
template <typename T>
T* allocWide(Allocator& buffers, int32_t count) {
    uint8_t* raw = buffers.Alloc(count * static_cast<int32_t>(sizeof(T)) + 8);
    if (!raw) return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + 7) & ~static_cast<uintptr_t>(7);
    return reinterpret_cast<T*>(at);
}

// Most bands of the deep statistics' counting passes.
constexpr int32_t kMaxDeepBands = 16;

// Sizes and constants of the two sample depths.
struct DeepDepth {
    int32_t levels;
    int32_t curveLevel4;   // curve argument for level 4
    int32_t curveLevel12;  // curve argument for level 12
    float weightStep;      // 1 / levels
    float targets[3];
    bool allTables;  // percentiles, high levels and bright strengths too
    LMVWorkerRoutine falseTask;
    LMVWorkerRoutine trueTask;
    int32_t limit;
};

const DeepDepth kDeep8 = {256,
                          4,
                          12,
                          0.00390625f,
                          {140.0f, 153.0f, 165.0f},
                          true,
                          &deepFalse<uint8_t>,
                          &deepTrue<uint8_t, 255, 255>,
                          256};
const DeepDepth kDeep16 = {65536,
                           1024,
                           3072,
                           1.0f / 65536.0f,
                           {35904.0f, 39168.0f, 42432.0f},
                           false,
                           &deepFalse<uint16_t>,
                           &deepTrue<uint16_t, 65535, 65280>,
                           65536};

// Full-strength exposure curve of the statistics; false when it cannot be built.
bool exposureCurve(float* curve, float* scratch, int32_t curveMode, const DeepDepth& d) {
    switch (curveMode) {
        case 6:
            return s_vfsp_dual_cor11_univ_1a(curve, scratch, d.curveLevel4, 1, 100, 0.0f, 3, 0.6f,
                                             d.levels) != 0;
        case 18:
            return s_vfsp_dual_cor20_univ_1a(curve, scratch, d.curveLevel12, 100, 0.0f, d.levels) !=
                   0;
        default:
            return s_vfsp_dual_cor5_univ_1a(curve, scratch, d.curveLevel4, 1, 100, 0.0f,
                                            d.levels) != 0;
    }
}

// Strength that moves the weighted mean from m0 to the target, given the full-strength mean m1.
int32_t strengthFor(float target, float m0, float m1) {
    const double v = static_cast<double>(target - m0) * 200.0 / static_cast<double>(m1 - m0) * 0.5;
    return truncClamp(v, 0, INT32_MAX, 0);
}

// Histogram moved through the curve: level k goes to k * curve[k].
void throughCurve(const uint64_t* in, uint64_t* out, const float* curve, int32_t levels) {
    std::fill(out, out + levels, 0);
    for (int32_t k = 0; k < levels; ++k)
        out[truncClamp(static_cast<float>(k) * curve[k], 0, levels - 1, 0)] += in[k];
}

// The histograms and working arrays of the deep statistics of one blob.
struct DeepWork {
    const DeepDepth& d;
    LUMORAIMAGEBLOB* blob;
    LMIMAGEPARAM* record;
    int32_t T;  // bands
    int32_t histBytes;
    int32_t stride;  // samples
    int64_t npix;
    uint32_t* all[LMV_TINT_VARIANTS];
    uint32_t* mx[LMV_TINT_VARIANTS];
    uint32_t* bandAll[kMaxDeepBands][LMV_TINT_VARIANTS];
    uint32_t* bandMax[kMaxDeepBands][LMV_TINT_VARIANTS];
    float* curve;
    float* scratch;
    uint64_t* Q;
    uint64_t* R;
};

// The percentiles, high levels and strengths of variant g from its histograms.
void variantStatistics(const DeepWork& w, int g) {
    LMIMAGEPARAM* const record = w.record;
    const uint32_t *const all = w.all[g], *const mx = w.mx[g];
    const float* const curve = w.curve;
    uint64_t *const Q = w.Q, *const R = w.R;
    const int64_t npix = w.npix;
    const DeepDepth& d = w.d;
    const int32_t L = d.levels;
    if (d.allTables) {
        const int64_t w = 3 * npix / 1000;
        int64_t sum = 0;
        int32_t v = 0;
        for (int j = 0; j < LMV_LOW_PERCENTILES; ++j) {
            const int64_t threshold = (j + 1) * w;
            while (v < L - 1 && sum + all[v] <= threshold) sum += all[v++];
            record->lowPercentiles[g][j] = v;
        }
        const int64_t c = npix - npix / 1000;
        int64_t below = 0;
        int32_t high = 0;
        for (int32_t level = 0; level < L; ++level) {
            if (below < c) high = level;
            below += mx[level];
        }
        record->highLevels[g] = high;
    }
    for (int32_t k = 0; k < L; ++k)
        Q[k] = static_cast<uint64_t>((1.5f - static_cast<float>(k) * d.weightStep) *
                                     static_cast<float>(mx[k]));
    const float m0 = CalcWeightedAvg(Q, L);
    throughCurve(Q, R, curve, L);
    const float m1 = CalcWeightedAvg(R, L);
    for (int t = 0; t < 3; ++t) record->autoStrength[t][g] = strengthFor(d.targets[t], m0, m1);
    if (!d.allTables) return;
    for (int32_t k = 0; k < L; ++k)
        Q[k] = static_cast<uint64_t>(0.015625f * static_cast<float>(k) * static_cast<float>(Q[k]));
    const float b0 = CalcWeightedAvg(Q, L);
    throughCurve(Q, R, curve, L);
    const float b1 = CalcWeightedAvg(R, L);
    for (int t = 0; t < 3; ++t)
        record->autoStrengthBright[t][g] = strengthFor(d.targets[t], b0, b1);
}

// Integer cast multiplier x1000; a factor that is not a finite positive number corrects nothing.
int32_t castMultiplier(float m, float e) {
    const float v = m / e * 1000.0f;
    if (!std::isfinite(v) || v < 0.0f || !std::isfinite(e) || !(e > 0.0f)) return 1000;
    return truncClamp(v, 0, 1000000, 1000);
}

bool allocateDeep(Allocator& buffers, DeepWork* w) {
    const int32_t L = w->d.levels;
    for (int g = 0; g < LMV_TINT_VARIANTS; ++g) {
        w->all[g] = reinterpret_cast<uint32_t*>(buffers.Alloc(w->histBytes));
        w->mx[g] = reinterpret_cast<uint32_t*>(buffers.Alloc(w->histBytes));
        if (!w->all[g] || !w->mx[g]) return false;
        for (int i = 0; i < w->T; ++i) {
            w->bandAll[i][g] = reinterpret_cast<uint32_t*>(buffers.Alloc(w->histBytes));
            w->bandMax[i][g] = reinterpret_cast<uint32_t*>(buffers.Alloc(w->histBytes));
            if (!w->bandAll[i][g] || !w->bandMax[i][g]) return false;
        }
    }
    w->curve = reinterpret_cast<float*>(buffers.Alloc(L * 4));
    w->scratch = reinterpret_cast<float*>(buffers.Alloc(L * 4));
    w->Q = allocWide<uint64_t>(buffers, L);
    w->R = allocWide<uint64_t>(buffers, L);
    return w->curve && w->scratch && w->Q && w->R;
}

const void* bandStart(const DeepWork& w, int32_t firstRow, int32_t channel) {
    const int32_t sampleBytes = w.d.levels == 256 ? 1 : 2;
    return w.blob->data + (static_cast<ptrdiff_t>(firstRow) * w.stride + channel) * sampleBytes;
}

// Variant g's histograms as the sum of its band histograms.
void sumBands(DeepWork& w, int g) {
    std::memset(w.all[g], 0, w.histBytes);
    std::memset(w.mx[g], 0, w.histBytes);
    for (int i = 0; i < w.T; ++i)
        for (int32_t k = 0; k < w.d.levels; ++k) {
            w.all[g][k] += w.bandAll[i][g][k];
            w.mx[g][k] += w.bandMax[i][g][k];
        }
}

// Counts the blob as it is into variant 0, and into the variants of the undetected methods.
void countUncorrected(DeepWork& w) {
    DeepHistogramFalseTask tasks[kMaxDeepBands];
    for (int i = 0; i < w.T; ++i) {
        const AnalysisBand band = analysisBand(w.blob->height, w.T, i);
        std::memset(w.bandAll[i][0], 0, w.histBytes);
        std::memset(w.bandMax[i][0], 0, w.histBytes);
        tasks[i] = {bandStart(w, band.firstRow, 2),
                    bandStart(w, band.firstRow, 1),
                    bandStart(w, band.firstRow, 0),
                    3,
                    w.stride,
                    band.rows,
                    w.blob->width,
                    w.bandMax[i][0],
                    w.bandAll[i][0]};
    }
    runWorkers(w.d.falseTask, tasks, nullptr, w.T, w.T >= 2);
    sumBands(w, 0);
    for (int q = 0; q < LMV_TINT_METHODS; ++q)
        if (!w.record->tintDetected[q]) {
            std::memcpy(w.all[q + 1], w.all[0], w.histBytes);
            std::memcpy(w.mx[q + 1], w.mx[0], w.histBytes);
        }
}

// Cast multipliers x1000 of every variant (1000 for undetected methods); false when no
// method detected a cast.
struct CastMultipliers {
    int32_t red[LMV_TINT_VARIANTS] = {1000, 1000, 1000, 1000, 1000};
    int32_t green[LMV_TINT_VARIANTS] = {1000, 1000, 1000, 1000, 1000};
    int32_t blue[LMV_TINT_VARIANTS] = {1000, 1000, 1000, 1000, 1000};
};

bool castMultipliers(const LMIMAGEPARAM* record, CastMultipliers* m) {
    bool anyDetected = false;
    for (int q = 0; q < LMV_TINT_METHODS; ++q) {
        if (!record->tintDetected[q]) continue;
        anyDetected = true;
        const float* f = record->tintMultipliers[q];
        const float e =
            (std::fmax(f[0], std::fmax(f[1], f[2])) + std::fmin(f[0], std::fmin(f[1], f[2]))) /
            2.0f;
        m->red[q + 1] = castMultiplier(f[0], e);
        m->green[q + 1] = castMultiplier(f[1], e);
        m->blue[q + 1] = castMultiplier(f[2], e);
    }
    return anyDetected;
}

// Counts the blob corrected by each detected method into its variant.
void countCorrected(DeepWork& w, const CastMultipliers& m) {
    DeepHistogramTrueTask tasks[kMaxDeepBands];
    for (int i = 0; i < w.T; ++i) {
        const AnalysisBand band = analysisBand(w.blob->height, w.T, i);
        DeepHistogramTrueTask& t = tasks[i];
        t = {};
        t.red = bandStart(w, band.firstRow, 2);
        t.blue = bandStart(w, band.firstRow, 0);
        t.green = bandStart(w, band.firstRow, 1);
        t.redMultipliers = m.red;
        t.greenMultipliers = m.green;
        t.blueMultipliers = m.blue;
        t.limit = w.d.limit;
        t.pixelStep = 3;
        t.stride = w.stride;
        t.rows = band.rows;
        t.width = w.blob->width;
        t.detected = w.record->tintDetected;
        for (int q = 0; q < LMV_TINT_METHODS; ++q) {
            t.maxChannel[q] = w.bandMax[i][q + 1];
            t.allChannel[q] = w.bandAll[i][q + 1];
            std::memset(w.bandMax[i][q + 1], 0, w.histBytes);
            std::memset(w.bandAll[i][q + 1], 0, w.histBytes);
        }
    }
    runWorkers(w.d.trueTask, tasks, nullptr, w.T, w.T >= 2);
    for (int q = 0; q < LMV_TINT_METHODS; ++q)
        if (w.record->tintDetected[q]) sumBands(w, q + 1);
}

int32_t deepCalc(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t threads, int32_t curveMode,
                 LMVStepProgress progress, void* context, const DeepDepth& d) {
    if (!blob || !record || !blob->data) return 0;
    // The passes only count, so any cut into bands gives the same histograms: 8-bit images
    // take a band per thread, 16-bit ones (two 256 KB histograms per variant and band) at
    // most the analysis's four.
    const int32_t T =
        d.levels == 256 ? std::min(std::max(threads, 1), kMaxDeepBands) : analysisThreads(threads);
    const int32_t sampleBytes = d.levels == 256 ? 1 : 2;
    DeepWork w{d,
               blob,
               record,
               T,
               d.levels * static_cast<int32_t>(sizeof(uint32_t)),
               blob->stride / sampleBytes,
               static_cast<int64_t>(blob->width) * blob->height,
               {},
               {},
               {},
               {},
               nullptr,
               nullptr,
               nullptr,
               nullptr};
    Allocator buffers;
    if (!allocateDeep(buffers, &w)) return 0;
    if (!exposureCurve(w.curve, w.scratch, curveMode, d)) return 0;

    countUncorrected(w);
    if (progress && progress(0, 0, context) != 0) return 0;
    variantStatistics(w, 0);
    for (int q = 0; q < LMV_TINT_METHODS; ++q)
        if (!record->tintDetected[q]) variantStatistics(w, q + 1);

    CastMultipliers m;
    if (!castMultipliers(record, &m)) return 1;
    countCorrected(w, m);
    if (progress && progress(0, 0, context) != 0) return 0;
    for (int q = 0; q < LMV_TINT_METHODS; ++q)
        if (record->tintDetected[q]) variantStatistics(w, q + 1);
    return 1;
}

// Weight of column (or row) i in the single-threaded statistics: 1 in the middle 64-pixel cell,
// falling linearly to 0 at the border cells; pixels of a partial last cell count 0.
float cellWeight(int32_t i, int32_t size) {
    const int32_t cells = size / 64;
    const int32_t cell = i / 64;
    if (cell >= cells) return 0.0f;
    if (cells == 1) return 1.0f;
    const float middle = static_cast<float>(cells - 1) / 2.0f;
    return 1.0f - std::fabs(static_cast<float>(cell) - middle) / middle;
}

struct ColorDepth {
    int32_t levels;
    int32_t curveLevel;
    float targets[3];
};

template <typename Sample, int32_t Aim, int32_t Cap, typename Core>
int32_t colorCalc(LUMORAIMAGEBLOB* blob, LUMORAPARAMBLOCK* block, const ColorDepth& d, Core core,
                  LMVWorkerRoutine subtract, LMVWorkerRoutine add) {
    if (!blob || !block || !blob->data || blob->width <= 0 || blob->height <= 0) return 0;
    const int32_t L = d.levels;
    Allocator buffers;
    auto* curve = reinterpret_cast<float*>(buffers.Alloc(L * 4));
    auto* scratch = reinterpret_cast<float*>(buffers.Alloc(L * 4));
    auto* weighted = allocWide<double>(buffers, L);
    auto* Q = allocWide<uint64_t>(buffers, L);
    auto* R = allocWide<uint64_t>(buffers, L);
    if (!curve || !scratch || !weighted || !Q || !R) return 0;
    if (!s_vfsp_dual_cor5_univ_1a(curve, scratch, d.curveLevel, 1, 100, 0.0f, L)) return 0;

    const int32_t sampleBytes = static_cast<int32_t>(sizeof(Sample));
    const int32_t stride = blob->stride / sampleBytes;
    auto* px = reinterpret_cast<Sample*>(blob->data);
    StaticWhiteTask shift{px + 2,       px + 1,      px, block->staticWhite, 3, stride,
                          blob->height, blob->width, 999};
    subtract(&shift);
    for (int q = 0; q < LMV_TINT_METHODS; ++q) {
        TintFactors f{0.0f, 0.0f, block->redFactor[q], block->greenFactor[q], block->blueFactor[q]};
        block->detected[q] =
            core({px + 2, px + 1, px, blob->height, blob->width, stride, 3}, {q, 10}, &f) ? 1 : 0;
        block->redFactor[q] = f.red;
        block->greenFactor[q] = f.green;
        block->blueFactor[q] = f.blue;
        int32_t mr = 1000, mg = 1000, mb = 1000;
        if (block->detected[q]) {
            const float f[3] = {block->redFactor[q], block->greenFactor[q], block->blueFactor[q]};
            const float e =
                (std::fmax(f[0], std::fmax(f[1], f[2])) + std::fmin(f[0], std::fmin(f[1], f[2]))) /
                2.0f;
            mr = castMultiplier(f[0], e);
            mg = castMultiplier(f[1], e);
            mb = castMultiplier(f[2], e);
        }
        std::fill(weighted, weighted + L, 0.0);
        for (int32_t y = 0; y < blob->height; ++y) {
            const float ty = cellWeight(y, blob->height);
            const Sample* row = px + static_cast<ptrdiff_t>(y) * stride;
            for (int32_t x = 0; x < blob->width; ++x) {
                const float w = 2.0f * (ty + cellWeight(x, blob->width));
                if (w == 0.0f) continue;
                int64_t v[3];
                correctPixel<Aim, Cap>(row[3 * x + 2], row[3 * x + 1], row[3 * x], mr, mg, mb,
                                       Aim + 1, v);
                weighted[std::max(v[0], std::max(v[1], v[2]))] += w;
            }
        }
        for (int32_t k = 0; k < L; ++k) Q[k] = static_cast<uint64_t>(weighted[k]);
        const float m0 = CalcWeightedAvg(Q, L);
        throughCurve(Q, R, curve, L);
        const float m1 = CalcWeightedAvg(R, L);
        for (int t = 0; t < 3; ++t) block->strength[q][t] = strengthFor(d.targets[t], m0, m1);
    }
    add(&shift);
    return 1;
}

}  // namespace

int32_t ColorCalc8(LUMORAIMAGEBLOB* blob, LUMORAPARAMBLOCK* block) {
    if (!blob || blob->depth != 0) return 0;
    return colorCalc<uint8_t, 255, 255>(blob, block, {256, 12, {140.25f, 153.0f, 165.75f}},
                                        &TintCore8, &CalcSubtractStaticWhite8,
                                        &CalcAddStaticWhite8);
}

int32_t ColorCalc16(LUMORAIMAGEBLOB* blob, LUMORAPARAMBLOCK* block) {
    if (!blob || blob->depth != 1) return 0;
    return colorCalc<uint16_t, 65535, 65280>(
        blob, block, {65536, 3072, {36044.25f, 39321.0f, 42597.75f}}, &TintCore16,
        &CalcSubtractStaticWhite16, &CalcAddStaticWhite16);
}

void* DeepHistogramTintCorrectionFalse8(void* task) {
    return deepFalse<uint8_t>(task);
}
void* DeepHistogramTintCorrectionFalse16(void* task) {
    return deepFalse<uint16_t>(task);
}
void* DeepHistogramTintCorrectionTrue8(void* task) {
    return deepTrue<uint8_t, 255, 255>(task);
}
void* DeepHistogramTintCorrectionTrue16(void* task) {
    return deepTrue<uint16_t, 65535, 65280>(task);
}

int32_t DeepCalcImageParam8(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t threads,
                            int32_t curveMode, LMVStepProgress progress, void* context) {
    if (!blob || blob->depth != 0) return 0;
    return deepCalc(blob, record, threads, curveMode, progress, context, kDeep8);
}

int32_t DeepCalcImageParam16(LUMORAIMAGEBLOB* blob, LMIMAGEPARAM* record, int32_t threads,
                             int32_t curveMode, LMVStepProgress progress, void* context) {
    if (!blob || blob->depth != 1) return 0;
    return deepCalc(blob, record, threads, curveMode, progress, context, kDeep16);
}

// ---- detail histogram of the local contrast

void* CalcPostL1NormHist8(void* argument) {
    auto* t = static_cast<CalcPostL1NormHistTask*>(argument);
    // Read into locals once: the bins are written through a pointer that could alias the task,
    // and the totals of neighbouring bands share a cache line.
    const int64_t last = t->binCount - 1;
    const int64_t high = t->highBound;
    const float highLevel = static_cast<float>(t->highBound);
    const float lowLevel = static_cast<float>(t->lowBound);
    const int32_t shift = t->shift;
    int64_t* const histogram = t->histogram;
    const auto binOf = [=](int16_t sample) {
        const float v = static_cast<float>(sample >> shift);
        int64_t bin;
        if (v >= highLevel)
            bin = last;
        else if (v <= lowLevel)
            bin = 0;
        else
            bin = static_cast<int64_t>(v) + high - 1;
        return std::min(std::max<int64_t>(bin, 0), last);
    };
    // Odd columns count apart, so that neighbours in the same bin do not wait on each other.
    std::vector<int64_t> odd(t->binCount > 0 ? static_cast<size_t>(t->binCount) : 0, 0);
    int64_t* const other = odd.data();
    int64_t counted = 0;
    for (int32_t y = 0; y < t->rows; ++y) {
        const int16_t* row = t->plane + static_cast<ptrdiff_t>(y) * t->stride;
        int32_t x = 0;
        for (; x + 2 <= t->width; x += 2) {
            ++histogram[binOf(row[x])];
            ++other[binOf(row[x + 1])];
        }
        if (x < t->width) ++histogram[binOf(row[x])];
        counted += t->width > 0 ? t->width : 0;
    }
    for (int64_t k = 0; k <= last; ++k) histogram[k] += other[k];
    *t->total += counted;
    t->status = 0;
    return nullptr;
}

// ---- small helpers

float Interpolate(const float* table, int32_t level) {
    level = std::min(std::max(level, 0), 65535);
    const int32_t i = level / 256;
    const int32_t f = level - 256 * i;
    if (f == 0) return table[i];
    if (i == 255) return table[255];
    return table[i] + (table[i + 1] - table[i]) * static_cast<float>(f) * 0.00390625f;
}

int64_t tick() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}
