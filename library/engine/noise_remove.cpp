// Noise removal: profile scaling, the YUV pyramid filter, band and strip drivers.
#include "noise_remove.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "gradientmaps.h"
#include "noise_common.h"
#include "workers.h"

namespace {

constexpr int32_t kBins = 9;
constexpr int32_t kOverlapRows = 16;
constexpr int32_t kBandOverlap = 11;
// Smallest band plane side: four halvings must leave at least 4 samples for the reduction.
constexpr int32_t kMinPlaneSide = 64;
// Working memory of the removal's strips in flight; at least one strip is always in flight.
// Three strips of a 15 MP image fit with their planes filtered at once, one strip of a 59 MP
// image with its planes filtered one after the other.
constexpr size_t kStripMemoryBudget = size_t{96} << 20;
constexpr size_t kStripBudgetShare = 50;  // or this percentage of the image, when more

inline int32_t binOf(int32_t v) {
    return v / 28 < 8 ? v / 28 : 8;
}
inline uint8_t clamp255(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Threshold by low-pass value v: trunc(gain * sigma(bin of v) + 0.5), limited to 0..255.
struct ThresholdTable {
    uint8_t of[256];
    ThresholdTable(const double* sigmaRow, double gain) {
        for (int32_t v = 0; v < 256; ++v)
            of[v] = static_cast<uint8_t>(NoiseTruncClamp(gain * sigmaRow[binOf(v)] + 0.5, 0, 255));
    }
    void apply(uint8_t* plane, const uint8_t* lowPass, size_t size) const {
        for (size_t i = 0; i < size; ++i) plane[i] = of[lowPass[i]];
    }
};

// One step of a profile: the nine sigmas of Y, U and V and the three gains.
struct ProfileStep {
    double y[kBins], u[kBins], v[kBins];
    double gy, gu, gv;
};

ProfileStep stepOf(const LMVNProfile& p, int32_t j) {
    ProfileStep s{};
    if (j < 0) {
        s.gy = s.gu = s.gv = 1;
        return s;
    }
    for (int32_t b = 0; b < kBins; ++b) {
        s.y[b] = p.sigmaY[j][b];
        s.u[b] = p.sigmaU[j][b];
        s.v[b] = p.sigmaV[j][b];
    }
    s.gy = p.gainY[j];
    s.gu = p.gainU[j];
    s.gv = p.gainV[j];
    return s;
}

void putStep(LMVNProfile& p, int32_t j, const ProfileStep& s) {
    for (int32_t b = 0; b < kBins; ++b) {
        p.sigmaY[j][b] = s.y[b];
        p.sigmaU[j][b] = s.u[b];
        p.sigmaV[j][b] = s.v[b];
    }
    p.gainY[j] = s.gy;
    p.gainU[j] = s.gu;
    p.gainV[j] = s.gv;
}

// a + f * (b - a) for every value of a step.
ProfileStep mixSteps(const ProfileStep& a, const ProfileStep& b, double f) {
    ProfileStep s;
    for (int32_t i = 0; i < kBins; ++i) {
        s.y[i] = a.y[i] + f * (b.y[i] - a.y[i]);
        s.u[i] = a.u[i] + f * (b.u[i] - a.u[i]);
        s.v[i] = a.v[i] + f * (b.v[i] - a.v[i]);
    }
    s.gy = a.gy + f * (b.gy - a.gy);
    s.gu = a.gu + f * (b.gu - a.gu);
    s.gv = a.gv + f * (b.gv - a.gv);
    return s;
}

// Rows y0..y1-1 of one smoothing pass from `from` into `to`; samples without an orientation
// are copied.
void smoothRows(uint8_t* to, const uint8_t* orientation, const uint8_t* from, int32_t width,
                int32_t height, int32_t y0, int32_t y1) {
    // (a + b + c + 1) / 3 of sums up to 766 is their 16-bit product with 21846, high half.
    const __m128i third = _mm_set1_epi16(21846), one = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t up = y > 0 ? -width : 0;
        const int32_t down = y < height - 1 ? width : 0;
        const size_t row = static_cast<size_t>(y) * width;
        auto single = [&](int32_t x) {
            const size_t i = row + x;
            const int32_t left = x > 0 ? -1 : 0;
            const int32_t right = x < width - 1 ? 1 : 0;
            int32_t o1, o2;
            switch (orientation[i]) {
                case 0:
                    o1 = up, o2 = down;
                    break;
                case 2:
                    o1 = left, o2 = right;
                    break;
                case 1:
                    o1 = up + right, o2 = down + left;
                    break;
                case 3:
                    o1 = down + right, o2 = up + left;
                    break;
                default:
                    to[i] = from[i];
                    return;
            }
            const uint8_t* s = from + i;
            to[i] = static_cast<uint8_t>((s[o1] + s[0] + s[o2] + 1) / 3);
        };
        int32_t x = 0;
        if (width > 0) single(x++);
        // Sixteen samples at a time away from the sides: each takes the pair of neighbours of
        // its class.
        for (; x + 16 < width; x += 16) {
            const uint8_t* c = from + row + x;
            auto at = [](const uint8_t* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            };
            const __m128i o = at(orientation + row + x);
            const __m128i m0 = _mm_cmpeq_epi8(o, zero), m1 = _mm_cmpeq_epi8(o, _mm_set1_epi8(1));
            const __m128i m2 = _mm_cmpeq_epi8(o, _mm_set1_epi8(2));
            const __m128i m3 = _mm_cmpeq_epi8(o, _mm_set1_epi8(3));
            const __m128i first = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(m0, at(c + up)), _mm_and_si128(m2, at(c - 1))),
                _mm_or_si128(_mm_and_si128(m1, at(c + up + 1)),
                             _mm_and_si128(m3, at(c + down + 1))));
            const __m128i second = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(m0, at(c + down)), _mm_and_si128(m2, at(c + 1))),
                _mm_or_si128(_mm_and_si128(m1, at(c + down - 1)),
                             _mm_and_si128(m3, at(c + up - 1))));
            const __m128i centre = at(c);
            const __m128i low = _mm_add_epi16(
                _mm_add_epi16(_mm_unpacklo_epi8(first, zero), _mm_unpacklo_epi8(second, zero)),
                _mm_add_epi16(_mm_unpacklo_epi8(centre, zero), one));
            const __m128i high = _mm_add_epi16(
                _mm_add_epi16(_mm_unpackhi_epi8(first, zero), _mm_unpackhi_epi8(second, zero)),
                _mm_add_epi16(_mm_unpackhi_epi8(centre, zero), one));
            const __m128i means =
                _mm_packus_epi16(_mm_mulhi_epu16(low, third), _mm_mulhi_epu16(high, third));
            const __m128i oriented = _mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(to + row + x),
                _mm_or_si128(_mm_and_si128(oriented, means), _mm_andnot_si128(oriented, centre)));
        }
        for (; x < width; ++x) single(x);
    }
}

// Gradients of rows y0..y1-1 through the tables, or with both tables null through the values
// of the standard ones (BuildSqrtTable, BuildOrientationTable4) computed.
bool gradientRows(uint8_t* module, uint8_t* orientation, const BytePlane& level, RowRange rows,
                  const GradientTables& tables) {
    if (!tables.sqrtTable && !tables.orientationTable)
        return CalcGradientRowsFourClasses(module, orientation, level, rows) == 1;
    return CalcModuleAndOrientationOfGradientRows(module, orientation, level, rows, tables) == 1;
}

constexpr int32_t kMaxRowBands = 16;

// Samples a band of a plane of known width holds at least: a band job shorter than waking a
// thread costs the others more at the group's end than it saves.
constexpr int64_t kMinBandSamples = 32768;
// A pass that does about a byte's copy per sample counts its rows as this many times shorter.
constexpr int32_t kCheapPassWeight = 8;

// Runs rows(band, first, last) over rows 0..height-1: with a pool in up to kMaxRowBands bands
// of at least 16 rows (and of rows of `width` samples, kMinBandSamples) at once, else in one
// call as band 0. False when any call returns false.
template <typename Rows>
bool forIndexedRowBands(TaskPool* pool, int32_t height, const Rows& rows, int32_t width = 0) {
    constexpr int32_t kBandRows = 16;
    int32_t bands = pool ? std::min<int32_t>(kMaxRowBands, height / kBandRows) : 1;
    if (width > 0)
        bands = static_cast<int32_t>(
            std::min<int64_t>(bands, static_cast<int64_t>(width) * height / kMinBandSamples));
    if (bands < 2) return rows(0, 0, height);
    std::atomic<bool> ok{true};
    pool->runGroup(bands, [&](int32_t b) {
        const auto first = [&](int32_t k) {
            return static_cast<int32_t>(static_cast<int64_t>(height) * k / bands);
        };
        if (!rows(b, first(b), first(b + 1))) ok = false;
    });
    return ok;
}

// forIndexedRowBands without the band index.
template <typename Rows>
bool forRowBands(TaskPool* pool, int32_t height, const Rows& rows, int32_t width = 0) {
    return forIndexedRowBands(
        pool, height, [&](int32_t, int32_t y0, int32_t y1) { return rows(y0, y1); }, width);
}

constexpr size_t alignUp(size_t n) {
    return (n + 63) / 64 * 64;
}

// Rows of a chunk of the edge step; a row band's chunks use four planes of that many rows
// plus the rows above and below.
constexpr int32_t kEdgeChunkRows = 8;

size_t edgeChunkBytes(int32_t width, int32_t chunkRows) {
    return alignUp(4 * (static_cast<size_t>(chunkRows) + 2) * static_cast<size_t>(width));
}

// The planes of one pyramid level being filtered: its detail (in and out), low-pass plane
// and gradients (`module` and the classes `gradient`, the smoothing's scratch once counted),
// `classes` a plane of the level and `chunks` the edge chunks of chunkRows rows.
struct LevelPlanes {
    uint8_t* detail;
    const uint8_t* lowPass;
    const uint8_t* module;
    uint8_t* gradient;
    uint8_t* classes;
    uint8_t* chunks;
    int32_t width;
    int32_t height;
    int32_t chunkRows;
};

// Rows of the edge step's chunk planes, from the chunk's first row.
struct EdgeChunk {
    const uint8_t *threshold, *weakProb, *prob, *coherence;
};

// Edge step of a width x height level from its low-pass plane and gradients (`module` and the
// classes `gradient`), in row bands on the pool, each band in chunks of chunkRows rows one
// after the other (`chunks` holds kMaxRowBands bands of edgeChunkBytes). Per chunk: the
// thresholds by low-pass value, with `weak` the weak edge probabilities, the edge
// probabilities, coherences and counted classes (into `classes`), then decide(chunk, y0, y1)
// for its rows y0..y1-1. The counts read the module and orientation rows next to the chunk:
// they run on a view of the chunk's rows and the rows above and below it, which ends where
// the plane does or one row past the chunk, so that the clamps at the view's edges are the
// plane's.
template <typename Decide>
bool edgeChunks(TaskPool* pool, const LevelPlanes& lv, const ThresholdTable& strong,
                const ThresholdTable* weak, const Decide& decide) {
    const int32_t width = lv.width, height = lv.height, chunkRows = lv.chunkRows;
    const uint8_t *const lowPass = lv.lowPass, *const module = lv.module,
                         *const gradient = lv.gradient;
    uint8_t* const chunks = lv.chunks;
    uint8_t* const classes = lv.classes;
    const size_t planeBytes = (static_cast<size_t>(chunkRows) + 2) * width;
    const size_t bandBytes = edgeChunkBytes(width, chunkRows);
    return forIndexedRowBands(
        pool, height,
        [&](int32_t band, int32_t y0, int32_t y1) {
            uint8_t* const threshold = chunks + static_cast<size_t>(band) * bandBytes;
            uint8_t* const weakProb = threshold + planeBytes;
            uint8_t* const prob = weakProb + planeBytes;
            uint8_t* const coherence = prob + planeBytes;
            for (int32_t c0 = y0; c0 < y1; c0 += std::min(chunkRows, y1 - c0)) {
                const int32_t c1 = c0 + std::min(chunkRows, y1 - c0);
                const int32_t view = c0 > 0 ? c0 - 1 : 0;
                const int32_t rows = (c1 < height ? c1 + 1 : height) - view;
                const int32_t first = c0 - view, last = c1 - view;
                const size_t at = static_cast<size_t>(view) * width;
                const size_t from = static_cast<size_t>(first) * width;
                const size_t count = static_cast<size_t>(last - first) * width;
                strong.apply(threshold + from, lowPass + at + from, count);
                if (weak) {
                    // The weak probabilities replace their thresholds.
                    weak->apply(weakProb + from, lowPass + at + from, count);
                    CalcProbWeakSignalRows(weakProb, module + at, width, rows, width, first, last,
                                           weakProb);
                }
                if (CalcProbSignalRows(prob, coherence, classes + at,
                                       {module + at, width, rows, width}, gradient + at,
                                       {first, last}, threshold) != 1)
                    return false;
                decide(EdgeChunk{threshold + from, weakProb + from, prob + from, coherence + from},
                       c0, c1);
            }
            return true;
        },
        width);
}

// Replaces each detail sample by the mean of three samples along its orientation. The passes
// go back and forth between the plane and scratch, each in bands of rows on the pool when
// there is one; after an odd count the result is copied back.
void smoothAlongOrientation(uint8_t* plane, const uint8_t* orientation, int32_t width,
                            int32_t height, int32_t passes, uint8_t* scratch,
                            TaskPool* pool = nullptr) {
    for (int32_t pass = 0; pass < passes; ++pass) {
        uint8_t* const to = pass % 2 ? plane : scratch;
        const uint8_t* const from = pass % 2 ? scratch : plane;
        forRowBands(
            pool, height,
            [&](int32_t y0, int32_t y1) {
                smoothRows(to, orientation, from, width, height, y0, y1);
                return true;
            },
            width);
    }
    if (passes % 2)
        forRowBands(
            pool, height,
            [&](int32_t y0, int32_t y1) {
                const size_t first = static_cast<size_t>(y0) * width;
                std::memcpy(plane + first, scratch + first, static_cast<size_t>(y1 - y0) * width);
                return true;
            },
            width / kCheapPassWeight);
}

// Row bands of forRowBands, for the pixel steps that take them; a step of a plane of `samples`
// (when known) has its rows sized by the samples each holds.
RowBands rowBandsOn(TaskPool* pool, int64_t samples = 0) {
    return [pool, samples](int32_t count, const std::function<void(int32_t, int32_t)>& rows) {
        const int32_t perRow =
            samples > 0 && count > 0
                ? static_cast<int32_t>(std::min<int64_t>(samples / count, INT32_MAX))
                : 0;
        forRowBands(
            pool, count,
            [&](int32_t y0, int32_t y1) {
                rows(y0, y1);
                return true;
            },
            perRow);
    };
}

// Moves a dither index past the draws ProcessYUVPyramid makes on a width x height plane:
// each reduction draws once per row pair's row and once per output column, each expansion
// once per input column and once per output row.
void skipPyramidDither(int32_t* ditherIndex, const uint8_t* dither5, int32_t width, int32_t height,
                       int32_t levels) {
    int64_t draws = 0;
    for (int32_t i = 0; i < levels; ++i) {
        const int32_t w = width >> i, h = height >> i;
        draws += h / 2 * 2 + w / 2;    // reduction
        draws += w / 2 + 2 * (h / 2);  // expansion back to this level
    }
    for (int64_t k = 0; k < draws; ++k) NextDitherOffset(ditherIndex, dither5);
}

// Chroma step of one pyramid level on its gradients (`module` and the classes `gradient`),
// `detail` in and out. `classes` is a plane of the level; `chunks` holds the edge chunks. The
// gradient plane is the smoothing's scratch once counted.
bool filterChromaLevel(const LevelPlanes& lv, const double* sigmaRow, double k,
                       const LMVNDetailControls& dc, int32_t passes, TaskPool* pool) {
    uint8_t* const detail = lv.detail;
    uint8_t* const classes = lv.classes;
    const int32_t width = lv.width;
    const ThresholdTable thresholds(sigmaRow, k * dc.a0);
    const int32_t zCore = NoiseTruncClamp(k * dc.b0 * 10000, INT32_MIN, INT32_MAX);
    const int32_t zCoherent = NoiseTruncClamp(dc.t * 10000, INT32_MIN, INT32_MAX);
    const int32_t pLimit = NoiseTruncClamp(dc.u, INT32_MIN, INT32_MAX);
    if (!edgeChunks(pool, lv, thresholds, nullptr,
                    [&](const EdgeChunk& chunk, int32_t y0, int32_t y1) {
                        // Local copies: byte stores could otherwise alias the captured
                        // variables.
                        uint8_t* const det = detail + static_cast<size_t>(y0) * width;
                        uint8_t* const ori = classes + static_cast<size_t>(y0) * width;
                        const uint8_t *const thr = chunk.threshold, *const pr = chunk.prob,
                                             *const coh = chunk.coherence;
                        const int32_t core = zCore, coherent = zCoherent, limit = pLimit;
                        const size_t count = static_cast<size_t>(y1 - y0) * width;
                        for (size_t i = 0; i < count; ++i) {
                            const int32_t z = coh[i] * pr[i];
                            if (z < core && std::abs(det[i] - 127) < thr[i]) {
                                det[i] = 127;
                                ori[i] = kNoOrientation;
                            }
                            if (z < coherent && pr[i] > limit) ori[i] = kNoOrientation;
                        }
                    }))
        return false;
    smoothAlongOrientation(detail, classes, width, lv.height, passes, lv.gradient, pool);
    return true;
}

}  // namespace

LMVNDetailControls NoiseDetailControls(int32_t detail) {
    LMVNDetailControls c;
    double o = (20 - detail) / 20.0;
    c.o = o < 0 ? 0 : o > 1 ? 1 : o;
    c.a0 = 3 + (20 - detail) / 10.0;
    c.b0 = 0.15 + 0.15 * c.o;
    c.t = 0.7 - 0.2 * c.o;
    c.u = 80 + 16 * c.o;
    c.passes = static_cast<int32_t>(5 * c.o) + 3;
    c.passes2 = c.passes / 2;
    return c;
}

int32_t PlanNoiseStrips(int32_t height, int32_t threads, LMVNStrip* strips) {
    int32_t n = threads >= 2 ? 8 : 1;
    if (height / 128 < n) n = height / 128;
    if (n <= 1) return 0;
    const int32_t t = (height / (n - 1) - 1) / 32 * 32;
    int32_t count = 0, first = 0, left = height;
    while (count < kMaxNoiseStrips) {
        const int32_t m = t < left ? t : left;
        const int32_t rest = left - m;
        strips[count].firstRow = first;
        strips[count].rows = m;
        strips[count].copied = m + (rest < kOverlapRows ? rest : kOverlapRows);
        ++count;
        if (rest < kOverlapRows + 1) break;
        first += t;
        left -= t;
    }
    return count;
}

// Scale bounds of the profile mapping, the single-precision forms of 0.8 ... 0.15.
constexpr double kBound08 = 0.7999999970197678;
constexpr double kBound06 = 0.6000000014901161;
constexpr double kBound04 = 0.3999999985098839;
constexpr double kBound03 = 0.30000000074505806;
constexpr double kBound02 = 0.19999999925494194;
constexpr double kBound015 = 0.15000000037252903;

namespace {

// The edge masks of a luminance level: its own (null: not kept), the coarser level's (null:
// none) and the coarser level's orientations, replaced by this level's with keepOrientation.
struct LumaMasks {
    uint8_t* edgeMask;
    const uint8_t* coarseEdgeMask;
    uint8_t* orientation;
};

// The thresholds of a luminance level: sigmas by brightness, smoothing passes, strong-edge
// amplitude a and probability b, coherence c, probability limit d and the weak-edge share e.
struct LumaControls {
    const double* sigmaRow;
    int32_t passes;
    double a, b, c, d, e;
};

// FilterLuminosity on the level's gradients (`module` and the classes `gradient`), smoothing
// on a pool when one is given. `classes` is a plane of the level; `chunks` holds the edge
// chunks. The gradient plane is the smoothing's scratch once counted. Without keepOrientation
// the orientation plane is left as it was and the smoothing follows this level's orientations.
bool filterLuminosity(const LevelPlanes& lv, const LumaMasks& masks, const LumaControls& lc,
                      TaskPool* pool, bool keepOrientation) {
    uint8_t* const edgeMask = masks.edgeMask;
    const uint8_t* const coarseEdgeMask = masks.coarseEdgeMask;
    uint8_t* const orientation = masks.orientation;
    uint8_t* const detail = lv.detail;
    uint8_t* const classes = lv.classes;
    const int32_t width = lv.width, height = lv.height;
    const double a = lc.a, b = lc.b, c = lc.c, d = lc.d, e = lc.e;
    const ThresholdTable strongThresholds(lc.sigmaRow, a), weakThresholds(lc.sigmaRow, a / e);
    const int32_t t1 = NoiseTruncClamp(b * 10000, INT32_MIN, INT32_MAX);
    const int32_t t2 = NoiseTruncClamp(b / e * 10000, INT32_MIN, INT32_MAX);
    const int32_t t3 = NoiseTruncClamp(c * 10000, INT32_MIN, INT32_MAX);
    const int32_t dl = NoiseTruncClamp(d, INT32_MIN, INT32_MAX);
    const int32_t coarseWidth = width / 2;
    // Per chunk, once the gradients are done: 1. thresholds by low-pass value; 2. weak and
    // strong edge probabilities; 3. edges stay, noise is cored, weak edges next to coarse edges
    // follow them.
    if (!edgeChunks(
            pool, lv, strongThresholds, &weakThresholds,
            [&](const EdgeChunk& chunk, int32_t y0, int32_t y1) {
                // Local copies: byte stores could otherwise alias the captured variables.
                uint8_t *const mask = edgeMask, *const det = detail, *const ori = classes;
                const uint8_t *const pr = chunk.prob, *const coh = chunk.coherence,
                                     *const st = chunk.threshold, *const wp = chunk.weakProb,
                                     *const coarse = coarseEdgeMask, *const coarseOri = orientation;
                const int32_t w = width, cw = coarseWidth, edge = t1, weakEdge = t2, coherent = t3,
                              limit = dl;
                for (int32_t y = y0; y < y1; ++y) {
                    for (int32_t x = 0; x < w; ++x) {
                        const size_t i = static_cast<size_t>(y) * w + x;
                        const size_t k = static_cast<size_t>(y - y0) * w + x;
                        const int32_t ac = pr[k] * coh[k];
                        if (ac >= edge) {
                            if (mask) mask[i] = 255;
                            if (ac < coherent && pr[k] > limit) ori[i] = kNoOrientation;
                        } else if (std::abs(det[i] - 127) < st[k]) {
                            const size_t q = static_cast<size_t>(y / 2) * cw + x / 2;
                            if (coarse && coarse[q] && wp[k] * coh[k] >= weakEdge) {
                                ori[i] = coarseOri[q];
                            } else {
                                det[i] = 127;
                                ori[i] = kNoOrientation;
                            }
                        }
                    }
                }
            }))
        return false;
    // 4. This level's orientations for the next finer level, once every band has read the
    // coarser ones.
    if (keepOrientation)
        forRowBands(
            pool, height,
            [&](int32_t y0, int32_t y1) {
                const size_t from = static_cast<size_t>(y0) * width;
                std::memcpy(orientation + from, classes + from,
                            static_cast<size_t>(y1 - y0) * width);
                return true;
            },
            width / kCheapPassWeight);
    // 5. Smoothing along the edges.
    smoothAlongOrientation(detail, classes, width, height, lc.passes, lv.gradient, pool);
    return true;
}

bool pyramidArgumentsValid(int32_t width, int32_t height, int32_t levels) {
    return levels >= 1 && levels <= 4 && width > 0 && height > 0 && width % (1 << levels) == 0 &&
           height % (1 << levels) == 0 && (width >> levels) >= 2 && (height >> levels) >= 2;
}

// Working region of one plane's pyramid, at offsets from its start: the reduced plane (a
// quarter plane once reduced; the whole plane is reduced over the start of the region, whose
// other parts are written only after that first reduction), the level copies, for luminance
// the orientations and edge masks of the coarser level, then the planes of the finest level
// filtered (low-pass, gradient module and orientations, counted classes), the edge chunks
// and the dither offsets of the reduction and expansion. Each level's detail replaces the
// level itself once its gradients are done.
struct PyramidWork {
    size_t copies[4] = {0, 0, 0, 0};
    size_t orientation = 0, coarseMask = 0, edgeMask = 0;
    size_t lowPass = 0, module = 0, gradient = 0, classes = 0, chunks = 0;
    size_t offsets = 0, bytes = 0;
};

PyramidWork pyramidWork(int32_t channel, int32_t width, int32_t height, int32_t levels,
                        int32_t chunkRows = kEdgeChunkRows) {
    const size_t size = static_cast<size_t>(width) * height, quarter = size / 4;
    PyramidWork w;
    size_t at = alignUp(quarter);
    for (int32_t i = 1; i < levels; ++i) {
        w.copies[i] = at;
        at += alignUp(size >> (2 * i));
    }
    if (channel == 0) {
        w.orientation = at;
        at += alignUp(quarter);
        w.coarseMask = at;
        at += alignUp(quarter);
        w.edgeMask = at;
        at += alignUp(quarter);
    }
    // Luminance filters its finest level; chroma drops it, so the finest it filters is a
    // quarter plane.
    const size_t plane = alignUp(channel == 0 ? size : quarter);
    w.lowPass = at;
    w.module = at + plane;
    w.gradient = at + 2 * plane;
    w.classes = at + 3 * plane;
    w.chunks = at + 4 * plane;
    at = w.chunks + kMaxRowBands * edgeChunkBytes(channel == 0 ? width : width / 2, chunkRows);
    // The reduction of the whole plane draws the most: one per row and per output column.
    w.offsets = at;
    at += alignUp(static_cast<size_t>(height) + static_cast<size_t>(width / 2));
    // The expansion of a level goes through the gradient planes, and that of the dropped
    // finest chroma level through the three planes after the low-pass one.
    w.bytes = std::max(at, size);
    return w;
}

// out[q] = f(q) over the samples of a w x h level, in row bands on the pool.
template <typename F>
void forLevelSamples(TaskPool* pool, int32_t w, int32_t h, F f) {
    forRowBands(
        pool, h,
        [&](int32_t y0, int32_t y1) {
            const size_t end = static_cast<size_t>(y1) * w;
            for (size_t q = static_cast<size_t>(y0) * w; q < end; ++q) f(q);
            return true;
        },
        w / kCheapPassWeight);
}

// ProcessYUVPyramid in place over a plane's pyramidWork region.
class PlanePyramid {
public:
    PlanePyramid(const PyramidPlane& p, const PyramidTables& t, int32_t* ditherIndex,
                 TaskPool* pool, uint8_t* region, int32_t chunkRows)
        : p_(p),
          t_(t),
          ditherIndex_(ditherIndex),
          pool_(pool),
          chunkRows_(chunkRows),
          dc_(NoiseDetailControls(p.detail)),
          size_(static_cast<size_t>(p.width) * p.height),
          reduced_(region) {
        const PyramidWork at = pyramidWork(p.channel, p.width, p.height, p.levels, chunkRows);
        for (int32_t i = 1; i < p.levels; ++i) copies_[i] = region + at.copies[i];
        orientation_ = region + at.orientation;
        coarseMask_ = region + at.coarseMask;
        edgeMask_ = region + at.edgeMask;
        lowPass_ = region + at.lowPass;
        module_ = region + at.module;
        gradient_ = region + at.gradient;
        classes_ = region + at.classes;
        chunks_ = region + at.chunks;
        offsets_ = region + at.offsets;
        // The reductions' column passes write past the whole plane, where nothing is kept
        // until the reductions are done.
        reduceScratch_ = at.offsets >= size_ + size_ / 4 ? region + size_ : nullptr;
    }

    bool run() {
        reduce();
        for (int32_t i = p_.levels - 1; i >= 0; --i) {
            // Chroma drops its finest detail: the low-pass plane is the result.
            if (p_.channel != 0 && i == 0) {
                ExpandPlane({reduced_, p_.width / 2, p_.height / 2, p_.plane, module_, offsets_,
                             t_.dither4, t_.dither5},
                            ditherIndex_, bandsOf(p_.width, p_.height));
                return true;
            }
            if (!filterLevel(i)) return false;
        }
        return true;
    }

private:
    LevelPlanes levelPlanes(uint8_t* level, int32_t w, int32_t h) const {
        return {level, lowPass_, module_, gradient_, classes_, chunks_, w, h, chunkRows_};
    }

    // The steps of a level in bands sized by the level's samples.
    RowBands bandsOf(int32_t w, int32_t h) const {
        return rowBandsOn(pool_, static_cast<int64_t>(w) * h);
    }

    void reduce() {
        std::memcpy(reduced_, p_.plane, size_);
        for (int32_t i = 0; i < p_.levels; ++i) {
            const int32_t w = p_.width >> i, h = p_.height >> i;
            Transform2DByteBands(reduced_, w, h, ditherIndex_, t_.dither5, reduceScratch_, offsets_,
                                 bandsOf(w, h));
            if (i + 1 < p_.levels) std::memcpy(copies_[i + 1], reduced_, size_ >> (2 * (i + 1)));
        }
        if (p_.channel == 0) {
            std::memset(coarseMask_, 0, size_ / 4);
            std::memset(orientation_, kNoOrientation, size_ / 4);
        }
    }

    // The level's low-pass plane, its gradients and then its detail in its place.
    bool detailOf(uint8_t* level, int32_t w, int32_t h) {
        ExpandPlane({reduced_, w / 2, h / 2, lowPass_, module_, offsets_, t_.dither4, t_.dither5},
                    ditherIndex_, bandsOf(w, h));
        if (!forRowBands(
                pool_, h,
                [&](int32_t y0, int32_t y1) {
                    return gradientRows(module_, gradient_, {level, w, h, w}, {y0, y1},
                                        {t_.sqrtTable, t_.orientTable});
                },
                w))
            return false;
        // Local copies: byte stores could otherwise alias the members.
        uint8_t* const det = level;
        const uint8_t *const low = lowPass_, *const clamp = t_.clampTable;
        forLevelSamples(pool_, w, h, [=](size_t q) { det[q] = clamp[det[q] - low[q] + 255]; });
        return true;
    }

    bool filterLuminanceLevel(int32_t i, uint8_t* level, double k, const double* sigmaRow) {
        const int32_t w = p_.width >> i, h = p_.height >> i;
        const int32_t passes = i <= 1 ? dc_.passes : i == 2 ? dc_.passes2 : 0;
        if (i > 0) std::memset(edgeMask_, 0, static_cast<size_t>(w) * h);
        if (!filterLuminosity(
                levelPlanes(level, w, h), {i > 0 ? edgeMask_ : nullptr, coarseMask_, orientation_},
                {sigmaRow, passes, k * dc_.a0, k * dc_.b0, dc_.t, dc_.u, p_.scale}, pool_, i > 0))
            return false;
        if (i > 0) {
            uint8_t* const mask = coarseMask_;
            const uint8_t *const det = level, *const edges = edgeMask_;
            forLevelSamples(pool_, w, h,
                            [=](size_t q) { mask[q] = (det[q] != 127 && edges[q]) ? 255 : 0; });
        }
        return true;
    }

    bool filterLevel(int32_t i) {
        const int32_t j = p_.levels - 1 - i;
        const int32_t w = p_.width >> i, h = p_.height >> i;
        uint8_t* level = i == 0 ? p_.plane : copies_[i];
        const LMVNProfile* profile = p_.profile;
        const double k = p_.channel == 0   ? profile->gainY[j]
                         : p_.channel == 1 ? profile->gainU[j]
                                           : profile->gainV[j];
        const double* sigmaRow = p_.channel == 0   ? profile->sigmaY[j]
                                 : p_.channel == 1 ? profile->sigmaU[j]
                                                   : profile->sigmaV[j];
        if (!detailOf(level, w, h)) return false;
        const int32_t passes = i <= 1 ? dc_.passes : i == 2 ? dc_.passes2 : 0;
        if (p_.channel == 0) {
            if (!filterLuminanceLevel(i, level, k, sigmaRow)) return false;
        } else if (!filterChromaLevel(levelPlanes(level, w, h), sigmaRow, k, dc_, passes, pool_)) {
            return false;
        }
        uint8_t* const out = i == 0 ? p_.plane : reduced_;
        const uint8_t *const low = lowPass_, *const det = level;
        forLevelSamples(pool_, w, h, [=](size_t q) { out[q] = clamp255(low[q] + det[q] - 127); });
        return true;
    }

    const PyramidPlane& p_;
    const PyramidTables& t_;
    int32_t* ditherIndex_;
    TaskPool* pool_;
    int32_t chunkRows_;
    LMVNDetailControls dc_;
    size_t size_;
    uint8_t* reduced_;
    uint8_t* copies_[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t *orientation_, *coarseMask_, *edgeMask_, *lowPass_, *module_, *gradient_;
    uint8_t *classes_, *chunks_, *offsets_, *reduceScratch_;
};

// ProcessYUVPyramid in place, in row bands on a pool when one is given; `region` is the
// plane's pyramidWork region for chunks of chunkRows rows.
bool pyramidInPlace(const PyramidPlane& p, const PyramidTables& t, int32_t* ditherIndex,
                    TaskPool* pool, uint8_t* region, int32_t chunkRows = kEdgeChunkRows) {
    if (!p.profile || !p.plane || !region || !pyramidArgumentsValid(p.width, p.height, p.levels))
        return false;
    return PlanePyramid(p, t, ditherIndex, pool, region, chunkRows).run();
}

// Bands of a filter call: plane width P, plane height Q, rows S filtered per band, overlap
// rows blended with the previous band.
struct BandGeometry {
    int32_t P, Q, S, overlap;
    bool banded;
};

BandGeometry bandGeometry(int32_t width, int32_t height, int32_t stride, int32_t levels,
                          double memoryBudget) {
    BandGeometry g{};
    const int32_t unit = 1 << levels;
    g.P = (width + unit - 1) / unit * unit;
    if (g.P < kMinPlaneSide) g.P = kMinPlaneSide;
    const double M = static_cast<double>(height) * stride / 1000000.0;
    double budget = memoryBudget;
    if (height % 16 != 0 && memoryBudget < M / 3 && height >= 129) budget = M / 3;
    g.banded = budget > 0.1 && budget < 0.8 * M;
    if (g.banded) {
        int32_t k = NoiseTruncClamp(M / budget + 1, 2, height);
        g.Q = (16 + height / k + 21) / 16 * 16;
        if (g.Q < kMinPlaneSide) g.Q = kMinPlaneSide;
        g.S = g.Q - 22;
        g.overlap = kBandOverlap;
    } else {
        g.overlap = 0;
        g.Q = height % 16 == 0 ? height : (height / 16 + 1) * 16;
        if (g.Q < kMinPlaneSide) g.Q = kMinPlaneSide;
        g.S = g.Q;
    }
    if (g.Q % unit) g.Q = (g.Q + unit - 1) / unit * unit;
    return g;
}

// Working block of a filter call: square roots, orientations, the way back from YUV, clamps,
// dither.
enum : size_t {
    kTableR = kSqrtTableSize + kOrientationTableSize,
    kTableB = kTableR + 65536,
    kTableG = kTableB + 65536,
    kTableClamp = kTableG + 65536 * 2,
    kTableD4 = kTableClamp + 512,
    kTableD5 = kTableD4 + kDitherTableSize,
    kTablesSize = kTableD5 + kDitherTableSize
};

// Working memory of a filter call: the tables, the carried overlap, the Y, U and V planes of a
// band and the pyramid regions. Planes filtered together each have their own region. With
// luminance first, the U and V planes and their regions start where the luminance region
// does (which they may outrun): they are converted only once luminance is done.
struct FilterWork {
    size_t carry, planes[3], regions[3], bytes;
};

FilterWork filterWork(const BandGeometry& g, int32_t levels, bool together) {
    FilterWork f{};
    const size_t planeSize = alignUp(static_cast<size_t>(g.P) * g.Q);
    f.carry = alignUp(kTablesSize);
    size_t at = f.carry + (g.banded ? alignUp(3 * static_cast<size_t>(g.P) * kBandOverlap) : 0);
    const size_t luma = alignUp(pyramidWork(0, g.P, g.Q, levels).bytes);
    const size_t chroma = alignUp(pyramidWork(1, g.P, g.Q, levels).bytes);
    if (together) {
        for (int32_t c = 0; c < 3; ++c) f.planes[c] = at + c * planeSize;
        at += 3 * planeSize;
        f.regions[0] = at;
        f.regions[1] = at + luma;
        f.regions[2] = at + luma + chroma;
        f.bytes = at + luma + 2 * chroma;
    } else {
        f.planes[0] = at;
        f.regions[0] = at + planeSize;
        f.planes[1] = f.regions[0];
        f.planes[2] = f.regions[0] + planeSize;
        f.regions[1] = f.regions[0] + 2 * planeSize;
        f.regions[2] = f.regions[1] + chroma;
        f.bytes = f.regions[0] + std::max(luma, 2 * planeSize + 2 * chroma);
    }
    return f;
}

// Where a filter call writes its rows back: over the rows it read, except the first headRows
// rows, which go to `head`, and the rows from tailFrom on, which go to `tail` (rowBytes apart).
// Both must start as copies of the rows they stand for. The bands are planned as for rows
// rowBytes apart.
struct RowTargets {
    uint8_t* head;
    int32_t headRows;
    uint8_t* tail;
    int32_t tailFrom;
    size_t rowBytes;
};

// NoiseFilterInternal; with a pool (and no callback) each band's three planes are filtered
// at once on it, or with `oneByOne` luminance first and then both chroma planes at once.
// `work` is the call's filterWork memory, or null to allocate it here.
// The 32-bit lanes lo + 65536 hi, for _mm_madd_epi16.
inline __m128i coefficientPair(int32_t lo, int32_t hi) {
    return _mm_set1_epi32(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                             static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}

// NoiseLuma, NoiseChromaU and NoiseChromaV of four 8-bit pixels of 3 or 4 bytes from p, one
// in each 32-bit lane; 16 bytes are read from p.
struct YuvLanes {
    __m128i y, u, v;
};

inline YuvLanes yuvOfFour(const uint8_t* p, const LMVNPixelLayout& l) {
    __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (l.pixelSize == 3)
        words = _mm_unpacklo_epi64(
            _mm_unpacklo_epi32(words, _mm_srli_si128(words, 3)),
            _mm_unpacklo_epi32(_mm_srli_si128(words, 6), _mm_srli_si128(words, 9)));
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i r = _mm_and_si128(_mm_srl_epi32(words, _mm_cvtsi32_si128(8 * l.red)), byte);
    const __m128i g = _mm_and_si128(_mm_srl_epi32(words, _mm_cvtsi32_si128(8 * l.green)), byte);
    const __m128i b = _mm_and_si128(_mm_srl_epi32(words, _mm_cvtsi32_si128(8 * l.blue)), byte);
    const __m128i g16 = _mm_slli_epi32(g, 16);
    const __m128i rg = _mm_or_si128(r, g16), bg = _mm_or_si128(b, g16);
    const __m128i chromaBias = _mm_set1_epi32(522240);
    YuvLanes out;
    out.y = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(rg, coefficientPair(1224, 2403)),
                                         _mm_madd_epi16(_mm_or_si128(b, _mm_set1_epi32(1 << 16)),
                                                        coefficientPair(469, 2048))),
                           12);
    out.u =
        _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(bg, coefficientPair(2048, -1357)),
                                                   _mm_madd_epi16(r, coefficientPair(-691, 0))),
                                     chromaBias),
                       12);
    out.v =
        _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(rg, coefficientPair(2048, -1713)),
                                                   _mm_madd_epi16(b, coefficientPair(-335, 0))),
                                     chromaBias),
                       12);
    return out;
}

// Eight bytes of two groups of four lanes (each 0..255).
inline void storeEight(uint8_t* to, __m128i a, __m128i b) {
    const __m128i words = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(words, words));
}

// The planes of the first pixels of an 8-bit row, eight at a time while 16 bytes can be read
// from the last group of four: luma with y, chroma U with u, chroma V with v. The count done.
int32_t yuvRowStart(const uint8_t* row, const LMVNPixelLayout& l, int32_t width, uint8_t* py,
                    uint8_t* pu, uint8_t* pv) {
    if (l.wide || (l.pixelSize != 3 && l.pixelSize != 4)) return 0;
    const int64_t rowBytes = static_cast<int64_t>(width) * l.pixelSize;
    int32_t x = 0;
    for (; (static_cast<int64_t>(x) + 4) * l.pixelSize + 16 <= rowBytes; x += 8) {
        const uint8_t* p = row + static_cast<ptrdiff_t>(x) * l.pixelSize;
        const YuvLanes a = yuvOfFour(p, l), b = yuvOfFour(p + 4 * l.pixelSize, l);
        if (py) storeEight(py + x, a.y, b.y);
        if (pu) storeEight(pu + x, a.u, b.u);
        if (pv) storeEight(pv + x, a.v, b.v);
    }
    return x;
}

// (weightV x filtered + weightW x the pixel's own luma) >> 8 of the first pixels of an 8-bit
// row into `mixed`, eight at a time while 16 bytes can be read from the last group of four.
// The count done.
int32_t mixedLumaStart(const uint8_t* row, const LMVNPixelLayout& l, int32_t width,
                       const uint8_t* filtered, int32_t weightV, int32_t weightW, uint8_t* mixed) {
    if (l.wide || (l.pixelSize != 3 && l.pixelSize != 4)) return 0;
    const int64_t rowBytes = static_cast<int64_t>(width) * l.pixelSize;
    const __m128i weights = coefficientPair(weightV, weightW), zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; (static_cast<int64_t>(x) + 4) * l.pixelSize + 16 <= rowBytes; x += 8) {
        const uint8_t* p = row + static_cast<ptrdiff_t>(x) * l.pixelSize;
        const __m128i own = _mm_packs_epi32(yuvOfFour(p, l).y, yuvOfFour(p + 4 * l.pixelSize, l).y);
        const __m128i smooth = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(filtered + x)), zero);
        const __m128i low =
            _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(smooth, own), weights), 8);
        const __m128i high =
            _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(smooth, own), weights), 8);
        storeEight(mixed + x, low, high);
    }
    return x;
}

// The image and settings of one filter call. With a pool (and no callback) each band's three
// planes are filtered at once on it, or with `oneByOne` luminance first and then both chroma
// planes at once; `targets` redirects rows written back.
struct FilterCall {
    uint8_t* pixels;
    uint8_t layout;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t levels;
    double scale;
    int32_t strength;
    int32_t detail;
    double memoryBudget;
    LMVNProgress callback;
    const LMVNProfile* profile;
    TaskPool* pool;
    uint8_t* work;
    bool oneByOne;
    const RowTargets* targets;
};

// Builds table t (0 dither, 1 the red and blue ways back from YUV, 2 the green one and the
// clamps) in the working block.
void buildFilterTable(uint8_t* base, int32_t t) {
    uint8_t* tableR = base + kTableR;
    uint8_t* tableB = base + kTableB;
    int16_t* tableG = reinterpret_cast<int16_t*>(base + kTableG);
    if (t == 0) {
        NoiseDitherGenerator generator(1);
        for (int32_t i = 0; i < kDitherTableSize; ++i) {
            base[kTableD4 + i] = static_cast<uint8_t>(generator() & 15u);
            base[kTableD5 + i] = static_cast<uint8_t>(generator() & 31u);
        }
    } else if (t == 1) {
        for (int32_t y = 0; y < 256; ++y) {
            for (int32_t c = 0; c < 256; ++c) {
                tableR[y * 256 + c] = clamp255(y + static_cast<int32_t>(1.4022 * (c - 127) + 0.5));
                tableB[y * 256 + c] = clamp255(y + static_cast<int32_t>(1.7708 * (c - 127) + 0.5));
            }
        }
    } else {
        for (int32_t u = 0; u < 256; ++u) {
            for (int32_t v = 0; v < 256; ++v) {
                int32_t g = static_cast<int32_t>(0.3456 * (u - 127) + 0.7145 * (v - 127) + 0.5);
                tableG[u * 256 + v] = static_cast<int16_t>(g < -256 ? -256 : g > 256 ? 256 : g);
            }
        }
        for (int32_t i = 0; i < 512; ++i) base[kTableClamp + i] = clamp255(i - 128);
    }
}

// The bands of one filter call: each band's rows to Y, U and V planes, the planes filtered,
// the overlap with the previous band blended, and the rows back to RGB.
class BandFilter {
public:
    BandFilter(const FilterCall& call, const BandGeometry& g, const FilterWork& layout,
               uint8_t* base)
        : c_(call),
          l_(NoisePixelLayout(call.layout)),
          g_(g),
          base_(base),
          // The gradients compute the values of the square root and orientation tables.
          tables_{nullptr, nullptr, base + kTableClamp, base + kTableD4, base + kTableD5},
          together_(call.pool && !call.callback && !call.oneByOne),
          rowPool_(call.callback ? nullptr : call.pool),
          // Strength weights; they sum to 256 so that strength 0 keeps the luminance.
          weightV_(call.strength * 256 / 100),
          weightW_(256 - weightV_),
          carrySize_(static_cast<size_t>(g.P) * kBandOverlap),
          plane_{base + layout.planes[0], base + layout.planes[1], base + layout.planes[2]},
          carry_(base + layout.carry),
          region_{base + layout.regions[0], base + layout.regions[1], base + layout.regions[2]} {}

    // 1 done, 0 stopped by the callback, 3 failed.
    int32_t run() {
        // The tables do not depend on one another: with a pool they are built at once.
        if (c_.pool)
            c_.pool->runGroup(3, [&](int32_t t) { buildFilterTable(base_, t); });
        else
            for (int32_t t = 0; t < 3; ++t) buildFilterTable(base_, t);
        for (int32_t r = 0; r < c_.height; r += g_.S) {
            if (report(r)) return 0;
            const int32_t filtered = filterPlanes(r);
            if (filtered != 1) return filtered;
            if (report(r + static_cast<int64_t>(g_.S) * 4 / 5)) return 0;
            if (g_.banded && r > 0) blendOverlap();
            writeBack(r);
            // Carry the overlap rows to the next band.
            if (g_.banded && g_.overlap > 0)
                for (int32_t c = 0; c < 3; ++c)
                    std::memcpy(carry_ + c * carrySize_,
                                plane_[c] + static_cast<size_t>(g_.S) * g_.P, carrySize_);
        }
        return 1;
    }

private:
    bool report(int64_t position) const {
        return c_.callback && c_.callback(static_cast<int>(10 + position * 90 / c_.height), 100);
    }

    uint8_t* target(int32_t y) const {
        const RowTargets* t = c_.targets;
        if (t && y < t->headRows) return t->head + y * t->rowBytes;
        if (t && y >= t->tailFrom) return t->tail + (y - t->tailFrom) * t->rowBytes;
        return c_.pixels + static_cast<ptrdiff_t>(y) * c_.stride;
    }

    // One row of the band to YUV (channel c only for c = 0, 1, 2; U and V for c = 3; all for
    // c < 0), repeating the last column.
    void convertRow(const uint8_t* row, int32_t y, int32_t c) const {
        // Locals: the byte stores could otherwise alias the members.
        const LMVNPixelLayout l = l_;
        const int32_t P = g_.P, width = c_.width;
        uint8_t* py = plane_[0] + static_cast<size_t>(y) * P;
        uint8_t* pu = plane_[1] + static_cast<size_t>(y) * P;
        uint8_t* pv = plane_[2] + static_cast<size_t>(y) * P;
        const bool wantY = c <= 0, wantU = c < 0 || c == 1 || c == 3, wantV = c < 0 || c >= 2;
        int32_t x = yuvRowStart(row, l, width, wantY ? py : nullptr, wantU ? pu : nullptr,
                                wantV ? pv : nullptr);
        for (; x < P; ++x) {
            const uint8_t* px =
                row + static_cast<ptrdiff_t>(x < width ? x : width - 1) * l.pixelSize;
            const int32_t R = px[l.red], G = px[l.green], B = px[l.blue];
            if (wantY) py[x] = static_cast<uint8_t>(NoiseLuma(R, G, B));
            if (wantU) pu[x] = static_cast<uint8_t>(NoiseChromaU(R, G, B));
            if (wantV) pv[x] = static_cast<uint8_t>(NoiseChromaV(R, G, B));
        }
    }

    // The band from row r to YUV, repeating the last row.
    void convert(int32_t r, int32_t c) const {
        forRowBands(
            rowPool_, g_.Q,
            [&](int32_t y0, int32_t y1) {
                for (int32_t y = y0; y < y1; ++y) {
                    const int32_t sy = r + y < c_.height ? r + y : c_.height - 1;
                    convertRow(c_.pixels + static_cast<ptrdiff_t>(sy) * c_.stride, y, c);
                }
                return true;
            },
            g_.P);
    }

    bool filterPlane(int32_t c, int32_t* index, TaskPool* pool) const {
        const PyramidPlane p{plane_[c], g_.P, g_.Q, c_.levels, c, c_.scale, c_.detail, c_.profile};
        return pyramidInPlace(p, tables_, index, pool, region_[c]);
    }

    // Planes first..2 at once, each from the dither index the planes before it would have
    // left.
    bool filterAtOnce(int32_t first) {
        int32_t start[3] = {ditherIndex_, ditherIndex_, ditherIndex_};
        for (int32_t c = first + 1; c < 3; ++c) {
            start[c] = start[c - 1];
            skipPyramidDither(&start[c], tables_.dither5, g_.P, g_.Q, c_.levels);
        }
        ditherIndex_ = start[2];
        skipPyramidDither(&ditherIndex_, tables_.dither5, g_.P, g_.Q, c_.levels);
        std::atomic<bool> failed{false};
        c_.pool->runGroup(3 - first, [&](int32_t k) {
            const int32_t c = first + k;
            int32_t index = start[c];
            if (!filterPlane(c, &index, c_.pool)) failed = true;
        });
        return !failed;
    }

    // The three planes of the band from row r: 1 done, 0 stopped, 3 failed.
    int32_t filterPlanes(int32_t r) {
        if (together_) {
            convert(r, -1);
            return filterAtOnce(0) ? 1 : 3;
        }
        if (c_.pool && !c_.callback) {
            convert(r, 0);
            if (!filterPlane(0, &ditherIndex_, c_.pool)) return 3;
            convert(r, 3);
            return filterAtOnce(1) ? 1 : 3;
        }
        for (int32_t c = 0; c < 3; ++c) {
            if (report(r + static_cast<int64_t>(g_.S) * (c + 1) / 5)) return 0;
            convert(r, c);
            if (!filterPlane(c, &ditherIndex_, nullptr)) return 3;
        }
        return 1;
    }

    // The overlap rows blended with those carried from the previous band.
    void blendOverlap() {
        const int32_t P = g_.P;
        for (int32_t c = 0; c < 3; ++c) {
            for (int32_t u = 0; u < kBandOverlap; ++u) {
                uint8_t* row = plane_[c] + static_cast<size_t>(u) * P;
                const uint8_t* held = carry_ + c * carrySize_ + static_cast<size_t>(u) * P;
                for (int32_t x = 0; x < P; ++x)
                    row[x] = static_cast<uint8_t>((5 + u * row[x] + (11 - u) * held[x]) / 11);
            }
        }
    }

    // Row y back to RGB (at plane offset `off`), mixing the filtered luminance with the
    // pixel's own; `mixed` holds a row of mixed luminance or is empty.
    void writeRow(uint8_t* row, size_t off, std::vector<uint8_t>& mixed) const {
        // Locals: the byte stores could otherwise alias the members.
        const LMVNPixelLayout l = l_;
        const int32_t width = c_.width, weightV = weightV_, weightW = weightW_;
        const uint8_t* tableR = base_ + kTableR;
        const uint8_t* tableB = base_ + kTableB;
        const auto* tableG = reinterpret_cast<const int16_t*>(base_ + kTableG);
        const uint8_t* py = plane_[0] + off;
        const uint8_t* pu = plane_[1] + off;
        const uint8_t* pv = plane_[2] + off;
        const uint8_t* const mixedRow = mixed.data();
        const int32_t mixedDone =
            mixed.empty() ? 0 : mixedLumaStart(row, l, width, py, weightV, weightW, mixed.data());
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = row + static_cast<ptrdiff_t>(x) * l.pixelSize;
            const int32_t Y =
                x < mixedDone
                    ? mixedRow[x]
                    : (weightV * py[x] + weightW * NoiseLuma(px[l.red], px[l.green], px[l.blue])) >>
                          8;
            const int32_t U = pu[x], V = pv[x];
            px[l.blue] = tableB[Y * 256 + U];
            px[l.green] = clamp255(Y - tableG[U * 256 + V]);
            px[l.red] = tableR[Y * 256 + V];
        }
    }

    void writeBack(int32_t r) const {
        const int32_t end = r + g_.S < c_.height ? r + g_.S : c_.height;
        forRowBands(
            rowPool_, end - r,
            [&](int32_t y0, int32_t y1) {
                std::vector<uint8_t> mixed;
                try {
                    mixed.resize(static_cast<size_t>(c_.width));
                } catch (const std::bad_alloc&) {
                    mixed.clear();  // every pixel one by one
                }
                for (int32_t y = r + y0; y < r + y1; ++y)
                    writeRow(target(y), static_cast<size_t>(y - r) * g_.P, mixed);
                return true;
            },
            c_.width);
    }

    const FilterCall& c_;
    const LMVNPixelLayout l_;
    const BandGeometry& g_;
    uint8_t* base_;
    const PyramidTables tables_;
    const bool together_;
    TaskPool* const rowPool_;
    const int32_t weightV_, weightW_;
    const size_t carrySize_;
    uint8_t* const plane_[3];
    uint8_t* const carry_;
    uint8_t* const region_[3];
    int32_t ditherIndex_ = 0;
};

int32_t filterBands(const FilterCall& callIn) {
    FilterCall call = callIn;
    if (!call.pixels || !call.profile || call.width <= 0 || call.height <= 0 || call.levels < 1 ||
        call.levels > 4)
        return 3;
    const LMVNPixelLayout l = NoisePixelLayout(call.layout);
    if (call.stride < static_cast<int64_t>(call.width) * l.pixelSize) return 3;
    call.strength = std::min(std::max(call.strength, 0), 100);

    const BandGeometry g =
        bandGeometry(call.width, call.height,
                     call.targets ? static_cast<int32_t>(call.targets->rowBytes) : call.stride,
                     call.levels, call.memoryBudget);
    const bool together = call.pool && !call.callback && !call.oneByOne;
    const FilterWork layoutOf = filterWork(g, call.levels, together);
    std::unique_ptr<uint8_t, decltype(&std::free)> owned(nullptr, &std::free);
    uint8_t* work = call.work;
    if (!work) {
        owned.reset(static_cast<uint8_t*>(std::malloc(layoutOf.bytes)));
        if (!owned) return 3;
        work = owned.get();
    }
    return BandFilter(call, g, layoutOf, work).run();
}

// Bytes a filter call of these dimensions works in.
size_t filterWorkBytes(int32_t width, int32_t height, int32_t stride, int32_t levels,
                       double memoryBudget, bool together) {
    return filterWork(bandGeometry(width, height, stride, levels, memoryBudget), levels, together)
        .bytes;
}

// NoiseFilter, with its planes filtered on a pool when one is given.
// `call` gives the pixels, memory budget, callback, profile and how the planes run; its
// levels, scale, strength and detail come from the parameters.
int32_t noiseFilterWith(const LMVNParams* params, int32_t preset, const FilterCall& call,
                        void* hostRecord) {
    StoreNoiseHostRecord(hostRecord);
    if (!params || !call.profile || !call.pixels) return 3;
    if (params->iStrength < 0 || params->iStrength > 100 || params->iDetail < 0 ||
        params->iDetail > 20)
        return 3;
    LMVNProfile p;
    ScaledownNoiseProfile(&p, call.profile, 1.0);
    if (preset == 1) {
        p.gainY[0] *= 1.520875;
        p.gainY[1] *= 1.3225;
        p.gainY[2] *= 1.15;
    } else if (preset == 2) {
        p.gainY[0] *= 1.5625;
        p.gainY[1] *= 1.25;
        p.gainY[3] *= 0.8;
    }
    if (preset == 1 || preset == 2) {
        p.gainU[0] *= 0.8;
        p.gainV[0] *= 0.8;
        p.gainU[1] *= 0.9;
        p.gainV[1] *= 0.9;
    }
    FilterCall scaled = call;
    scaled.levels = 4;
    scaled.scale = 2.0;
    scaled.strength = params->iStrength;
    scaled.detail = params->iDetail;
    scaled.profile = &p;
    switch (filterBands(scaled)) {
        case 1:
            return 0;
        case 0:
            return 1;
        default:
            return 3;
    }
}

}  // namespace

extern "C" {

int32_t ScaledownNoiseProfile(LMVNProfile* out, const LMVNProfile* in, double scale) {
    if (!in || !out) return 4;
    const LMVNProfile src = *in;                                // out may be in
    const int32_t result = (scale >= 0 && scale <= 1) ? 0 : 3;  // NaN too
    double w = scale;
    if (std::isnan(w)) w = 1;
    if (w < 0.125) w = 0.125;
    if (w > 1) w = 1;
    LMVNProfile dst;
    for (int32_t j = 0; j < 4; ++j) putStep(dst, j, stepOf(dst, -1));
    auto at = [&](int32_t j) { return stepOf(src, j); };
    if (w > kBound08) {
        for (int32_t j = 0; j < 4; ++j) putStep(dst, j, at(j));
    } else if (w > kBound06) {
        const double f = 2 * (w - 0.5);
        for (int32_t j = 0; j < 4; ++j) putStep(dst, j, mixSteps(at(j - 1), at(j), f));
    } else if (w > kBound04) {
        for (int32_t j = 1; j < 4; ++j) putStep(dst, j, at(j - 1));
    } else if (w > kBound03) {
        const double f = 4 * (w - 0.25);
        for (int32_t j = 1; j < 4; ++j) putStep(dst, j, mixSteps(at(j - 2), at(j - 1), f));
    } else if (w > kBound02) {
        for (int32_t j = 2; j < 4; ++j) putStep(dst, j, at(j - 2));
    } else if (w > kBound015) {
        const double f = 8 * (w - 0.125);
        for (int32_t j = 2; j < 4; ++j) putStep(dst, j, mixSteps(at(j - 3), at(j - 2), f));
    } else {
        putStep(dst, 3, at(0));
    }
    *out = dst;
    return result;
}

bool FilterLuminosity(uint8_t* edgeMask, uint8_t* detail, const uint8_t* lowPass,
                      const uint8_t* level, const uint8_t* coarseEdgeMask, uint8_t* orientation,
                      int32_t width, int32_t height, const double* sigmaRow, int32_t passes,
                      double a, double b, double c, double d, double e, const uint8_t* sqrtTable,
                      const uint8_t* orientTable) {
    if (!detail || !lowPass || !level || !orientation || !sigmaRow || width < 2 || height < 2)
        return false;
    const int32_t chunkRows = std::min(kEdgeChunkRows, height);
    const size_t size = alignUp(static_cast<size_t>(width) * height);
    NoiseBuffer work(3 * size + edgeChunkBytes(width, chunkRows));
    if (!work) return false;
    uint8_t *const module = work.get(), *const gradient = module + size,
                   *const classes = gradient + size;
    return gradientRows(module, gradient, {level, width, height, width}, {0, height},
                        {sqrtTable, orientTable}) &&
           filterLuminosity({detail, lowPass, module, gradient, classes, classes + size, width,
                             height, chunkRows},
                            {edgeMask, coarseEdgeMask, orientation},
                            {sigmaRow, passes, a, b, c, d, e}, nullptr, true);
}

bool ProcessYUVPyramid(const uint8_t* planeIn, uint8_t* planeOut, int32_t width, int32_t height,
                       int32_t levels, int32_t channel, double scale, int32_t detail,
                       const LMVNProfile* profile, const uint8_t* sqrtTable,
                       const uint8_t* orientTable, const uint8_t* clampTable, int32_t* ditherIndex,
                       const uint8_t* dither4, const uint8_t* dither5) {
    return ProcessYUVPyramidInChunks(
        planeIn, {planeOut, width, height, levels, channel, scale, detail, profile},
        {sqrtTable, orientTable, clampTable, dither4, dither5}, ditherIndex, kEdgeChunkRows, 1);
}

int32_t NoiseFilterInternal(uint8_t* pixels, uint8_t layout, int32_t width, int32_t height,
                            int32_t stride, int32_t levels, double scale, int32_t strength,
                            int32_t detail, double memoryBudget, LMVNProgress callback,
                            const LMVNProfile* profile) {
    return filterBands({pixels, layout, width, height, stride, levels, scale, strength, detail,
                        memoryBudget, callback, profile, nullptr, nullptr, false, nullptr});
}

int32_t NoiseFilter(const LMVNParams* params, int32_t preset, uint8_t* pixels, uint8_t layout,
                    int32_t width, int32_t height, double memoryBudget, int32_t stride,
                    LMVNProgress callback, void* hostRecord, const LMVNProfile* profile) {
    return noiseFilterWith(params, preset,
                           {pixels, layout, width, height, stride, 0, 0.0, 0, 0, memoryBudget,
                            callback, profile, nullptr, nullptr, false, nullptr},
                           hostRecord);
}

void* ApplyFilterThread(void* stripRecord) {
    auto* s = static_cast<LMVNStripRecord*>(stripRecord);
    s->result = NoiseFilter(s->params, s->preset, s->pixels, static_cast<uint8_t>(s->layout),
                            s->width, s->rows, 0.0, s->stride, nullptr, nullptr, s->profile);
    return reinterpret_cast<void*>(static_cast<intptr_t>(s->result != 0));
}

int32_t NoiseFilterMT(const LMVNParams* params, int32_t preset, uint8_t* pixels, uint8_t layout,
                      int32_t width, int32_t height, int32_t stride, LMVNProgress callback,
                      void* hostRecord, const LMVNProfile* profile) {
    (void)callback, (void)hostRecord;
    if (!pixels || height <= 0) return 3;
    int32_t c = height / 8;
    if (c % 32 != 0) c = (c - 1) / 32 * 32;
    // Low images would get strips of 0 rows: filter them as one strip.
    if (c <= 0) c = height;
    const int32_t count = (height + c - 1) / c;
    LMVNStripRecord* strips = static_cast<LMVNStripRecord*>(
        std::calloc(static_cast<size_t>(count), sizeof(LMVNStripRecord)));
    if (!strips) return 3;
    for (int32_t k = 0; k < count; ++k) {
        LMVNStripRecord& s = strips[k];
        const int32_t first = k * c;
        s.params = params;
        s.preset = preset;
        s.pixels = pixels + static_cast<ptrdiff_t>(first) * stride;
        s.layout = layout;
        s.width = width;
        s.rows = height - first < c ? height - first : c;
        s.stride = stride;
        s.profile = profile;
    }
    runJobs(count, count, [&](int32_t k) { ApplyFilterThread(&strips[k]); });
    std::free(strips);
    return 0;
}

int32_t RemoveNoisePreset(LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset,
                          int32_t strengthOffset, int32_t detailOffset, int32_t threads) {
    const size_t imageBytes =
        image && image->height > 0 && image->stride > 0
            ? static_cast<size_t>(image->height) * static_cast<size_t>(image->stride)
            : 0;
    return RemoveNoiseWithin(image, block, preset, strengthOffset, detailOffset, threads,
                             std::max(kStripMemoryBudget, imageBytes / 100 * kStripBudgetShare));
}

int32_t RemoveNoise(LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset, int32_t strengthOffset,
                    int32_t detailOffset, int32_t threads) {
    return RemoveNoisePreset(image, block, preset, strengthOffset, detailOffset, threads);
}

}  // extern "C"

bool ProcessYUVPyramidInChunks(const uint8_t* planeIn, const PyramidPlane& plane,
                               const PyramidTables& tables, int32_t* ditherIndex, int32_t chunkRows,
                               int32_t threads) {
    if (!plane.profile || !planeIn || !plane.plane ||
        !pyramidArgumentsValid(plane.width, plane.height, plane.levels) || chunkRows < 1)
        return false;
    chunkRows = std::min(chunkRows, plane.height);
    NoiseBuffer work(
        pyramidWork(plane.channel, plane.width, plane.height, plane.levels, chunkRows).bytes);
    if (!work) return false;
    std::memmove(plane.plane, planeIn, static_cast<size_t>(plane.width) * plane.height);
    const auto filter = [&](TaskPool* pool) {
        return pyramidInPlace(plane, tables, ditherIndex, pool, work.get(), chunkRows);
    };
    if (threads <= 1) return filter(nullptr);
    // Row bands run as the groups of a top job.
    TaskPool pool(threads);
    bool ok = false;
    pool.run(1, [&](int32_t) { ok = filter(&pool); });
    return ok;
}

namespace {

// The parameters and the profile of a preset for this image; false when nothing usable was
// measured.
bool presetProfile(const LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset,
                   LMVNParams* params, LMVNProfile* working) {
    *params = LMVNParams{block->iISO, 0, 0, 0, block->szCameraModel};
    PrefillParams(params, preset);
    const bool level5 = params->iNoiseLevel == 5;
    const LMVNProfile* measured = level5 ? block->pProfile5 : block->pProfile0;
    if ((level5 ? block->iStatus5 : block->iStatus0) != 0 || !measured) return false;
    const double scale =
        block->iWidth > 0 ? static_cast<double>(image->width) / block->iWidth : 1.0;
    ScaledownNoiseProfile(working, measured, scale);
    return true;
}

// The strips of one removal and the memory they work in: per strip in flight, the filter's
// memory; per boundary between strips, copies of the overlap rows for each side.
struct StripRun {
    LMVNStrip plan[kMaxNoiseStrips];
    int32_t count = 0;
    size_t row = 0;  // bytes of a pixel row
    bool together = true;
    size_t slotBytes = 0, sideBytes = 0, sidesBytes = 0;
    int32_t inFlight = 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{nullptr, &std::free};

    uint8_t* tail(int32_t k) const { return memory.get() + 2 * static_cast<size_t>(k) * sideBytes; }
    uint8_t* head(int32_t k) const { return tail(k - 1) + sideBytes; }
    uint8_t* slot(int32_t s) const {
        return memory.get() + sidesBytes + static_cast<size_t>(s) * slotBytes;
    }
};

size_t stripSlotBytes(const StripRun& run, int32_t width, bool together) {
    size_t bytes = 0;
    for (int32_t k = 0; k < run.count; ++k)
        bytes = std::max(bytes, filterWorkBytes(width, run.plan[k].copied,
                                                static_cast<int64_t>(run.row), 4, 0.0, together));
    return alignUp(bytes);
}

// All the working memory, taken before any pixel is written. Strips whose planes are filtered
// together take more memory than one plane after the other; strips in flight stay within the
// budget, but one always runs. False when not even that fits.
bool takeStripMemory(StripRun& run, int32_t width, int32_t threads, size_t budget) {
    run.slotBytes = stripSlotBytes(run, width, true);
    if (run.slotBytes > budget) {
        run.together = false;
        run.slotBytes = stripSlotBytes(run, width, false);
    }
    run.sideBytes = kOverlapRows * run.row;
    run.sidesBytes = alignUp(2 * static_cast<size_t>(run.count - 1) * run.sideBytes);
    run.inFlight = static_cast<int32_t>(std::min<size_t>(
        std::min(run.count, std::max(threads, 1)), std::max<size_t>(1, budget / run.slotBytes)));
    while (!run.memory) {
        run.memory.reset(
            static_cast<uint8_t*>(std::malloc(run.sidesBytes + run.inFlight * run.slotBytes)));
        if (!run.memory && --run.inFlight == 0) return false;
    }
    return true;
}

void copyOverlapRows(const StripRun& run, const uint8_t* pixels, int32_t stride) {
    for (int32_t k = 0; k + 1 < run.count; ++k)
        for (int32_t r = 0; r < kOverlapRows; ++r) {
            const uint8_t* from =
                pixels + static_cast<ptrdiff_t>(run.plan[k + 1].firstRow + r) * stride;
            std::memcpy(run.tail(k) + r * run.row, from, run.row);
            std::memcpy(run.head(k + 1) + r * run.row, from, run.row);
        }
}

// Cross-fades the overlap rows between neighbouring strips.
void crossFadeStrips(const StripRun& run, LMVIMAGE* image, const LMVNPixelLayout& l,
                     int32_t threads) {
    auto* pixels = static_cast<uint8_t*>(image->data);
    const int32_t samples = 3;
    const int32_t sampleBytes = l.wide ? 2 : 1;
    runJobs(run.count - 1, threads, [&](int32_t k) {
        for (int32_t r = 0; r < kOverlapRows; ++r) {
            const int32_t wB = (r * 255) >> 4, wA = 255 - wB;
            const uint8_t* a = run.tail(k) + r * run.row;
            const uint8_t* b = run.head(k + 1) + r * run.row;
            uint8_t* out =
                pixels + static_cast<ptrdiff_t>(run.plan[k + 1].firstRow + r) * image->stride;
            for (int32_t x = 0; x < image->width; ++x) {
                const size_t p = static_cast<size_t>(x) * l.pixelSize;
                // 16-bit samples blend their high bytes: the filter never changes a low byte.
                for (int32_t s = 0; s < samples; ++s) {
                    const size_t i = p + s * sampleBytes + (sampleBytes - 1);
                    out[i] = static_cast<uint8_t>((a[i] * wA + b[i] * wB) / 255);
                }
            }
        }
    });
}

}  // namespace

int32_t RemoveNoiseWithin(LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset,
                          int32_t strengthOffset, int32_t detailOffset, int32_t threads,
                          size_t budget) {
    if (!block || (block->iStatus0 != 0 && block->iStatus5 != 0)) return LMVN_REMOVE_NO_PROFILE;
    if (!image || !image->data || image->width <= 0 || image->height <= 0)
        return LMVN_REMOVE_FAILED;
    const uint8_t layout = NoiseLayoutFlags(image->format);
    const LMVNPixelLayout l = NoisePixelLayout(layout);
    const int64_t rowBytes = static_cast<int64_t>(image->width) * l.pixelSize;
    if (image->stride < rowBytes || rowBytes > INT32_MAX) return LMVN_REMOVE_FAILED;

    LMVNParams params;
    LMVNProfile working;
    if (!presetProfile(image, block, preset, &params, &working)) return LMVN_REMOVE_NO_PROFILE;
    AdjustNoiseParams(&params, strengthOffset, detailOffset);

    uint8_t* pixels = static_cast<uint8_t*>(image->data);
    const int32_t height = image->height, stride = image->stride;
    StripRun run;
    run.count = PlanNoiseStrips(height, threads, run.plan);
    if (run.count == 0) {
        const int32_t r = NoiseFilter(&params, preset, pixels, layout, image->width, height, 0.0,
                                      stride, nullptr, nullptr, &working);
        return r == 0 ? LMVN_REMOVE_OK : LMVN_REMOVE_FAILED;
    }
    run.row = static_cast<size_t>(rowBytes);
    if (!takeStripMemory(run, image->width, threads, budget)) return LMVN_REMOVE_FAILED;
    copyOverlapRows(run, pixels, stride);

    // The strips on the engine's threads, at most inFlight at once, the planes of each on the
    // pool too. Each strip filters its rows in place: the rows only it reads go straight back,
    // the overlap rows to their copies for the cross-fade.
    int32_t results[kMaxNoiseStrips];
    std::atomic<int32_t> next{0};
    const int32_t count = run.count;
    TaskPool pool(std::min(threads, 3 * count));
    pool.run(run.inFlight, [&](int32_t slot) {
        uint8_t* work = run.slot(slot);
        for (int32_t k = next++; k < count; k = next++) {
            const LMVNStrip& s = run.plan[k];
            const RowTargets targets{k > 0 ? run.head(k) : nullptr, k > 0 ? kOverlapRows : 0,
                                     k + 1 < count ? run.tail(k) : nullptr,
                                     k + 1 < count ? s.rows : s.copied, run.row};
            const FilterCall call{pixels + static_cast<ptrdiff_t>(s.firstRow) * stride,
                                  layout,
                                  image->width,
                                  s.copied,
                                  stride,
                                  0,
                                  0.0,
                                  0,
                                  0,
                                  0.0,
                                  nullptr,
                                  &working,
                                  &pool,
                                  work,
                                  !run.together,
                                  &targets};
            results[k] = noiseFilterWith(&params, preset, call, nullptr);
        }
    });
    crossFadeStrips(run, image, l, threads);

    // Any strip that failed fails the removal.
    for (int32_t k = 0; k < count; ++k)
        if (results[k] != 0) return LMVN_REMOVE_FAILED;
    return LMVN_REMOVE_OK;
}
