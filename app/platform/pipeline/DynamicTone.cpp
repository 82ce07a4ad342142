/*
 * Tones a picture in place by mixing a global curve with curves interpolated from a 16 x 16 grid
 * of nodes, and lights faces through masks built from their landmarks. DoDynamic fetches the
 * integer tables of a pre-calculation and hands them to applyDynamicTables, which scales them to
 * floats, tabulates curve values when the picture is large enough to repay it, and splits the rows
 * into bands. Each band reads the shared tables and writes its own rows, so the bands need no
 * locking. DoPortraitLight works separately: it corrects a copy with the library pass and blends
 * that copy into the picture through the combined face mask.
 */
#include "DynamicTone.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "FaceMeshMask.h"
#include "LayerMasks.h"
#include "LibraryPass.h"
#include "ParametersLM.h"
#include "PipelineFormats.h"
#include "PipelineSeams.h"
#include "PlatformNumeric.h"
#include "engine/thread_bank.h"

namespace {

// Table entries are fixed point with 65025 (255 x 255) standing for 1.0.
constexpr float kTableScale = 1.0f / 65025.0f;
// About 8 / 255: spreads the 8-bit range over the eight intervals between nine knots.
constexpr float kKnotScale = 0.031372543f;
// Nine knots x three channels x two values (gain, then offset).
constexpr int kTableValues = 54;
constexpr int kGrid = 16;

// Atomic because setDynamicValueTables may be called while another thread tones a picture; it is
// read when applyDynamicTables decides whether to build each table.
std::atomic<bool> g_valueTables{true};

int clampSample(double v, int maxValue) {
    // Fractions are dropped before clamping, not rounded: 254.9 gives 254.
    const int32_t t = truncToInt(v);
    return t < 0 ? 0 : (t > maxValue ? maxValue : t);
}

// Grid node and fraction of a pixel row or column: index 0..14, the last node pair included.
struct GridPos {
    int node;
    float f;
};

// For a picture 301 columns wide the step is about 15 / 300 = 0.05, so column 50 lies near 2.5:
// node 2, fraction 0.5. The node stops at 14 because callers also read node + 1, and the grid ends
// at 15.
inline GridPos gridAt(int v, float step) {
    const float t = static_cast<float>(v) * step;
    int node = static_cast<int>(t);
    if (node > kGrid - 2) node = kGrid - 2;
    return {node, t - static_cast<float>(node)};
}

// Bilinear weights of the four grid nodes around a pixel.
struct Corners {
    float w00, w01, w10, w11;
};

// The first digit of a weight is the row and the second the column, so w01 belongs to the top
// right node. The four add up to 1 apart from float rounding.
inline Corners cornerWeights(float fx, float fy) {
    return {(1.0f - fy) * (1.0f - fx), (1.0f - fy) * fx, fy * (1.0f - fx), fy * fx};
}

// Place of a sample on a curve: the knot below it (0 to 7) and the fraction of the way to the
// next.
struct Knot {
    int o;
    float f;
};

// Sample 100 gives about 3.137: knot 3, fraction 0.137. A 16-bit sample is placed by its high
// byte, so 256 neighbouring values share one gain and offset and differ through the multiplication
// in curveValue. The cap at 7 keeps the next knot inside the table.
inline Knot knotOf(int sample, bool is16) {
    const int b = is16 ? (sample >> 8) : sample;
    const float m = static_cast<float>(b) * kKnotScale;
    int o = static_cast<int>(m);
    if (o > 7) o = 7;
    return {o, m - static_cast<float>(o)};
}

// Curve value before truncation.
inline float curveValue(const float* T, const Knot& k, int ch, float s, float maxValue) {
    // The highest index read is 7 x 6 + 2 x 2 + 7 = 53, the last of the 54 values.
    const int i = k.o * 6 + ch * 2;
    const float gain = (1.0f - k.f) * T[i] + k.f * T[i + 6];
    const float offset = (1.0f - k.f) * T[i + 1] + k.f * T[i + 7];
    // The offset is a share of full scale, which lets the same table serve 8-bit and 16-bit
    // samples.
    return gain * s + offset * maxValue;
}

// The two bytes are copied rather than read through a cast pointer, so the address needs no 16-bit
// alignment.
inline int readSample(const uint8_t* p, bool is16) {
    if (!is16) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The value must already be clamped: the cast would wrap 256 to 0 in an 8-bit sample.
inline void writeSample(uint8_t* p, bool is16, int v) {
    if (!is16) {
        *p = static_cast<uint8_t>(v);
        return;
    }
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(p, &s, 2);
}

// One band of rows and what it reads. The pointers are borrowed from applyDynamicTables and must
// stay valid until the band ends; the tables are shared by all bands and are not written while
// these run.
struct DynamicJob {
    const LumoraImageTransfer* image;
    const float* global;
    // The global curve's value of each sample, per channel of the picture; null: computed.
    const int32_t* globalValues;
    const float* local;
    // The local curves' values of each 8-bit sample: per grid node, per channel of the picture,
    // 256 values; null: computed.
    const float* localValues;
    const float* fusion;
    int strength;
    int whiteBalance;
    bool isBGR;
    int firstRow;
    int rows;
    // Set by the band itself; false until its last row is done.
    bool ok;
};

// truncToInt of each lane: a lane out of the int range (or NaN) converts to INT_MIN and is
// done again one by one.
inline __m128i truncLanes(__m128 v) {
    const __m128i t = _mm_cvttps_epi32(v);
    if (!_mm_movemask_epi8(_mm_cmpeq_epi32(t, _mm_set1_epi32(INT_MIN)))) return t;
    float f[4];
    _mm_storeu_ps(f, v);
    return _mm_setr_epi32(truncToInt(f[0]), truncToInt(f[1]), truncToInt(f[2]), truncToInt(f[3]));
}

inline __m128i truncLanes(__m128d low, __m128d high) {
    // Each conversion leaves two ints in its low half; joining the low halves gives the four lanes
    // in order.
    const __m128i t = _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
    if (!_mm_movemask_epi8(_mm_cmpeq_epi32(t, _mm_set1_epi32(INT_MIN)))) return t;
    double d[4];
    _mm_storeu_pd(d, low);
    _mm_storeu_pd(d + 2, high);
    return _mm_setr_epi32(truncToInt(d[0]), truncToInt(d[1]), truncToInt(d[2]), truncToInt(d[3]));
}

// The four ints as doubles, lanes 0 and 1 and lanes 2 and 3.
struct Doubles {
    __m128d low, high;
};

inline Doubles toDoubles(__m128i v) {
    // The conversion reads the two low lanes, so lanes 2 and 3 are first moved down.
    return {_mm_cvtepi32_pd(v), _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 3, 2)))};
}

// a x b + c x d of each lane.
inline __m128i truncSum(const Doubles& a, const Doubles& b, const Doubles& c, const Doubles& d) {
    return truncLanes(_mm_add_pd(_mm_mul_pd(a.low, b.low), _mm_mul_pd(c.low, d.low)),
                      _mm_add_pd(_mm_mul_pd(a.high, b.high), _mm_mul_pd(c.high, d.high)));
}

// Pixels x0..x0+4*groups-1 of an 8-bit row with the values of both curves from their tables,
// four pixels at a time: the float and double operations of the pixel-by-pixel form below in
// the same order, each pixel in a lane of its own.
void toneGroups8(const DynamicJob& job, uint8_t* row, int samples, const GridPos* columns, int r,
                 float fy, int x0, int groups) {
    const size_t perNode = 3 * 256;
    const float* top = job.localValues + static_cast<size_t>(r) * kGrid * perNode;
    // Distance in floats from a node to the one below it: a whole grid row of 16 nodes.
    const ptrdiff_t down = static_cast<ptrdiff_t>(kGrid * perNode);
    const float* fusion = job.fusion + r * kGrid;
    const int32_t* gv = job.globalValues;
    // At 100 the mix with the original is skipped, as in the pixel-by-pixel form.
    const bool mix = job.strength <= 99;
    const double strength = job.strength;
    const Doubles keep{_mm_set1_pd(1.0 - strength / 100.0), _mm_set1_pd(1.0 - strength / 100.0)};
    const Doubles take{_mm_set1_pd(strength / 100.0), _mm_set1_pd(strength / 100.0)};
    const bool balance = job.whiteBalance < 100;
    const double q = job.whiteBalance / 100.0;
    const __m128d qv = _mm_set1_pd(q), rest = _mm_set1_pd(1.0 - q), oned = _mm_set1_pd(1.0);
    const __m128 onef = _mm_set1_ps(1.0f), fyv = _mm_set1_ps(fy), fy1 = _mm_set1_ps(1.0f - fy);
    for (int group = 0; group < groups; ++group) {
        const int x = x0 + 4 * group;
        const GridPos* at = columns + x;
        uint8_t* const p0 = row + static_cast<size_t>(x) * samples;
        uint8_t* const p1 = p0 + samples;
        uint8_t* const p2 = p1 + samples;
        uint8_t* const p3 = p2 + samples;
        const int n0 = at[0].node, n1 = at[1].node, n2 = at[2].node, n3 = at[3].node;
        const __m128 fx = _mm_setr_ps(at[0].f, at[1].f, at[2].f, at[3].f);
        const __m128 fx1 = _mm_sub_ps(onef, fx);
        const __m128 w00 = _mm_mul_ps(fy1, fx1), w01 = _mm_mul_ps(fy1, fx);
        const __m128 w10 = _mm_mul_ps(fyv, fx1), w11 = _mm_mul_ps(fyv, fx);
        // The four corners' values of each lane, corner by corner: top left, top right,
        // bottom left, bottom right; `v` points at the top left corner of node 0.
        auto weighted = [&](const float* v, ptrdiff_t step, int s0, int s1, int s2, int s3) {
            auto corner = [&](ptrdiff_t offset) {
                const float* c = v + offset;
                return _mm_setr_ps(c[n0 * step + s0], c[n1 * step + s1], c[n2 * step + s2],
                                   c[n3 * step + s3]);
            };
            const ptrdiff_t below = step == 1 ? kGrid : down;
            return _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(w00, corner(0)), _mm_mul_ps(w01, corner(step))),
                           _mm_mul_ps(w10, corner(below))),
                _mm_mul_ps(w11, corner(below + step)));
        };
        const __m128 w = weighted(fusion, 1, 0, 0, 0, 0);
        // The weight is summed in float and widened afterwards, as the pixel-by-pixel form does;
        // summing in double could change a truncated result.
        const Doubles wd{_mm_cvtps_pd(w), _mm_cvtps_pd(_mm_movehl_ps(w, w))};
        const Doubles wd1{_mm_sub_pd(oned, wd.low), _mm_sub_pd(oned, wd.high)};
        __m128i original[3], result[3];
        for (int k = 0; k < 3; ++k) {
            const int s0 = p0[k], s1 = p1[k], s2 = p2[k], s3 = p3[k];
            // Kept because the strength mix and the white balance both need the samples as they
            // were before toning.
            original[k] = _mm_setr_epi32(s0, s1, s2, s3);
            // The local value is cut to an integer before fusion, like the global one, and the
            // fused value again before the strength mix. Dropping one of these truncations would
            // shift results by a level.
            const __m128i l = truncLanes(
                weighted(top + k * 256, static_cast<ptrdiff_t>(perNode), s0, s1, s2, s3));
            const int32_t* g = gv + (static_cast<size_t>(k) << 8);
            const __m128i gl = _mm_setr_epi32(g[s0], g[s1], g[s2], g[s3]);
            result[k] = truncSum(wd1, toDoubles(gl), wd, toDoubles(l));
            if (mix) result[k] = truncSum(toDoubles(original[k]), keep, toDoubles(result[k]), take);
        }
        if (balance) {
            Doubles rd[3], od[3];
            for (int k = 0; k < 3; ++k) {
                rd[k] = toDoubles(result[k]);
                od[k] = toDoubles(original[k]);
            }
            // The member pointer selects the low or high pair of lanes. The 1 is added last, in
            // the order of the scalar sum.
            auto sum = [&](const Doubles* d, __m128d Doubles::*half) {
                return _mm_add_pd(_mm_add_pd(_mm_add_pd(d[0].*half, d[1].*half), d[2].*half), oned);
            };
            const __m128d ratioLow = _mm_div_pd(sum(rd, &Doubles::low), sum(od, &Doubles::low));
            const __m128d ratioHigh = _mm_div_pd(sum(rd, &Doubles::high), sum(od, &Doubles::high));
            for (int k = 0; k < 3; ++k)
                result[k] =
                    truncLanes(_mm_add_pd(_mm_mul_pd(rd[k].low, qv),
                                          _mm_mul_pd(_mm_mul_pd(od[k].low, ratioLow), rest)),
                               _mm_add_pd(_mm_mul_pd(rd[k].high, qv),
                                          _mm_mul_pd(_mm_mul_pd(od[k].high, ratioHigh), rest)));
        }
        // Clamped to 0..255 by the saturating packs: channel k of pixel i at 4 k + i.
        alignas(16) uint8_t out[16];
        // Saturation works in two steps: 300 survives the signed 16-bit pack and becomes 255 in
        // the unsigned one, and -5 becomes 0. The third channel is packed twice just to fill the
        // register, so the last four bytes go unused.
        _mm_store_si128(reinterpret_cast<__m128i*>(out),
                        _mm_packus_epi16(_mm_packs_epi32(result[0], result[1]),
                                         _mm_packs_epi32(result[2], result[2])));
        // Three samples a pixel are written; a fourth, when there is one, keeps its value.
        for (int k = 0; k < 3; ++k) {
            p0[k] = out[4 * k];
            p1[k] = out[4 * k + 1];
            p2[k] = out[4 * k + 2];
            p3[k] = out[4 * k + 3];
        }
    }
}

// Runs on a kept thread or on the calling one and reports through job->ok.
void runDynamicBand(DynamicJob* job) {
    const LumoraImageTransfer& im = *job->image;
    const bool is16 = im.depth == 1;
    const bool alpha = hasAlpha(im);
    const int samples = alpha ? 4 : 3;
    const int sampleBytes = is16 ? 2 : 1;
    const int maxValue = is16 ? 65535 : 255;
    const float fmax = static_cast<float>(maxValue);
    const int width = im.width;
    // Steps come from the height of the whole picture, not of the band, so the curves run on
    // smoothly across band borders. The factor just under 1 holds the last row and column below
    // grid position 15; a single row or column uses step 0.
    const float sy = im.height > 1 ? 15.0f / static_cast<float>(im.height - 1) * 0.9999999f : 0.0f;
    const float sx = width > 1 ? 15.0f / static_cast<float>(width - 1) * 0.9999999f : 0.0f;
    // Maps a sample's position in the pixel to its channel in the curve tables. The value tables
    // are already laid out by position, so lookups in them skip this mapping.
    int channel[3] = {0, 1, 2};
    if (job->isBGR) {
        channel[0] = 2;
        channel[2] = 0;
    }
    // Each pixel's result depends on that pixel alone: the band is done row by row, the global
    // and local curves' values of a row kept for its fusion.
    std::vector<int32_t> globalOut, localOut;
    std::vector<GridPos> columns;  // the grid position of each column
    try {
        globalOut.resize(static_cast<size_t>(width) * 3);
        localOut.resize(globalOut.size());
        columns.resize(static_cast<size_t>(width));
    } catch (...) {
        // Out of memory: this band leaves its rows untouched, and the call as a whole returns
        // false.
        job->ok = false;
        return;
    }
    for (int x = 0; x < width; ++x) columns[static_cast<size_t>(x)] = gridAt(x, sx);
    const double strength = job->strength;
    const double q = job->whiteBalance / 100.0;
    int32_t* g = globalOut.data();
    int32_t* l = localOut.data();
    for (int yy = 0; yy < job->rows; ++yy) {
        const int y = job->firstRow + yy;
        uint8_t* row = im.red + static_cast<size_t>(y) * im.stride;
        // The row in the whole picture, not in the band, sets the grid position.
        const GridPos gy = gridAt(y, sy);
        const int r = gy.node;
        const float fy = gy.f;
        // Groups of four pixels first where both curves' values come from tables.
        int start = 0;
        if (!is16 && job->globalValues && job->localValues) {
            toneGroups8(*job, row, samples, columns.data(), r, fy, 0, width / 4);
            // Of 10 columns, two groups cover pixels 0 to 7 and the loops below do 8 and 9. They
            // must start here, since the pixels before have already been overwritten.
            start = width / 4 * 4;
        }

        // The global curve.
        for (int x = start; x < width; ++x) {
            const uint8_t* px = row + static_cast<size_t>(x) * samples * sampleBytes;
            for (int k = 0; k < 3; ++k) {
                const int s = readSample(px + k * sampleBytes, is16);
                // Both passes before the fusion only read the row; their values are stored and the
                // samples stay original until the last pass.
                g[3 * x + k] = job->globalValues
                                   ? job->globalValues[(static_cast<size_t>(k) << (is16 ? 16 : 8)) +
                                                       static_cast<size_t>(s)]
                                   : truncToInt(curveValue(job->global, knotOf(s, is16), channel[k],
                                                           static_cast<float>(s), fmax));
            }
        }

        // The local curves of the four nodes around each pixel.
        if (job->localValues) {
            // The same sums of the same four curve values, the values looked up.
            const size_t perNode = 3 * 256;
            const float* top = job->localValues + static_cast<size_t>(r) * kGrid * perNode;
            // Stays inside the table because the row node is at most 14.
            const float* bottom = top + kGrid * perNode;
            for (int x = start; x < width; ++x) {
                const int c = columns[static_cast<size_t>(x)].node;
                const Corners w = cornerWeights(columns[static_cast<size_t>(x)].f, fy);
                const float* v00 = top + static_cast<size_t>(c) * perNode;
                const float* v01 = v00 + perNode;
                const float* v10 = bottom + static_cast<size_t>(c) * perNode;
                const float* v11 = v10 + perNode;
                const uint8_t* px = row + static_cast<size_t>(x) * samples;
                for (int k = 0; k < 3; ++k) {
                    const int i = k * 256 + px[k];
                    const float v =
                        w.w00 * v00[i] + w.w01 * v01[i] + w.w10 * v10[i] + w.w11 * v11[i];
                    l[3 * x + k] = truncToInt(v);
                }
            }
        } else {
            const float* rowTop = job->local + static_cast<size_t>(r) * kGrid * kTableValues;
            const float* rowBottom = rowTop + kGrid * kTableValues;
            for (int x = start; x < width; ++x) {
                const int c = columns[static_cast<size_t>(x)].node;
                const Corners w = cornerWeights(columns[static_cast<size_t>(x)].f, fy);
                const float* t00 = rowTop + c * kTableValues;
                const float* t01 = t00 + kTableValues;
                const float* t10 = rowBottom + c * kTableValues;
                const float* t11 = t10 + kTableValues;
                const uint8_t* px = row + static_cast<size_t>(x) * samples * sampleBytes;
                for (int k = 0; k < 3; ++k) {
                    const int s = readSample(px + k * sampleBytes, is16);
                    const Knot kn = knotOf(s, is16);
                    const float fs = static_cast<float>(s);
                    const int ch = channel[k];
                    // The four curve values are blended as floats and truncated once, after the
                    // sum.
                    const float v = w.w00 * curveValue(t00, kn, ch, fs, fmax) +
                                    w.w01 * curveValue(t01, kn, ch, fs, fmax) +
                                    w.w10 * curveValue(t10, kn, ch, fs, fmax) +
                                    w.w11 * curveValue(t11, kn, ch, fs, fmax);
                    l[3 * x + k] = truncToInt(v);
                }
            }
        }

        // Fusion, strength, white balance.
        for (int x = start; x < width; ++x) {
            const GridPos& gx = columns[static_cast<size_t>(x)];
            const int c = gx.node;
            const float fx = gx.f;
            const float* f = job->fusion + r * kGrid + c;
            // Weight of the local value: 0 keeps the global curve, 1 the local ones.
            const double w = (1.0f - fy) * (1.0f - fx) * f[0] + (1.0f - fy) * fx * f[1] +
                             fy * (1.0f - fx) * f[kGrid] + fy * fx * f[kGrid + 1];
            uint8_t* px = row + static_cast<size_t>(x) * samples * sampleBytes;
            int32_t original[3], result[3];
            for (int k = 0; k < 3; ++k) {
                original[k] = readSample(px + k * sampleBytes, is16);
                // Global 100, local 180 and weight 0.25 fuse to 75 + 45 = 120. With strength 50
                // and an original sample of 80 the result is then 40 + 60 = 100.
                int32_t fused = truncToInt((1.0 - w) * g[3 * x + k] + w * l[3 * x + k]);
                if (strength <= 99)
                    fused = truncToInt(original[k] * (1.0 - strength / 100.0) +
                                       fused * (strength / 100.0));
                result[k] = fused;
            }
            if (job->whiteBalance < 100) {
                // Brightness change of the pixel, used to bring the original colour to the new
                // brightness. Original 50, 100, 150 and result 100, 150, 200 give 451 / 301, about
                // 1.498; with whiteBalance 0 the pixel becomes 74, 149, 224, close to its old
                // proportions. The added 1 avoids dividing by zero on black.
                const double ratio =
                    (static_cast<double>(result[0]) + result[1] + result[2] + 1.0) /
                    (static_cast<double>(original[0]) + original[1] + original[2] + 1.0);
                for (int k = 0; k < 3; ++k)
                    writeSample(
                        px + k * sampleBytes, is16,
                        clampSample(result[k] * q + original[k] * ratio * (1.0 - q), maxValue));
            } else {
                for (int k = 0; k < 3; ++k)
                    writeSample(px + k * sampleBytes, is16, clampSample(result[k], maxValue));
            }
        }
    }
    job->ok = true;
}

}  // namespace

// The tables hold 54 global values, 54 for each of the 256 nodes, and 256 fusion weights. Invalid
// arguments return false before a pixel changes; false from a band may come after other bands have
// written theirs.
bool applyDynamicTables(const LumoraImageTransfer& image, const int32_t* global,
                        const int32_t* local, const int32_t* fusion, int strength, bool isBGR,
                        int whiteBalance) {
    if (!global || !local || !fusion || !image.red || image.width <= 0 || image.height <= 0 ||
        (image.depth != 0 && image.depth != 1))
        return false;
    const int sampleBytes = image.depth == 1 ? 2 : 1;
    // Widened before multiplying so that a very large width cannot overflow int.
    if (static_cast<long long>(image.width) * 3 * sampleBytes > image.stride) return false;
    std::vector<float> g(kTableValues), l(kGrid * kGrid * kTableValues), f(kGrid * kGrid);
    for (int i = 0; i < kTableValues; ++i) g[i] = static_cast<float>(global[i]) * kTableScale;
    for (size_t i = 0; i < l.size(); ++i) l[i] = static_cast<float>(local[i]) * kTableScale;
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(fusion[i]) * kTableScale;

    // The global curve depends on the sample alone: its values are taken once per sample value
    // when the picture has more pixels than there are values.
    const bool is16 = image.depth == 1;
    const size_t levels = is16 ? 65536 : 256;
    std::vector<int32_t> globalValues;
    // The test is strict: an 8-bit picture gets the table from 257 pixels on, a 16-bit one from
    // 65537.
    if (g_valueTables &&
        static_cast<size_t>(image.width) * static_cast<size_t>(image.height) > levels) {
        int channel[3] = {0, 1, 2};
        if (isBGR) std::swap(channel[0], channel[2]);
        const float fmax = is16 ? 65535.0f : 255.0f;
        // Laid out by position in the pixel, then by sample, with the BGR swap already applied.
        globalValues.resize(3 * levels);
        for (int k = 0; k < 3; ++k)
            for (size_t v = 0; v < levels; ++v) {
                const int sample = static_cast<int>(v);
                globalValues[k * levels + v] = truncToInt(curveValue(
                    g.data(), knotOf(sample, is16), channel[k], static_cast<float>(sample), fmax));
            }
    }

    // Likewise the local curves' values of each node, for 8-bit samples: 196 608 values where
    // a picture of more pixels would take 12 a pixel.
    std::vector<float> localValues;
    // At 16 bits the same table would take 256 times as many values, over 50 million floats, so
    // those pictures evaluate the local curves pixel by pixel.
    if (!is16 && g_valueTables &&
        static_cast<size_t>(image.width) * static_cast<size_t>(image.height) > 65536) {
        int channel[3] = {0, 1, 2};
        if (isBGR) std::swap(channel[0], channel[2]);
        try {
            localValues.resize(size_t(kGrid) * kGrid * 3 * 256);
        } catch (...) {
            // Without memory the table stays empty and the bands compute the curves directly:
            // slower, but no failure.
            localValues.clear();
        }
        float* out = localValues.data();
        // The writing order of node, position, sample must match the lookup at node x 768 + k x
        // 256 + sample.
        for (int node = 0; node < kGrid * kGrid && out; ++node) {
            const float* table = l.data() + static_cast<size_t>(node) * kTableValues;
            for (int k = 0; k < 3; ++k)
                for (int sample = 0; sample < 256; ++sample)
                    *out++ = curveValue(table, knotOf(sample, false), channel[k],
                                        static_cast<float>(sample), 255.0f);
        }
    }

    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const unsigned cores = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    // Keeps at least 16 rows in a band when there are several. A height of 100 on 8 cores gives 6
    // bands of 16 rows, the last taking the remaining 20.
    const int bands = std::max(1, std::min(static_cast<int>(cores), image.height / 16));
    std::vector<DynamicJob> jobs(bands);
    const int per = image.height / bands;
    for (int b = 0; b < bands; ++b) {
        // The jobs point into vectors local to this call, so the bank call below must not return
        // before the last band is done.
        jobs[b] = DynamicJob{&image,
                             g.data(),
                             globalValues.empty() ? nullptr : globalValues.data(),
                             l.data(),
                             localValues.empty() ? nullptr : localValues.data(),
                             f.data(),
                             strength,
                             whiteBalance,
                             isBGR,
                             b * per,
                             b == bands - 1 ? image.height - b * per : per,
                             false};
    }
    // The bands go to the program's kept threads; the calling thread takes its share.
    lmvbank::runBankJobs(bands, bands, [&](int32_t b) { runDynamicBand(&jobs[b]); });
    bool ok = true;
    for (const DynamicJob& j : jobs) ok = ok && j.ok;
    return ok;
}

// Chooses between looking curve values up and computing them. The tables hold what curveValue
// gives, so the switch concerns speed and memory, not the look of the picture.
void setDynamicValueTables(bool on) {
    g_valueTables = on;
}

bool DoDynamic(const LumoraImageTransfer& image, PrecalcParams* precalc, int strength, bool isBGR,
               int whiteBalance) {
    const int32_t *global = nullptr, *local = nullptr, *fusion = nullptr;
    pipelineSeams().precalcDynamicTables(precalc, &global, &local, &fusion);
    // No global table means there is nothing to apply and the picture is left alone. The other two
    // tables are checked in applyDynamicTables.
    if (!global) return false;
    return applyDynamicTables(image, global, local, fusion, strength, isBGR, whiteBalance);
}

// No faces, no landmarks or a strength of 0 or less is a success that changes nothing, landmark
// dots included. A failure is returned for the library pass, the blend or the memory of the copy.
StageResult DoPortraitLight(const LumoraImageTransfer& image, bool isBGR, PrecalcParams* precalc,
                            int strength, int depth, int feather, bool /*detectorGiven*/,
                            bool drawLandmarks) {
    static const char* const kStage = "portrait light";
    PipelineSeams& seams = pipelineSeams();
    const FaceMeshData faces = seams.faceMesh(seams.precalcPlatform(precalc));
    if (faces.faceCount <= 0 || !faces.landmarks || strength <= 0 || !image.red ||
        image.width <= 0 || image.height <= 0)
        return StageResult::ok();
    const int width = image.width, height = image.height;
    const size_t maskBytes = static_cast<size_t>(width) * height;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // Null until a first face mask is made; owned here and freed after the blend.
    uint8_t* combined = nullptr;
    int combinedStride = width;
    for (int face = 0; face < faces.faceCount; ++face) {
        LMVMask mask;
        // Each face takes 1434 floats, which is 478 points of three values.
        lmvmaskFromFaceFeacemesh(&mask, faces.landmarks + static_cast<size_t>(face) * 1434,
                                 static_cast<float>(feather));
        float scale = 1.0f;
        uint8_t* primitive = allocPrimitiveMask(&mask, aspect, &scale, 1024);
        int uw = 1024, uh = 1024;
        uint8_t* unit =
            primitive ? allocUnitMask(&mask, primitive, aspect, scale, nullptr, &uw, &uh, 1024, 2)
                      : nullptr;
        int stride = 0;
        uint8_t* full = unit ? allocFullMask(width, height, nullptr, &mask, unit, uw, uh, &stride,
                                             nullptr, false)
                             : nullptr;
        std::free(primitive);
        std::free(unit);
        // A face whose mask could not be made is skipped and the others still count. Freeing the
        // null pointers of the earlier steps does nothing.
        if (!full) continue;
        if (!combined) {
            // The first mask is taken over as it is, with its own stride, instead of being copied.
            combined = full;
            combinedStride = stride;
            continue;
        }
        // 255 is neutral here and the shortfalls from 255 add up: 200 and 180 give 125, while 100
        // and 100 stop at 0. Overlapping faces therefore join in one mask, and the light is
        // applied once.
        for (int y = 0; y < height; ++y) {
            uint8_t* a = combined + static_cast<size_t>(y) * combinedStride;
            const uint8_t* m = full + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                a[x] = static_cast<uint8_t>(std::max(0, a[x] + m[x] - 255));
        }
        std::free(full);
    }
    const size_t bytes = static_cast<size_t>(image.stride) * height;
    uint8_t* copy = combined ? static_cast<uint8_t*>(std::malloc(bytes)) : nullptr;
    StageResult result;
    // No copy is made when there is no mask, so a null copy is a failure just when a mask exists.
    if (combined && !copy) result = StageResult::failure(kStage, StageResult::Source::Pixels, 0);
    if (copy) {
        std::memcpy(copy, image.red, bytes);
        // The copy keeps the layout of the picture; the three channel pointers must all be moved
        // to it, or the pass could reach the caller's pixels.
        LumoraImageTransfer copyImage = image;
        const int sampleBytes = image.depth == 1 ? 2 : 1;
        copyImage.red = copy;
        copyImage.green = copy + sampleBytes;
        copyImage.blue = copy + 2 * sampleBytes;
        LMVParams params;
        // Starts from all options off, so that the library pass applies the few set below and
        // nothing else.
        std::memset(&params, 0, sizeof params);
        params.bGroupTone = true;
        params.exposureOn = true;
        params.lmOpacity = 100;
        // Half as strong again, rounded down: 33 becomes 49.
        params.strength = truncToInt(std::floor(strength * 1.5));
        if (depth > 0) {
            params.contrastOn = true;
            // A depth of 40 becomes a contrast of 0.4; a depth of 0 or less leaves contrast off.
            params.contrast = static_cast<float>(depth) / 100.0f;
        }
        ParametersLM set;
        set.FromLMVParams(&params);
        result = StageResult::library(kStage,
                                      libraryPass(&set, copyImage, precalc, false, nullptr, isBGR));

        const LMVImageTransfer maskView =
            maskTransfer(combined, width, height, combinedStride, false);
        // The picture is first changed here, so a failed library pass leaves it as it was.
        if (!result.failed() && !DoBlend(toPlatformTransfer(copyImage), toPlatformTransfer(image),
                                         100, &maskView, true))
            result = StageResult::failure(kStage, StageResult::Source::Pixels, 0);
        std::free(copy);
    }
    // Freed before the failure return below, so that no path leaks the mask.
    std::free(combined);
    if (result.failed()) return result;

    if (drawLandmarks) {
        std::vector<uint8_t> dots(maskBytes, 0);
        // Side of a dot, 0.5 % of the width: 10 pixels at 2000, and never below 2.
        int s = static_cast<int>(width * 0.005);
        if (s < 3) s = 2;
        for (int face = 0; face < faces.faceCount; ++face) {
            const float* lm = faces.landmarks + static_cast<size_t>(face) * 1434;
            for (int i = 0; i < FACEMESH_MESH_POINTS; ++i) {
                // Landmarks are fractions of the picture size. The square ends just before the
                // point: at width 1000 with side 5, 0.5 covers columns 495 to 499.
                int x0 = truncToInt(std::floor(lm[3 * i] * width)) - s;
                int y0 = truncToInt(std::floor(lm[3 * i + 1] * height)) - s;
                // Points near or beyond an edge are pulled inside, so the fill cannot leave the
                // mask. The limits in the loop below cover pictures smaller than a dot.
                x0 = std::clamp(x0, 0, std::max(0, width - s));
                y0 = std::clamp(y0, 0, std::max(0, height - s));
                for (int y = y0; y < std::min(height, y0 + s); ++y)
                    std::memset(dots.data() + static_cast<size_t>(y) * width + x0, 255,
                                static_cast<size_t>(std::min(s, width - x0)));
            }
        }
        // The dots are drawn by blending an all-zero picture of the same layout through the dot
        // mask.
        std::vector<uint8_t> black(bytes, 0);
        LumoraImageTransfer blackImage = image;
        blackImage.red = black.data();
        const LMVImageTransfer maskView = maskTransfer(dots.data(), width, height, width, false);
        DoBlend(toPlatformTransfer(blackImage), toPlatformTransfer(image), 100, &maskView, false);
    }
    return StageResult::ok();
}
