// Noise removal: profile scaling, the YUV pyramid filter, band and strip drivers.
#include "noise_remove.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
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

inline int32_t binOf(int32_t v) { return v / 28 < 8 ? v / 28 : 8; }
inline uint8_t clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Threshold of every pixel by its low-pass value v: trunc(gain * sigma(bin of v) + 0.5),
// limited to 0..255.
void thresholdPlane(uint8_t* plane, const uint8_t* lowPass, size_t size, const double* sigmaRow,
                    double gain) {
    uint8_t table[256];
    for (int32_t v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(NoiseTruncClamp(gain * sigmaRow[binOf(v)] + 0.5, 0, 255));
    for (size_t i = 0; i < size; ++i) plane[i] = table[lowPass[i]];
}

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

// Rows y0..y1-1 of one smoothing pass, reading the pass's copy in scratch.
void smoothRows(uint8_t* plane, const uint8_t* orientation, const uint8_t* scratch,
                int32_t width, int32_t height, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t up = y > 0 ? -width : 0;
        const int32_t down = y < height - 1 ? width : 0;
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            const int32_t left = x > 0 ? -1 : 0;
            const int32_t right = x < width - 1 ? 1 : 0;
            int32_t o1, o2;
            switch (orientation[i]) {
                case 0: o1 = up, o2 = down; break;
                case 2: o1 = left, o2 = right; break;
                case 1: o1 = up + right, o2 = down + left; break;
                case 3: o1 = down + right, o2 = up + left; break;
                default: continue;
            }
            const uint8_t* s = scratch + i;
            plane[i] = static_cast<uint8_t>((s[o1] + s[0] + s[o2] + 1) / 3);
        }
    }
}

// Runs rows(first, last) over rows 0..height-1: with a pool in up to eight bands of at least
// 32 rows at once, else in one call. False when any call returns false.
template <typename Rows>
bool forRowBands(TaskPool* pool, int32_t height, const Rows& rows) {
    constexpr int32_t kBandRows = 32;
    const int32_t bands = pool ? std::min<int32_t>(8, height / kBandRows) : 1;
    if (bands < 2) return rows(0, height);
    std::atomic<bool> ok{true};
    pool->runGroup(bands, [&](int32_t b) {
        const auto first = [&](int32_t k) {
            return static_cast<int32_t>(static_cast<int64_t>(height) * k / bands);
        };
        if (!rows(first(b), first(b + 1))) ok = false;
    });
    return ok;
}

// Replaces each detail sample by the mean of three samples along its orientation. With a
// pool, each pass is copied and then smoothed in bands of rows on it.
void smoothAlongOrientation(uint8_t* plane, const uint8_t* orientation, int32_t width,
                            int32_t height, int32_t passes, uint8_t* scratch,
                            TaskPool* pool = nullptr) {
    for (int32_t pass = 0; pass < passes; ++pass) {
        forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
            const size_t from = static_cast<size_t>(y0) * width;
            std::memcpy(scratch + from, plane + from, static_cast<size_t>(y1 - y0) * width);
            return true;
        });
        forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
            smoothRows(plane, orientation, scratch, width, height, y0, y1);
            return true;
        });
    }
}

// Row bands of forRowBands, for the pixel steps that take them.
RowBands rowBandsOn(TaskPool* pool) {
    return [pool](int32_t count, const std::function<void(int32_t, int32_t)>& rows) {
        forRowBands(pool, count, [&](int32_t y0, int32_t y1) {
            rows(y0, y1);
            return true;
        });
    };
}

// Moves a dither index past the draws ProcessYUVPyramid makes on a width x height plane:
// each reduction draws once per row pair's row and once per output column, each expansion
// once per input column and once per output row.
void skipPyramidDither(int32_t* ditherIndex, const uint8_t* dither5, int32_t width,
                       int32_t height, int32_t levels) {
    int64_t draws = 0;
    for (int32_t i = 0; i < levels; ++i) {
        const int32_t w = width >> i, h = height >> i;
        draws += h / 2 * 2 + w / 2;  // reduction
        draws += w / 2 + 2 * (h / 2);  // expansion back to this level
    }
    for (int64_t k = 0; k < draws; ++k) NextDitherOffset(ditherIndex, dither5);
}

// Chroma step of one pyramid level.
bool filterChromaLevel(uint8_t* detail, const uint8_t* lowPass, const uint8_t* level,
                       int32_t width, int32_t height, const double* sigmaRow, double k,
                       const LMVNDetailControls& dc, int32_t passes, const uint8_t* sqrtTable,
                       const uint8_t* orientTable, TaskPool* pool) {
    const size_t size = static_cast<size_t>(width) * height;
    NoiseBuffer work(size * 6);
    if (!work) return false;
    uint8_t* module = work.get();
    uint8_t* orient = module + size;
    uint8_t* threshold = orient + size;
    uint8_t* prob = threshold + size;
    uint8_t* coherence = prob + size;
    uint8_t* scratch = coherence + size;
    const int32_t zCore = NoiseTruncClamp(k * dc.b0 * 10000, INT32_MIN, INT32_MAX);
    const int32_t zCoherent = NoiseTruncClamp(dc.t * 10000, INT32_MIN, INT32_MAX);
    const int32_t pLimit = NoiseTruncClamp(dc.u, INT32_MIN, INT32_MAX);
    // Each band's gradients read the source rows next to it, its edge counts the module and
    // orientation rows next to it: the steps run one after the other, each in bands.
    if (!forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
            const size_t from = static_cast<size_t>(y0) * width;
            thresholdPlane(threshold + from, lowPass + from, static_cast<size_t>(y1 - y0) * width,
                           sigmaRow, k * dc.a0);
            return CalcModuleAndOrientationOfGradientRows(module, orient, level, width, height,
                                                          width, y0, y1, sqrtTable,
                                                          orientTable) == 1;
        }) ||
        !forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
            return CalcProbSignalRows(prob, coherence, scratch, module, orient, width, height,
                                      width, y0, y1, threshold) == 1;
        }))
        return false;
    std::swap(orient, scratch);  // the counted classes become the orientations
    forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
        // Local copies: byte stores could otherwise alias the captured variables.
        uint8_t *const det = detail, *const ori = orient;
        const uint8_t *const coh = coherence, *const pr = prob, *const thr = threshold;
        const int32_t core = zCore, coherent = zCoherent, limit = pLimit;
        const size_t end = static_cast<size_t>(y1) * width;
        for (size_t i = static_cast<size_t>(y0) * width; i < end; ++i) {
            const int32_t z = coh[i] * pr[i];
            if (z < core && std::abs(det[i] - 127) < thr[i]) {
                det[i] = 127;
                ori[i] = kNoOrientation;
            }
            if (z < coherent && pr[i] > limit) ori[i] = kNoOrientation;
        }
        return true;
    });
    smoothAlongOrientation(detail, orient, width, height, passes, scratch, pool);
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

// FilterLuminosity, smoothing on a pool when one is given.
bool filterLuminosity(uint8_t* edgeMask, uint8_t* detail, const uint8_t* lowPass,
                      const uint8_t* level, const uint8_t* coarseEdgeMask, uint8_t* orientation,
                      int32_t width, int32_t height, const double* sigmaRow, int32_t passes,
                      double a, double b, double c, double d, double e,
                      const uint8_t* sqrtTable, const uint8_t* orientTable, TaskPool* pool) {
    if (!detail || !lowPass || !level || !orientation || !sigmaRow || width < 2 || height < 2)
        return false;
    const size_t size = static_cast<size_t>(width) * height;
    NoiseBuffer work(size * 8);
    if (!work) return false;
    uint8_t* module = work.get();
    uint8_t* orient = module + size;
    uint8_t* strong = orient + size;
    uint8_t* weak = strong + size;
    uint8_t* prob = weak + size;
    uint8_t* coherence = prob + size;
    uint8_t* weakProb = coherence + size;
    uint8_t* scratch = weakProb + size;

    // 1. Thresholds by low-pass value and gradients; 2. weak and strong edge probabilities,
    // which read the module and orientation rows next to each band once all are done.
    if (!forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
            const size_t from = static_cast<size_t>(y0) * width;
            const size_t count = static_cast<size_t>(y1 - y0) * width;
            thresholdPlane(strong + from, lowPass + from, count, sigmaRow, a);
            thresholdPlane(weak + from, lowPass + from, count, sigmaRow, a / e);
            return CalcModuleAndOrientationOfGradientRows(module, orient, level, width, height,
                                                          width, y0, y1, sqrtTable,
                                                          orientTable) == 1;
        }) ||
        !forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
            CalcProbWeakSignalRows(weakProb, module, width, height, width, y0, y1, weak);
            return CalcProbSignalRows(prob, coherence, scratch, module, orient, width, height,
                                      width, y0, y1, strong) == 1;
        }))
        return false;
    std::swap(orient, scratch);  // the counted classes become the orientations
    // 3. Limits.
    const int32_t t1 = NoiseTruncClamp(b * 10000, INT32_MIN, INT32_MAX);
    const int32_t t2 = NoiseTruncClamp(b / e * 10000, INT32_MIN, INT32_MAX);
    const int32_t t3 = NoiseTruncClamp(c * 10000, INT32_MIN, INT32_MAX);
    const int32_t dl = NoiseTruncClamp(d, INT32_MIN, INT32_MAX);
    // 4. Edges stay, noise is cored, weak edges next to coarse edges follow them.
    const int32_t coarseWidth = width / 2;
    forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
        // Local copies: byte stores could otherwise alias the captured variables.
        uint8_t *const mask = edgeMask, *const det = detail, *const ori = orient;
        const uint8_t *const pr = prob, *const coh = coherence, *const st = strong;
        const uint8_t *const wp = weakProb, *const coarse = coarseEdgeMask,
                      *const coarseOri = orientation;
        const int32_t w = width, cw = coarseWidth, edge = t1, weakEdge = t2, coherent = t3,
                      limit = dl;
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                const int32_t ac = pr[i] * coh[i];
                if (ac >= edge) {
                    if (mask) mask[i] = 255;
                    if (ac < coherent && pr[i] > limit) ori[i] = kNoOrientation;
                } else if (std::abs(det[i] - 127) < st[i]) {
                    const size_t q = static_cast<size_t>(y / 2) * cw + x / 2;
                    if (coarse && coarse[q] && wp[i] * coh[i] >= weakEdge) {
                        ori[i] = coarseOri[q];
                    } else {
                        det[i] = 127;
                        ori[i] = kNoOrientation;
                    }
                }
            }
        }
        return true;
    });
    // 5. This level's orientations for the next finer level, once every band has read the
    // coarser ones.
    forRowBands(pool, height, [&](int32_t y0, int32_t y1) {
        const size_t from = static_cast<size_t>(y0) * width;
        std::memcpy(orientation + from, orient + from, static_cast<size_t>(y1 - y0) * width);
        return true;
    });
    // 6. Smoothing along the edges.
    smoothAlongOrientation(detail, orientation, width, height, passes, scratch, pool);
    return true;
}


// ProcessYUVPyramid, smoothing on a pool when one is given.
bool processPyramid(const uint8_t* planeIn, uint8_t* planeOut, int32_t width, int32_t height,
                    int32_t levels, int32_t channel, double scale, int32_t detail,
                    const LMVNProfile* profile, const uint8_t* sqrtTable,
                    const uint8_t* orientTable, const uint8_t* clampTable, int32_t* ditherIndex,
                    const uint8_t* dither4, const uint8_t* dither5, TaskPool* pool) {
    if (!profile || !planeIn || !planeOut || levels < 1 || levels > 4) return false;
    if (width % (1 << levels) || height % (1 << levels) || (width >> levels) < 2 ||
        (height >> levels) < 2)
        return false;
    const LMVNDetailControls dc = NoiseDetailControls(detail);
    const size_t size = static_cast<size_t>(width) * height;

    // Level copies 1..levels-1, then the working planes.
    size_t copiesSize = 0;
    for (int32_t i = 1; i < levels; ++i) copiesSize += size >> (2 * i);
    NoiseBuffer work(copiesSize + size * 5 + size / 4);
    if (!work) return false;
    uint8_t* copies[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t* p = work.get();
    for (int32_t i = 1; i < levels; ++i) {
        copies[i] = p;
        p += size >> (2 * i);
    }
    uint8_t* detailPlane = p;
    uint8_t* lowPass = detailPlane + size;
    uint8_t* orientation = lowPass + size;
    uint8_t* scratchMask = orientation + size;
    uint8_t* tmp = scratchMask + size;
    uint8_t* coarseMask = tmp + size;  // quarter size

    // Reduce.
    const RowBands bands = rowBandsOn(pool);
    std::memcpy(planeOut, planeIn, size);
    for (int32_t i = 0; i < levels; ++i) {
        if (!Transform2DByteBands(planeOut, width >> i, height >> i, ditherIndex, dither5, tmp,
                                  bands))
            return false;
        if (i + 1 < levels) std::memcpy(copies[i + 1], planeOut, size >> (2 * (i + 1)));
    }
    std::memset(coarseMask, 0, size / 4);
    std::memset(orientation, kNoOrientation, size);

    for (int32_t i = levels - 1; i >= 0; --i) {
        const int32_t j = levels - 1 - i;
        const int32_t w = width >> i, h = height >> i;
        const size_t n = static_cast<size_t>(w) * h;
        const uint8_t* level = i == 0 ? planeIn : copies[i];
        double k;
        const double* sigmaRow;
        if (channel == 0) {
            k = profile->gainY[j], sigmaRow = profile->sigmaY[j];
        } else if (channel == 1) {
            k = profile->gainU[j], sigmaRow = profile->sigmaU[j];
        } else {
            k = profile->gainV[j], sigmaRow = profile->sigmaV[j];
        }
        // Low-pass plane of this level and its detail.
        if (!ExpandPlane(planeOut, w / 2, h / 2, lowPass, tmp, ditherIndex, dither4, dither5,
                         bands))
            return false;
        forRowBands(pool, h, [&](int32_t y0, int32_t y1) {
            // Local copies: byte stores could otherwise alias the captured variables.
            uint8_t* const out = detailPlane;
            const uint8_t *const in = level, *const low = lowPass, *const clamp = clampTable;
            const size_t end = static_cast<size_t>(y1) * w;
            for (size_t q = static_cast<size_t>(y0) * w; q < end; ++q)
                out[q] = clamp[in[q] - low[q] + 255];
            return true;
        });
        const int32_t passes = i <= 1 ? dc.passes : i == 2 ? dc.passes2 : 0;

        if (channel == 0) {
            std::memset(scratchMask, 0, n);
            if (!filterLuminosity(i > 0 ? scratchMask : nullptr, detailPlane, lowPass, level,
                                  coarseMask, orientation, w, h, sigmaRow, passes, k * dc.a0,
                                  k * dc.b0, dc.t, dc.u, scale, sqrtTable, orientTable, pool))
                return false;
            if (i > 0)
                forRowBands(pool, h, [&](int32_t y0, int32_t y1) {
                    uint8_t* const mask = coarseMask;
                    const uint8_t *const det = detailPlane, *const edges = scratchMask;
                    const size_t end = static_cast<size_t>(y1) * w;
                    for (size_t q = static_cast<size_t>(y0) * w; q < end; ++q)
                        mask[q] = (det[q] != 127 && edges[q]) ? 255 : 0;
                    return true;
                });
        } else if (i > 0) {
            if (!filterChromaLevel(detailPlane, lowPass, level, w, h, sigmaRow, k, dc, passes,
                                   sqrtTable, orientTable, pool))
                return false;
        } else {
            // Chroma drops its finest detail.
            std::memcpy(planeOut, lowPass, n);
            continue;
        }
        forRowBands(pool, h, [&](int32_t y0, int32_t y1) {
            uint8_t* const out = planeOut;
            const uint8_t *const low = lowPass, *const det = detailPlane;
            const size_t end = static_cast<size_t>(y1) * w;
            for (size_t q = static_cast<size_t>(y0) * w; q < end; ++q)
                out[q] = clamp255(low[q] + det[q] - 127);
            return true;
        });
    }
    return true;
}


// NoiseFilterInternal; with a pool (and no callback) each band's three planes are filtered
// at once on it.
int32_t filterBands(uint8_t* pixels, uint8_t layout, int32_t width, int32_t height,
                    int32_t stride, int32_t levels, double scale, int32_t strength,
                    int32_t detail, double memoryBudget, LMVNProgress callback,
                    const LMVNProfile* profile, TaskPool* pool) {
    if (!pixels || !profile || width <= 0 || height <= 0 || levels < 1 || levels > 4) return 3;
    const LMVNPixelLayout l = NoisePixelLayout(layout);
    if (stride < static_cast<int64_t>(width) * l.pixelSize) return 3;
    if (strength < 0) strength = 0;
    if (strength > 100) strength = 100;

    // 1. Working block: square roots, orientations, the way back from YUV, clamps, dither.
    enum : size_t {
        kR = kSqrtTableSize + kOrientationTableSize,
        kB = kR + 65536,
        kG = kB + 65536,
        kClamp = kG + 65536 * 2,
        kD4 = kClamp + 512,
        kD5 = kD4 + kDitherTableSize,
        kWorkSize = kD5 + kDitherTableSize
    };
    NoiseBuffer block(kWorkSize);
    if (!block) return 3;
    uint8_t* base = block.get();
    uint8_t* sqrtTable = base;
    uint8_t* orientTable = base + kSqrtTableSize;
    uint8_t* tableR = base + kR;
    uint8_t* tableB = base + kB;
    int16_t* tableG = reinterpret_cast<int16_t*>(base + kG);
    uint8_t* clampTable = base + kClamp;
    uint8_t* dither4 = base + kD4;
    uint8_t* dither5 = base + kD5;
    BuildSqrtTable(sqrtTable);
    BuildOrientationTable4(orientTable);
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t c = 0; c < 256; ++c) {
            tableR[y * 256 + c] = clamp255(y + static_cast<int32_t>(1.4022 * (c - 127) + 0.5));
            tableB[y * 256 + c] = clamp255(y + static_cast<int32_t>(1.7708 * (c - 127) + 0.5));
        }
    }
    for (int32_t u = 0; u < 256; ++u) {
        for (int32_t v = 0; v < 256; ++v) {
            int32_t g = static_cast<int32_t>(0.3456 * (u - 127) + 0.7145 * (v - 127) + 0.5);
            tableG[u * 256 + v] = static_cast<int16_t>(g < -256 ? -256 : g > 256 ? 256 : g);
        }
    }
    for (int32_t i = 0; i < 512; ++i) clampTable[i] = clamp255(i - 128);
    {
        NoiseDitherGenerator generator(1);
        for (int32_t i = 0; i < kDitherTableSize; ++i) {
            dither4[i] = static_cast<uint8_t>(generator() & 15u);
            dither5[i] = static_cast<uint8_t>(generator() & 31u);
        }
    }
    int32_t ditherIndex = 0;

    // 2. Band geometry.
    const int32_t unit = 1 << levels;
    int32_t P = (width + unit - 1) / unit * unit;
    if (P < kMinPlaneSide) P = kMinPlaneSide;
    const double M = static_cast<double>(height) * stride / 1000000.0;
    double budget = memoryBudget;
    if (height % 16 != 0 && memoryBudget < M / 3 && height >= 129) budget = M / 3;
    const bool banded = budget > 0.1 && budget < 0.8 * M;
    int32_t Q, S, overlap;
    if (banded) {
        int32_t k = NoiseTruncClamp(M / budget + 1, 2, height);
        Q = (16 + height / k + 21) / 16 * 16;
        if (Q < kMinPlaneSide) Q = kMinPlaneSide;
        S = Q - 22;
        overlap = kBandOverlap;
    } else {
        overlap = 0;
        Q = height % 16 == 0 ? height : (height / 16 + 1) * 16;
        if (Q < kMinPlaneSide) Q = kMinPlaneSide;
        S = Q;
    }
    if (Q % unit) Q = (Q + unit - 1) / unit * unit;

    // 3. Strength weights; they sum to 256 so that strength 0 keeps the luminance.
    const int32_t weightV = strength * 256 / 100;
    const int32_t weightW = 256 - weightV;

    // Band planes: Y, U, V, the unfiltered Y, a scratch plane, and the carried overlap.
    const size_t planeSize = static_cast<size_t>(P) * Q;
    const size_t carrySize = static_cast<size_t>(P) * kBandOverlap;
    // The three planes are filtered at once on a pool, each into its own output plane.
    const bool together = pool && !callback;
    const size_t outputs = together ? 3 : 1;
    NoiseBuffer planes(planeSize * (4 + outputs) + (banded ? carrySize * 3 : 0));
    if (!planes) return 3;
    uint8_t* plane[3] = {planes.get(), planes.get() + planeSize, planes.get() + 2 * planeSize};
    uint8_t* unfilteredY = planes.get() + 3 * planeSize;
    uint8_t* scratch = planes.get() + 4 * planeSize;
    uint8_t* carry = planes.get() + (4 + outputs) * planeSize;

    auto report = [&](int64_t position) {
        return callback && callback(static_cast<int>(10 + position * 90 / height), 100);
    };

    // 4. Bands.
    for (int32_t r = 0; r < height; r += S) {
        if (report(r)) return 0;
        // 4.2 Convert the band to YUV, repeating the last row and column.
        forRowBands(pool, Q, [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                const int32_t sy = r + y < height ? r + y : height - 1;
                const uint8_t* row = pixels + static_cast<ptrdiff_t>(sy) * stride;
                uint8_t* py = plane[0] + static_cast<size_t>(y) * P;
                uint8_t* pu = plane[1] + static_cast<size_t>(y) * P;
                uint8_t* pv = plane[2] + static_cast<size_t>(y) * P;
                for (int32_t x = 0; x < P; ++x) {
                    const uint8_t* px =
                        row + static_cast<ptrdiff_t>(x < width ? x : width - 1) * l.pixelSize;
                    const int32_t R = px[l.red], G = px[l.green], B = px[l.blue];
                    py[x] = static_cast<uint8_t>(NoiseLuma(R, G, B));
                    pu[x] = static_cast<uint8_t>(NoiseChromaU(R, G, B));
                    pv[x] = static_cast<uint8_t>(NoiseChromaV(R, G, B));
                }
                std::memcpy(unfilteredY + static_cast<size_t>(y) * P, py, static_cast<size_t>(P));
            }
            return true;
        });
        // 4.3 Filter the three planes. Together, each plane starts at the dither index the
        // planes before it would have left.
        if (together) {
            int32_t start[3] = {ditherIndex, ditherIndex, ditherIndex};
            for (int32_t c = 1; c < 3; ++c) {
                start[c] = start[c - 1];
                skipPyramidDither(&start[c], dither5, P, Q, levels);
            }
            ditherIndex = start[2];
            skipPyramidDither(&ditherIndex, dither5, P, Q, levels);
            std::atomic<bool> failed{false};
            pool->runGroup(3, [&](int32_t c) {
                uint8_t* out = scratch + static_cast<size_t>(c) * planeSize;
                int32_t index = start[c];
                if (!processPyramid(plane[c], out, P, Q, levels, c, scale, detail, profile,
                                    sqrtTable, orientTable, clampTable, &index, dither4, dither5,
                                    pool))
                    failed = true;
                else
                    std::memcpy(plane[c], out, planeSize);
            });
            if (failed) return 3;
        }
        for (int32_t c = 0; c < 3 && !together; ++c) {
            if (report(r + static_cast<int64_t>(S) * (c + 1) / 5)) return 0;
            if (!ProcessYUVPyramid(plane[c], scratch, P, Q, levels, c, scale, detail, profile,
                                   sqrtTable, orientTable, clampTable, &ditherIndex, dither4,
                                   dither5))
                return 3;
            std::memcpy(plane[c], scratch, planeSize);
        }
        if (report(r + static_cast<int64_t>(S) * 4 / 5)) return 0;
        // 4.4 Blend the overlap with the previous band.
        if (banded && r > 0) {
            for (int32_t c = 0; c < 3; ++c) {
                for (int32_t u = 0; u < kBandOverlap; ++u) {
                    uint8_t* row = plane[c] + static_cast<size_t>(u) * P;
                    const uint8_t* held = carry + c * carrySize + static_cast<size_t>(u) * P;
                    for (int32_t x = 0; x < P; ++x)
                        row[x] = static_cast<uint8_t>((5 + u * row[x] + (11 - u) * held[x]) / 11);
                }
            }
        }
        // 4.5 Back to RGB.
        const int32_t end = r + S < height ? r + S : height;
        forRowBands(pool, end - r, [&](int32_t y0, int32_t y1) {
            for (int32_t y = r + y0; y < r + y1; ++y) {
                uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
                const size_t off = static_cast<size_t>(y - r) * P;
                const uint8_t* py = plane[0] + off;
                const uint8_t* pu = plane[1] + off;
                const uint8_t* pv = plane[2] + off;
                const uint8_t* uy = unfilteredY + off;
                for (int32_t x = 0; x < width; ++x) {
                    const int32_t Y = (weightV * py[x] + weightW * uy[x]) >> 8;
                    const int32_t U = pu[x], V = pv[x];
                    uint8_t* px = row + static_cast<ptrdiff_t>(x) * l.pixelSize;
                    px[l.blue] = tableB[Y * 256 + U];
                    px[l.green] = clamp255(Y - tableG[U * 256 + V]);
                    px[l.red] = tableR[Y * 256 + V];
                }
            }
            return true;
        });
        // 4.6 Carry the overlap rows to the next band.
        if (banded && overlap > 0)
            for (int32_t c = 0; c < 3; ++c)
                std::memcpy(carry + c * carrySize, plane[c] + static_cast<size_t>(S) * P,
                            carrySize);
    }
    return 1;
}

// NoiseFilter, with its planes filtered on a pool when one is given.
int32_t noiseFilterWith(const LMVNParams* params, int32_t preset, uint8_t* pixels,
                        uint8_t layout, int32_t width, int32_t height, double memoryBudget,
                        int32_t stride, LMVNProgress callback, void* hostRecord,
                        const LMVNProfile* profile, TaskPool* pool) {
    StoreNoiseHostRecord(hostRecord);
    if (!params || !profile || !pixels) return 3;
    if (params->iStrength < 0 || params->iStrength > 100 || params->iDetail < 0 ||
        params->iDetail > 20)
        return 3;
    LMVNProfile p;
    ScaledownNoiseProfile(&p, profile, 1.0);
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
    switch (filterBands(pixels, layout, width, height, stride, 4, 2.0, params->iStrength,
                        params->iDetail, memoryBudget, callback, &p, pool)) {
        case 1: return 0;
        case 0: return 1;
        default: return 3;
    }
}

}  // namespace

extern "C" {

int32_t ScaledownNoiseProfile(LMVNProfile* out, const LMVNProfile* in, double scale) {
    if (!in || !out) return 4;
    const LMVNProfile src = *in;  // out may be in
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
                      double a, double b, double c, double d, double e,
                      const uint8_t* sqrtTable, const uint8_t* orientTable) {
    return filterLuminosity(edgeMask, detail, lowPass, level, coarseEdgeMask, orientation, width,
                            height, sigmaRow, passes, a, b, c, d, e, sqrtTable, orientTable,
                            nullptr);
}

bool ProcessYUVPyramid(const uint8_t* planeIn, uint8_t* planeOut, int32_t width, int32_t height,
                       int32_t levels, int32_t channel, double scale, int32_t detail,
                       const LMVNProfile* profile, const uint8_t* sqrtTable,
                       const uint8_t* orientTable, const uint8_t* clampTable,
                       int32_t* ditherIndex, const uint8_t* dither4, const uint8_t* dither5) {
    return processPyramid(planeIn, planeOut, width, height, levels, channel, scale, detail,
                          profile, sqrtTable, orientTable, clampTable, ditherIndex, dither4,
                          dither5, nullptr);
}

int32_t NoiseFilterInternal(uint8_t* pixels, uint8_t layout, int32_t width, int32_t height,
                            int32_t stride, int32_t levels, double scale, int32_t strength,
                            int32_t detail, double memoryBudget, LMVNProgress callback,
                            const LMVNProfile* profile) {
    return filterBands(pixels, layout, width, height, stride, levels, scale, strength, detail,
                       memoryBudget, callback, profile, nullptr);
}

int32_t NoiseFilter(const LMVNParams* params, int32_t preset, uint8_t* pixels, uint8_t layout,
                    int32_t width, int32_t height, double memoryBudget, int32_t stride,
                    LMVNProgress callback, void* hostRecord, const LMVNProfile* profile) {
    return noiseFilterWith(params, preset, pixels, layout, width, height, memoryBudget, stride,
                           callback, hostRecord, profile, nullptr);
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
    LMVNStripRecord* strips =
        static_cast<LMVNStripRecord*>(std::calloc(static_cast<size_t>(count), sizeof(LMVNStripRecord)));
    pthread_t* handles = static_cast<pthread_t*>(std::calloc(static_cast<size_t>(count), sizeof(pthread_t)));
    if (!strips || !handles) {
        std::free(strips);
        std::free(handles);
        return 3;
    }
    int32_t started = 0;
    for (; started < count; ++started) {
        LMVNStripRecord& s = strips[started];
        const int32_t first = started * c;
        s.params = params;
        s.preset = preset;
        s.pixels = pixels + static_cast<ptrdiff_t>(first) * stride;
        s.layout = layout;
        s.width = width;
        s.rows = height - first < c ? height - first : c;
        s.stride = stride;
        s.profile = profile;
        if (launchWorker(ApplyFilterThread, &s, &handles[started], true) != 0) break;
    }
    joinAllWorkers(handles, nullptr, started, true);
    std::free(strips);
    std::free(handles);
    return started < count ? 3 : 0;
}

int32_t RemoveNoisePreset(LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset,
                          int32_t strengthOffset, int32_t detailOffset, int32_t threads) {
    // 1. Anything measured at all?
    if (!block || (block->iStatus0 != 0 && block->iStatus5 != 0)) return LMVN_REMOVE_NO_PROFILE;
    if (!image || !image->data || image->width <= 0 || image->height <= 0)
        return LMVN_REMOVE_FAILED;
    const uint8_t layout = NoiseLayoutFlags(image->format);
    const LMVNPixelLayout l = NoisePixelLayout(layout);
    const int64_t rowBytes = static_cast<int64_t>(image->width) * l.pixelSize;
    if (image->stride < rowBytes || rowBytes > INT32_MAX) return LMVN_REMOVE_FAILED;

    // 2. Parameters of the preset.
    LMVNParams params{block->iISO, 0, 0, 0, block->szCameraModel};
    PrefillParams(&params, preset);
    const bool level5 = params.iNoiseLevel == 5;
    const LMVNProfile* measured = level5 ? block->pProfile5 : block->pProfile0;
    if ((level5 ? block->iStatus5 : block->iStatus0) != 0 || !measured)
        return LMVN_REMOVE_NO_PROFILE;

    // 3. Profile for this image size.
    LMVNProfile working;
    const double scale =
        block->iWidth > 0 ? static_cast<double>(image->width) / block->iWidth : 1.0;
    ScaledownNoiseProfile(&working, measured, scale);

    // 4. Offsets.
    AdjustNoiseParams(&params, strengthOffset, detailOffset);

    // 6. Strips.
    uint8_t* pixels = static_cast<uint8_t*>(image->data);
    const int32_t height = image->height, stride = image->stride;
    LMVNStrip plan[kMaxNoiseStrips];
    const int32_t count = PlanNoiseStrips(height, threads, plan);
    size_t bufferRows = 0;
    for (int32_t k = 0; k < count; ++k) bufferRows += static_cast<size_t>(plan[k].copied);
    uint8_t* buffer =
        count > 0 ? static_cast<uint8_t*>(std::malloc(bufferRows * static_cast<size_t>(rowBytes)))
                  : nullptr;
    if (!buffer) {
        const int32_t r = NoiseFilter(&params, preset, pixels, layout, image->width, height, 0.0,
                                      stride, nullptr, nullptr, &working);
        return r == 0 ? LMVN_REMOVE_OK : LMVN_REMOVE_FAILED;
    }

    // 7. The strips with their overlap rows.
    LMVNStripRecord records[kMaxNoiseStrips];
    std::memset(records, 0, sizeof records);
    size_t offsets[kMaxNoiseStrips];
    size_t at = 0;
    for (int32_t k = 0; k < count; ++k) {
        offsets[k] = at;
        LMVNStripRecord& s = records[k];
        s.params = &params;
        s.preset = preset;
        s.pixels = buffer + at * rowBytes;
        s.layout = layout;
        s.width = image->width;
        s.rows = plan[k].copied;
        s.stride = static_cast<int32_t>(rowBytes);
        s.callback = nullptr;
        s.profile = &working;
        at += static_cast<size_t>(plan[k].copied);
    }

    // 8. The strips, and the planes of each, on the engine's threads; each strip copies its
    // rows first.
    TaskPool pool(std::min(threads, 3 * count));
    pool.run(count, [&](int32_t k) {
        LMVNStripRecord& r = records[k];
        for (int32_t y = 0; y < plan[k].copied; ++y)
            std::memcpy(r.pixels + static_cast<size_t>(y) * rowBytes,
                        pixels + static_cast<ptrdiff_t>(plan[k].firstRow + y) * stride,
                        static_cast<size_t>(rowBytes));
        r.result = noiseFilterWith(r.params, r.preset, r.pixels, static_cast<uint8_t>(r.layout),
                                   r.width, r.rows, 0.0, r.stride, nullptr, nullptr, r.profile,
                                   &pool);
    });

    // 9. Reassemble, cross-fading the 16 overlap rows between neighbouring strips. Each strip
    // writes its own rows and the fade into the next one, so the strips go to the threads.
    const int32_t samples = 3;
    const int32_t sampleBytes = l.wide ? 2 : 1;
    runJobs(count, threads, [&](int32_t k) {
        const uint8_t* strip = buffer + offsets[k] * rowBytes;
        const int32_t from = k == 0 ? 0 : kOverlapRows;
        const int32_t to = k + 1 < count ? plan[k].rows : plan[k].copied;
        for (int32_t y = from; y < to; ++y)
            std::memcpy(pixels + static_cast<ptrdiff_t>(plan[k].firstRow + y) * stride,
                        strip + static_cast<size_t>(y) * rowBytes, static_cast<size_t>(rowBytes));
        if (k + 1 == count) return;
        const uint8_t* next = buffer + offsets[k + 1] * rowBytes;
        for (int32_t r = 0; r < kOverlapRows; ++r) {
            const int32_t wB = (r * 255) >> 4, wA = 255 - wB;
            const uint8_t* a = strip + static_cast<size_t>(plan[k].rows + r) * rowBytes;
            const uint8_t* b = next + static_cast<size_t>(r) * rowBytes;
            uint8_t* out = pixels + static_cast<ptrdiff_t>(plan[k + 1].firstRow + r) * stride;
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
    std::free(buffer);

    // 10. Any strip that failed fails the removal.
    for (int32_t k = 0; k < count; ++k)
        if (records[k].result != 0) return LMVN_REMOVE_FAILED;
    return LMVN_REMOVE_OK;
}

int32_t RemoveNoise(LMVIMAGE* image, const LMVNBLOCK* block, int32_t preset,
                    int32_t strengthOffset, int32_t detailOffset, int32_t threads) {
    return RemoveNoisePreset(image, block, preset, strengthOffset, detailOffset, threads);
}

}  // extern "C"
