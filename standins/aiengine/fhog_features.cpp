// The HOG detector's feature extraction on AVX2, value for value dlib's (see fhog_features.h).
//
// dlib snaps each pixel's gradient to one of 18 orientations, then adds four bilinear shares of
// its length into the histograms of the four cells around it, pixel by pixel along each row,
// row by row; then sums each cell's energy and makes the 31 features of each feature cell from
// the four blocks of cells around it in four-lane vectors. Here:
// - the orientation of each integer gradient is looked up in a table made once by dlib's own
//   snapping (the same multiplications, sums and strict comparisons, ties to the first);
// - the shares are computed eight pixels at a time with dlib's operations, and the pixels past
//   the last full vector with the operations dlib's one-by-one loop uses for them;
// - the histograms of the two cell rows a pixel row adds to are kept side by side, so one
//   two-lane addition adds a pixel's shares to both; each bin still receives its additions one
//   by one in dlib's pixel order (a cell column takes the right shares of the eight pixels
//   before it, then the left shares of its own eight), but consecutive additions go to
//   different cells, so none waits for the one before;
// - once a cell row has all its additions, its energies and then the features of the row two
//   above it are made eight cells at a time, each lane computing what one of dlib's four-lane
//   vectors computes, its sums in the SSE2 order ((0 + 2) + (1 + 3)).
// No fused multiply-add: the module is built without it.
#include "fhog_features.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lmvfaces {

namespace {

constexpr int kCell = 8;
constexpr int kBins = 18;
constexpr int kPlanes = 31;
// A column of the two cell rows being filled: bin o's pair (upper row, lower row) at 2 o.
constexpr int kColumn = 2 * kBins;
// Groups of eight pixels whose additions are made together.
constexpr int kStretch = 32;

// The orientation table: gradients (gx, gy), each in -255 ... 255, at (gx + 255) * 512 + gy + 255.
constexpr int kLargest = 255;
constexpr int kTableStride = 512;
constexpr int32_t kTableCentre = kLargest * kTableStride + kLargest;

// dlib's nine directions, floats of its double constants.
const float kDirections[9][2] = {
    {static_cast<float>(1.0000), static_cast<float>(0.0000)},
    {static_cast<float>(0.9397), static_cast<float>(0.3420)},
    {static_cast<float>(0.7660), static_cast<float>(0.6428)},
    {static_cast<float>(0.500), static_cast<float>(0.8660)},
    {static_cast<float>(0.1736), static_cast<float>(0.9848)},
    {static_cast<float>(-0.1736), static_cast<float>(0.9848)},
    {static_cast<float>(-0.5000), static_cast<float>(0.8660)},
    {static_cast<float>(-0.7660), static_cast<float>(0.6428)},
    {static_cast<float>(-0.9397), static_cast<float>(0.3420)},
};

// dlib's snapping of eight gradients: the direction of the largest dot product, taken only
// when strictly larger than the best so far (from 0), o for a positive one, o + 9 for a
// negative one.
__m256i snap(__m256 gx, __m256 gy) {
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
    __m256 best = _mm256_setzero_ps(), bestO = _mm256_setzero_ps();
    for (int o = 0; o < 9; ++o) {
        __m256 dot = _mm256_add_ps(_mm256_mul_ps(gx, _mm256_set1_ps(kDirections[o][0])),
                                   _mm256_mul_ps(gy, _mm256_set1_ps(kDirections[o][1])));
        __m256 cmp = _mm256_cmp_ps(dot, best, _CMP_GT_OQ);
        best = _mm256_blendv_ps(best, dot, cmp);
        dot = _mm256_mul_ps(dot, minusOne);
        bestO = _mm256_blendv_ps(bestO, _mm256_set1_ps(float(o)), cmp);
        cmp = _mm256_cmp_ps(dot, best, _CMP_GT_OQ);
        best = _mm256_blendv_ps(best, dot, cmp);
        bestO = _mm256_blendv_ps(bestO, _mm256_set1_ps(float(o + 9)), cmp);
    }
    return _mm256_cvttps_epi32(bestO);
}

const unsigned char* orientationTable() {
    static const std::vector<unsigned char> table = [] {
        // Three bytes more for four-byte reads of the last entry.
        std::vector<unsigned char> made(size_t(2 * kLargest + 1) * kTableStride + 3);
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        for (int gx = -kLargest; gx <= kLargest; ++gx) {
            const __m256 fx = _mm256_set1_ps(float(gx));
            for (int gy = -kLargest; gy <= kLargest; gy += 8) {
                const __m256 fy =
                    _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(gy), lanes));
                int32_t bins[8];
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins), snap(fx, fy));
                for (int i = 0; i < 8 && gy + i <= kLargest; ++i)
                    made[size_t(gx + kLargest) * kTableStride + size_t(gy + i + kLargest)] =
                        static_cast<unsigned char>(bins[i]);
            }
        }
        return made;
    }();
    return table.data();
}

inline __m256i widen(const unsigned char* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Eight pixels' gradients (dlib's: right - left, below - above) from the rows above, at and
// below them: their table indices, and their lengths.
inline void gradients(const unsigned char* above, const unsigned char* at,
                      const unsigned char* below, __m256i& index, __m256& length) {
    const __m256i gx = _mm256_sub_epi32(widen(at + 1), widen(at - 1));
    const __m256i gy = _mm256_sub_epi32(widen(below), widen(above));
    index = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(gx, 9), gy),
                             _mm256_set1_epi32(kTableCentre));
    const __m256 fx = _mm256_cvtepi32_ps(gx), fy = _mm256_cvtepi32_ps(gy);
    length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(fx, fx), _mm256_mul_ps(fy, fy)));
}

// Where eight pixels from entry e on add into the two cell rows being filled (the bins in the
// left cell column of their group), from their gradients' table indices.
inline __m256i slots(const unsigned char* table, __m256i index, size_t e) {
    const __m256i bins =
        _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 1),
                         _mm256_set1_epi32(0xff));
    const __m256i group = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(int(e)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)), 3);
    return _mm256_add_epi32(_mm256_mullo_epi32(group, _mm256_set1_epi32(kColumn)),
                            _mm256_add_epi32(bins, bins));
}

// Pairs (a[i], b[i]) of eight lanes into to[0 ... 15].
inline void storePairs(float* to, __m256 a, __m256 b) {
    const __m256 low = _mm256_unpacklo_ps(a, b), high = _mm256_unpackhi_ps(a, b);
    _mm256_storeu_ps(to, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(to + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

// to[0 ... 1] += by[0 ... 1], lane by lane.
inline void addPair(float* to, const float* by) {
    const __m128 sum =
        _mm_add_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(to))),
                   _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(by))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_castps_si128(sum));
}

// dlib's sum of a four-lane vector (SSE2): (v0 + v2) + (v1 + v3), here lane by lane of four.
inline __m256 sum4(__m256 v0, __m256 v1, __m256 v2, __m256 v3) {
    return _mm256_add_ps(_mm256_add_ps(v0, v2), _mm256_add_ps(v1, v3));
}

// The steps below are inlined into extractFhog, as its lambdas are: their values stay in
// registers across the vector stores.
#define LMV_FHOG_STEP __attribute__((always_inline)) inline

// Groups g0 ... g1 - 1 of entries: column k + 1 takes the right shares of entries 8 k ...
// 8 k + 7, then (in the second sweep) column k the left shares of the same entries. So each
// column takes the right shares of the group before it before the left shares of its own, each
// in pixel order, as in dlib's loop; and the groups after come later still.
LMV_FHOG_STEP void fhogSweeps(int g0, int g1, const int32_t* slot, const float* leftShares,
                              const float* rightShares, float* fill) {
    for (int j = 0; j < 8; ++j)
#pragma GCC unroll 4
        for (int k = g0; k < g1; ++k) {
            const size_t e = size_t(8 * k + j);
            addPair(fill + slot[e] + kColumn, rightShares + 2 * e);
        }
    for (int j = 0; j < 8; ++j)
#pragma GCC unroll 4
        for (int k = g0; k < g1; ++k) {
            const size_t e = size_t(8 * k + j);
            addPair(fill + slot[e], leftShares + 2 * e);
        }
}

// Energies of cell row n (histogram row n + 1), dlib's sum over the nine orientations.
LMV_FHOG_STEP void fhogEnergies(int n, const float* hist, size_t histRow, size_t histStride,
                                int cellCols, float* norms, size_t normStride) {
    const float* h = hist + size_t((n + 1) % 4) * histRow + 1;
    float* out = norms + size_t(n % 3) * normStride;
    for (int c = 0; c < cellCols; c += 8) {
        __m256 sum = _mm256_setzero_ps();
        for (int o = 0; o < 9; ++o) {
            const __m256 both = _mm256_add_ps(_mm256_loadu_ps(h + o * histStride + c),
                                              _mm256_loadu_ps(h + (o + 9) * histStride + c));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(both, both));
        }
        _mm256_storeu_ps(out + c, sum);
    }
}

// A cell row with all its additions moves to the last rows (`to`), and the filling moves up a
// row.
LMV_FHOG_STEP void fhogMoveFinishedRow(float* to, size_t histStride, float* fill, size_t columns) {
    for (size_t c = 0; c < columns; ++c) {
        float* from = fill + c * kColumn;
        for (int o = 0; o < kBins; ++o) {
            to[o * histStride + c] = from[2 * o];
            from[2 * o] = from[2 * o + 1];
            from[2 * o + 1] = 0.0f;
        }
    }
}

// Feature row y, eight feature cells at a time; lane q of dlib's vectors is quarter q here.
LMV_FHOG_STEP void fhogFeatureRow(int y, const float* norms, size_t normStride, const float* hist,
                                  size_t histRow, size_t histStride, int hogCols,
                                  float* const* planes, long planeStride) {
    const __m256 eps = _mm256_set1_ps(static_cast<float>(0.0001));
    const __m256 fifth = _mm256_set1_ps(static_cast<float>(0.2));
    const __m256 tenth = _mm256_set1_ps(static_cast<float>(0.1));
    const __m256 texture = _mm256_set1_ps(static_cast<float>(2 * 0.2357));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const float* n0 = norms + size_t(y % 3) * normStride;
    const float* n1 = norms + size_t((y + 1) % 3) * normStride;
    const float* n2 = norms + size_t((y + 2) % 3) * normStride;
    const float* h = hist + size_t((y + 2) % 4) * histRow + 2;
    for (int x = 0; x < hogCols; x += 8) {
        auto at = [x](const float* row, int dx) { return _mm256_loadu_ps(row + x + dx); };
        // dlib's z1 + z2 + z3 + z4 + eps, lane by lane.
        auto block = [&eps](__m256 a, __m256 b, __m256 c, __m256 d) {
            return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_add_ps(a, b), c), d), eps);
        };
        const __m256 s[4] = {block(at(n1, 1), at(n1, 2), at(n2, 1), at(n2, 2)),
                             block(at(n0, 1), at(n0, 2), at(n1, 1), at(n1, 2)),
                             block(at(n1, 0), at(n1, 1), at(n2, 0), at(n2, 1)),
                             block(at(n0, 0), at(n0, 1), at(n1, 0), at(n1, 1))};
        __m256 nn[4], n[4], t[4];
        for (int q = 0; q < 4; ++q) {
            nn[q] = _mm256_mul_ps(fifth, _mm256_sqrt_ps(s[q]));
            n[q] = _mm256_div_ps(tenth, nn[q]);
            t[q] = _mm256_setzero_ps();
        }
        auto feature = [&](__m256 value, __m256* parts) {
            for (int q = 0; q < 4; ++q) parts[q] = _mm256_mul_ps(_mm256_min_ps(value, nn[q]), n[q]);
            return sum4(parts[0], parts[1], parts[2], parts[3]);
        };
        __m256 out[kPlanes];
        // Contrast-sensitive features, and their sum by quarter for the texture.
        for (int o = 0; o < kBins; o += 3) {
            __m256 h0[4], h1[4], h2[4];
            out[o] = feature(_mm256_loadu_ps(h + o * histStride + x), h0);
            out[o + 1] = feature(_mm256_loadu_ps(h + (o + 1) * histStride + x), h1);
            out[o + 2] = feature(_mm256_loadu_ps(h + (o + 2) * histStride + x), h2);
            for (int q = 0; q < 4; ++q)
                t[q] = _mm256_add_ps(t[q], _mm256_add_ps(_mm256_add_ps(h0[q], h1[q]), h2[q]));
        }
        // Contrast-insensitive features.
        for (int o = 0; o < 9; ++o) {
            __m256 parts[4];
            out[kBins + o] = feature(_mm256_add_ps(_mm256_loadu_ps(h + o * histStride + x),
                                                   _mm256_loadu_ps(h + (o + 9) * histStride + x)),
                                     parts);
        }
        for (int q = 0; q < 4; ++q) out[27 + q] = _mm256_mul_ps(t[q], texture);
        const long offset = long(y) * planeStride + x;
        if (x + 8 <= hogCols) {
            for (int p = 0; p < kPlanes; ++p) _mm256_storeu_ps(planes[p] + offset, out[p]);
        } else {
            const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(hogCols - x), lanes);
            for (int p = 0; p < kPlanes; ++p) _mm256_maskstore_ps(planes[p] + offset, mask, out[p]);
        }
    }
}

#undef LMV_FHOG_STEP

}  // namespace

FhogSize fhogSize(long rows, long cols) {
    FhogSize size;
    // dlib's counts, to the same rounding.
    size.cellRows = (int)((float)rows / (float)kCell + 0.5);
    size.cellCols = (int)((float)cols / (float)kCell + 0.5);
    if (size.cellRows == 0 || size.cellCols == 0) return size;
    size.hogRows = std::max(size.cellRows - 2, 0);
    size.hogCols = std::max(size.cellCols - 2, 0);
    return size;
}

void extractFhog(const unsigned char* pixels, long stride, long rows, long cols,
                 float* const* planes, long planeStride, FhogScratch& scratch) {
    const FhogSize size = fhogSize(rows, cols);
    if (size.hogRows == 0 || size.hogCols == 0) return;
    const int cellRows = size.cellRows, cellCols = size.cellCols;
    const int hogRows = size.hogRows, hogCols = size.hogCols;
    const int visibleRows = int(std::min(long(cellRows) * kCell, rows)) - 1;
    const int visibleCols = int(std::min(long(cellCols) * kCell, cols)) - 1;
    const unsigned char* const table = orientationTable();

    // Pixel x of a row is entry x + 4 of the row's arrays: entries 8 k ... 8 k + 7 add into
    // cell columns k (their left shares) and k + 1 (their right shares). Entries without a
    // pixel add nothing (weights 0).
    const int groups = (visibleCols + 3) / 8 + 1;
    const size_t entries = size_t(groups) * 8 + 16;
    const size_t columns = size_t(cellCols) + 2;  // the histograms' columns, one more each side
    const size_t histStride = columns + 8;        // a bin's row of cells, padded
    const size_t histRow = size_t(kBins) * histStride;
    const size_t normStride = size_t(cellCols) + 16;
    const size_t filling = columns * kColumn;
    scratch.ints.resize(entries);
    for (size_t e = 0; e < entries; ++e) scratch.ints[e] = int32_t(e / 8) * kColumn;
    scratch.floats.assign(4 * entries + filling + 4 * histRow + 3 * normStride, 0.0f);
    int32_t* const slot = scratch.ints.data();
    float* const leftShares = scratch.floats.data();  // (upper row, lower row) a pixel
    float* const rightShares = leftShares + 2 * entries;
    float* const fill = rightShares + 2 * entries;  // the two cell rows being filled
    float* const hist = fill + filling;             // the last four cell rows: [bin][column]
    float* const norms = hist + 4 * histRow;        // the last three rows of energies

    // dlib's horizontal fractions of the pixels of a vector, (x + 0.5) / 8 + 0.5 less its whole
    // part: exact, so the same for each vector (x = 1, 9, ...).
    const __m256 half = _mm256_set1_ps(0.5f), cell = _mm256_set1_ps(float(kCell));
    const __m256 xx = _mm256_cvtepi32_ps(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8));
    const __m256 xp = _mm256_add_ps(_mm256_div_ps(_mm256_add_ps(xx, half), cell), half);
    const __m256 vx0 = _mm256_sub_ps(xp, _mm256_cvtepi32_ps(_mm256_cvttps_epi32(xp)));
    const __m256 vx1 = _mm256_sub_ps(_mm256_set1_ps(1.0f), vx0);

    // One pixel row: its shares, then dlib's additions into the two cell rows.
    auto addRow = [&](int y) {
        const unsigned char* above = pixels + (y - 1) * stride;
        const unsigned char* at = pixels + y * stride;
        const unsigned char* below = pixels + (y + 1) * stride;
        const float yp = ((float)y + 0.5) / (float)kCell - 0.5;
        const int iyp = (int)std::floor(yp);
        const float vy0f = yp - iyp;
        const float vy1f = 1.0 - vy0f;
        const __m256 vy0 = _mm256_set1_ps(vy0f), vy1 = _mm256_set1_ps(vy1f);
        // The shares of pixels x ..., eight at a time.
        auto vector = [&](int x) {
            __m256i index;
            __m256 v;
            gradients(above + x, at + x, below + x, index, v);
            const __m256 left = _mm256_mul_ps(vx1, v), right = _mm256_mul_ps(vx0, v);
            const size_t e = size_t(x) + 4;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(slot + e), slots(table, index, e));
            storePairs(leftShares + 2 * e, _mm256_mul_ps(vy1, left), _mm256_mul_ps(vy0, left));
            storePairs(rightShares + 2 * e, _mm256_mul_ps(vy1, right), _mm256_mul_ps(vy0, right));
        };
        // The pixels x ... past the last full vector, from copies of their neighbours, with the
        // operations dlib's one-by-one loop takes: (vy * vx) * v.
        auto last = [&](int x) {
            const int tail = visibleCols - x;
            unsigned char up[16] = {}, mid[16] = {}, down[16] = {};
            std::memcpy(up, above + x, size_t(tail));
            std::memcpy(mid, at + x - 1, size_t(tail) + 2);
            std::memcpy(down, below + x, size_t(tail));
            __m256i index;
            __m256 v;
            gradients(up, mid + 1, down, index, v);
            alignas(32) float vx0s[8] = {}, vx1s[8] = {};
            for (int i = 0; i < tail; ++i) {
                const float xp = ((double)(x + i) + 0.5) / (double)kCell - 0.5;
                const int ixp = (int)std::floor(xp);
                vx0s[i] = xp - ixp;
                vx1s[i] = 1.0 - vx0s[i];
            }
            const __m256 left = _mm256_load_ps(vx1s), right = _mm256_load_ps(vx0s);
            const size_t e = size_t(x) + 4;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(slot + e), slots(table, index, e));
            storePairs(leftShares + 2 * e, _mm256_mul_ps(_mm256_mul_ps(vy1, left), v),
                       _mm256_mul_ps(_mm256_mul_ps(vy0, left), v));
            storePairs(rightShares + 2 * e, _mm256_mul_ps(_mm256_mul_ps(vy1, right), v),
                       _mm256_mul_ps(_mm256_mul_ps(vy0, right), v));
        };
        // Groups g0 ... g1 - 1 of entries: column k + 1 takes the right shares of entries
        // 8 k ... 8 k + 7, then (in the second sweep) column k the left shares of the same
        // entries. So each column takes the right shares of the group before it before the
        // left shares of its own, each in pixel order, as in dlib's loop; and the groups after
        // come later still.
        auto sweeps = [&](int g0, int g1) {
            fhogSweeps(g0, g1, slot, leftShares, rightShares, fill);
        };
        // A stretch of groups at a time, so that its entries and columns stay in the first-level
        // cache; each addition far enough from the one before into the same bin not to wait.
        int x = 1;  // the next pixel without shares
        for (int g0 = 0; g0 < groups; g0 += kStretch) {
            const int g1 = std::min(groups, g0 + kStretch);
            while (x < visibleCols && x + 4 < 8 * g1) {
                if (x < visibleCols - 7) {
                    vector(x);
                    x += 8;
                } else {
                    last(x);
                    x = visibleCols;
                }
            }
            sweeps(g0, g1);
        }
    };

    // Energies of cell row n (histogram row n + 1), dlib's sum over the nine orientations.
    auto energies = [&](int n) {
        fhogEnergies(n, hist, histRow, histStride, cellCols, norms, normStride);
    };

    auto features = [&](int y) {
        fhogFeatureRow(y, norms, normStride, hist, histRow, histStride, hogCols, planes,
                       planeStride);
    };

    // Cell row r has all its additions once the pixel rows of the next band are in: it moves
    // to the last rows, the filling moves up a row, and its energies and the features they
    // complete are made.
    auto finish = [&](int r) {
        fhogMoveFinishedRow(hist + size_t(r % 4) * histRow, histStride, fill, columns);
        if (r >= 1 && r <= cellRows) energies(r - 1);
        if (r >= 3 && r - 3 < hogRows) features(r - 3);
    };

    // The filling holds cell rows r (upper) and r + 1 (lower); pixel row y adds into rows
    // iyp + 1 and iyp + 2.
    int r = 0;
    for (int y = 1; y < visibleRows; ++y) {
        const float yp = ((float)y + 0.5) / (float)kCell - 0.5;
        const int iyp = (int)std::floor(yp);
        while (r < iyp + 1) finish(r++);
        addRow(y);
    }
    while (r <= cellRows) finish(r++);
}

}  // namespace lmvfaces
