#include "gradientmaps.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

uint8_t* MyNew(uint64_t count) {
    if (count > SIZE_MAX) return nullptr;
    return new (std::nothrow) uint8_t[count ? static_cast<size_t>(count) : 1];
}

void MyDelete(uint8_t* array) {
    delete[] array;
}

uint8_t NextDitherOffset(int32_t* index, const uint8_t* table) {
    int32_t used = *index;
    if (used < 0 || used > kDitherTableSize - 2) used = 0;
    *index = used > 32766 ? table[used + 1] : used + 1;
    return table[used];
}

void BuildSqrtTable(uint8_t* table) {
    if (!table) return;
    int32_t root = 0;
    for (int32_t i = 0; i < kSqrtTableSize; ++i) {
        while ((root + 1) * (root + 1) <= i) ++root;
        table[i] = static_cast<uint8_t>(root);
    }
}

void BuildOrientationTable4(uint8_t* table) {
    if (!table) return;
    const double t = 0.41421356237309503;  // tan 22.5 degrees
    for (int32_t gy = -255; gy <= 255; ++gy) {
        for (int32_t gx = -255; gx <= 255; ++gx) {
            const double ax = std::abs(gx), ay = std::abs(gy);
            uint8_t c;
            if (ax < ay * t)
                c = 2;
            else if (ax * t > ay || (gx == 0 && gy == 0))
                c = 0;
            else if (gx * gy > 0)
                c = 1;
            else
                c = 3;
            table[(gy + 255) * 512 + gx + 255] = c;
        }
    }
}

void BuildOrientationTable8(uint8_t* table) {
    if (!table) return;
    for (int32_t gy = -255; gy <= 255; ++gy) {
        for (int32_t gx = -255; gx <= 255; ++gx) {
            uint8_t c;
            if (gx <= 0)
                c = gy <= 0 ? (gy < gx ? 5 : 4) : (-gx >= gy ? 3 : 2);
            else
                c = gy <= 0 ? (gx >= -gy ? 7 : 6) : (gx < gy ? 1 : 0);
            table[(gy + 255) * 512 + gx + 255] = c;
        }
    }
}

namespace {

bool planeValid(int32_t width, int32_t height, int32_t stride, int32_t minSide) {
    return width >= minSide && height >= minSide && stride >= width;
}

}  // namespace

int32_t CalcModuleAndOrientationOfGradients(uint8_t* module, uint8_t* orientation,
                                            const uint8_t* source, int32_t width, int32_t height,
                                            int32_t stride, const uint8_t* sqrtTable,
                                            const uint8_t* orientationTable) {
    return CalcModuleAndOrientationOfGradientRows(module, orientation,
                                                  {source, width, height, stride}, {0, height},
                                                  {sqrtTable, orientationTable});
}

namespace {

// Truncated quarters of eight differences (toward zero, as integer division).
inline __m128i quarters(__m128i d) {
    return _mm_srai_epi16(_mm_add_epi16(d, _mm_and_si128(_mm_srai_epi16(d, 15), _mm_set1_epi16(3))),
                          2);
}

// Lanes of a x b.lo + c x b.hi for the 16-bit lane pairs (a, c) of the low or high half.
inline __m128i pairSums(__m128i a, __m128i c, __m128i coefficients, bool high) {
    return _mm_madd_epi16(high ? _mm_unpackhi_epi16(a, c) : _mm_unpacklo_epi16(a, c), coefficients);
}

// Module and four-class orientation of eight gradients (gx, gy in -255..255), as 16-bit lanes:
// the values BuildSqrtTable's table (at min(gx^2 + gy^2, 9999)) and BuildOrientationTable4's
// table give, computed. tan 22.5 degrees is taken as 13573 / 32768, which orders every pair of
// integers up to 255 as the table's double does.
inline void rootsAndClasses(__m128i gx, __m128i gy, __m128i* module, __m128i* classes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ax = _mm_max_epi16(gx, _mm_sub_epi16(zero, gx));
    const __m128i ay = _mm_max_epi16(gy, _mm_sub_epi16(zero, gy));
    const __m128i tangent = _mm_set1_epi32(static_cast<int32_t>(13573u | (0xC000u << 16)));
    __m128i roots[2], steep[2], flat[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i pairs = h ? _mm_unpackhi_epi16(gx, gy) : _mm_unpacklo_epi16(gx, gy);
        __m128i m = _mm_madd_epi16(pairs, pairs);
        const __m128i limit = _mm_set1_epi32(9999);
        m = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(m, limit), limit),
                         _mm_andnot_si128(_mm_cmpgt_epi32(m, limit), m));
        roots[h] = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(m)));
        // ax < ay t: ay 13573 - 2 ax 16384 > 0; ax t > ay: ax 13573 - 2 ay 16384 > 0.
        steep[h] = _mm_cmpgt_epi32(pairSums(ay, _mm_add_epi16(ax, ax), tangent, h != 0), zero);
        flat[h] = _mm_cmpgt_epi32(pairSums(ax, _mm_add_epi16(ay, ay), tangent, h != 0), zero);
    }
    *module = _mm_packs_epi32(roots[0], roots[1]);
    const __m128i isSteep = _mm_packs_epi32(steep[0], steep[1]);
    const __m128i none = _mm_and_si128(_mm_cmpeq_epi16(gx, zero), _mm_cmpeq_epi16(gy, zero));
    const __m128i isFlat = _mm_or_si128(_mm_packs_epi32(flat[0], flat[1]), none);
    // The diagonals: 1 when gx and gy have the same sign, else 3.
    const __m128i opposite = _mm_srai_epi16(_mm_xor_si128(gx, gy), 15);
    const __m128i diagonal =
        _mm_or_si128(_mm_set1_epi16(1), _mm_and_si128(opposite, _mm_set1_epi16(2)));
    *classes = _mm_or_si128(_mm_and_si128(isSteep, _mm_set1_epi16(2)),
                            _mm_andnot_si128(_mm_or_si128(isSteep, isFlat), diagonal));
}

inline void storeBytes8(uint8_t* to, __m128i words) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(words, words));
}

// Rows firstRow..lastRow-1 of the gradients of a valid plane: with the tables through them,
// else (both null) through rootsAndClasses, eight columns at a time away from the sides.
int32_t gradientRowsWith(uint8_t* module, uint8_t* orientation, const BytePlane& plane,
                         RowRange rows, const GradientTables& lookups) {
    // Locals: the byte stores could otherwise alias the records' fields.
    const uint8_t* const source = plane.samples;
    const int32_t width = plane.width, height = plane.height, stride = plane.stride;
    const int32_t firstRow = rows.first, lastRow = rows.last;
    const uint8_t *const sqrtTable = lookups.sqrtTable, *const orientationTable =
                                                            lookups.orientationTable;
    // H: [1 2 1] along rows, V: [1 2 1] along columns, edges replicated. The H rows above and
    // below a row are kept in a ring of three (row r in slot r % 3), so the scratch is four rows
    // whatever the range.
    const int32_t w = width;
    uint8_t* scratch = MyNew(static_cast<uint64_t>(4) * w * sizeof(int16_t));
    if (!scratch) return 0;
    auto* ring = reinterpret_cast<int16_t*>(scratch);
    int16_t* vr = ring + static_cast<ptrdiff_t>(3) * w;
    int32_t held[3] = {-1, -1, -1};
    auto row = [&](int32_t y) { return source + static_cast<ptrdiff_t>(y) * stride; };
    auto hRow = [&](int32_t y) {
        int16_t* hr = ring + static_cast<ptrdiff_t>(y % 3) * w;
        if (held[y % 3] == y) return static_cast<const int16_t*>(hr);
        const uint8_t* s = row(y);
        hr[0] = static_cast<int16_t>(3 * s[0] + s[1]);
        for (int32_t x = 1; x < w - 1; ++x)
            hr[x] = static_cast<int16_t>(s[x - 1] + 2 * s[x] + s[x + 1]);
        hr[w - 1] = static_cast<int16_t>(s[w - 2] + 3 * s[w - 1]);
        held[y % 3] = y;
        return static_cast<const int16_t*>(hr);
    };
    const bool tables = sqrtTable && orientationTable;
    for (int32_t y = firstRow; y < lastRow; ++y) {
        const uint8_t* s = row(y);
        const uint8_t* up = row(y > 0 ? y - 1 : 0);
        const uint8_t* down = row(y + 1 < height ? y + 1 : height - 1);
        for (int32_t x = 0; x < w; ++x) vr[x] = static_cast<int16_t>(up[x] + 2 * s[x] + down[x]);
        const int16_t* hu = hRow(y > 0 ? y - 1 : 0);
        const int16_t* hd = hRow(y + 1 < height ? y + 1 : height - 1);
        uint8_t* mo = module + static_cast<ptrdiff_t>(y) * stride;
        uint8_t* oo = orientation + static_cast<ptrdiff_t>(y) * stride;
        auto put = [&](int32_t x, int32_t left, int32_t right) {
            const int32_t gx = (vr[right] - vr[left]) / 4;
            const int32_t gy = (hd[x] - hu[x]) / 4;
            if (tables) {
                const int32_t m = gx * gx + gy * gy;
                mo[x] = sqrtTable[m < 9999 ? m : 9999];
                oo[x] = orientationTable[(gy + 255) * 512 + gx + 255];
                return;
            }
            __m128i m, c;
            rootsAndClasses(_mm_set1_epi16(static_cast<int16_t>(gx)),
                            _mm_set1_epi16(static_cast<int16_t>(gy)), &m, &c);
            mo[x] = static_cast<uint8_t>(_mm_cvtsi128_si32(m));
            oo[x] = static_cast<uint8_t>(_mm_cvtsi128_si32(c));
        };
        put(0, 0, w > 1 ? 1 : 0);
        int32_t x = 1;
        if (!tables) {
            auto at = [](const int16_t* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            };
            for (; x + 8 < w; x += 8) {
                __m128i m, c;
                rootsAndClasses(quarters(_mm_sub_epi16(at(vr + x + 1), at(vr + x - 1))),
                                quarters(_mm_sub_epi16(at(hd + x), at(hu + x))), &m, &c);
                storeBytes8(mo + x, m);
                storeBytes8(oo + x, c);
            }
        }
        for (; x < w - 1; ++x) put(x, x - 1, x + 1);
        if (w > 1) put(w - 1, w - 2, w - 1);
    }
    MyDelete(scratch);
    return 1;
}

}  // namespace

namespace {

bool rowsValid(const BytePlane& p, RowRange rows, int32_t minimum) {
    return p.samples && planeValid(p.width, p.height, p.stride, minimum) && rows.first >= 0 &&
           rows.first < rows.last && rows.last <= p.height;
}

}  // namespace

int32_t CalcModuleAndOrientationOfGradientRows(uint8_t* module, uint8_t* orientation,
                                               const BytePlane& source, RowRange rows,
                                               const GradientTables& tables) {
    if (!module || !orientation || !tables.sqrtTable || !tables.orientationTable ||
        !rowsValid(source, rows, 2))
        return 0;
    return gradientRowsWith(module, orientation, source, rows, tables);
}

int32_t CalcGradientRowsFourClasses(uint8_t* module, uint8_t* orientation, const BytePlane& source,
                                    RowRange rows) {
    if (!module || !orientation || !rowsValid(source, rows, 2)) return 0;
    return gradientRowsWith(module, orientation, source, rows, {nullptr, nullptr});
}

void RootsAndFourClasses(const int16_t* gx, const int16_t* gy, int32_t count, uint8_t* module,
                         uint8_t* orientation) {
    for (int32_t i = 0; i < count; i += 8) {
        int16_t x[8] = {}, y[8] = {};
        const int32_t n = std::min<int32_t>(8, count - i);
        std::memcpy(x, gx + i, sizeof(int16_t) * static_cast<size_t>(n));
        std::memcpy(y, gy + i, sizeof(int16_t) * static_cast<size_t>(n));
        __m128i m, c;
        rootsAndClasses(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(y)), &m, &c);
        uint8_t mb[8], cb[8];
        storeBytes8(mb, m);
        storeBytes8(cb, c);
        std::memcpy(module + i, mb, static_cast<size_t>(n));
        std::memcpy(orientation + i, cb, static_cast<size_t>(n));
    }
}

namespace {

// Number of positions of the clamped 3x3 neighbourhood of (x, y) whose module reaches t.
inline int32_t countStrong(const uint8_t* const rows[3], const int32_t cols[3], uint8_t t) {
    int32_t k = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) k += rows[r][cols[c]] >= t;
    return k;
}

// The same away from the left and right edges.
inline int32_t countStrongInner(const uint8_t* const rows[3], int32_t x, uint8_t t) {
    int32_t k = 0;
    for (int r = 0; r < 3; ++r)
        k += (rows[r][x - 1] >= t) + (rows[r][x] >= t) + (rows[r][x + 1] >= t);
    return k;
}

inline void neighbourRows(const uint8_t* plane, int32_t y, int32_t height, int32_t stride,
                          const uint8_t* out[3]) {
    out[0] = plane + static_cast<ptrdiff_t>(y > 0 ? y - 1 : 0) * stride;
    out[1] = plane + static_cast<ptrdiff_t>(y) * stride;
    out[2] = plane + static_cast<ptrdiff_t>(y + 1 < height ? y + 1 : height - 1) * stride;
}

inline void neighbourCols(int32_t x, int32_t width, int32_t out[3]) {
    out[0] = x > 0 ? x - 1 : 0;
    out[1] = x;
    out[2] = x + 1 < width ? x + 1 : width - 1;
}

inline int32_t countAt(const uint8_t* const rows[3], int32_t x, int32_t width, uint8_t t) {
    if (x > 0 && x + 1 < width) return countStrongInner(rows, x, t);
    int32_t cols[3];
    neighbourCols(x, width, cols);
    return countStrong(rows, cols, t);
}

// Sixteen samples at a time: the columns x with 1 <= x and x + 16 < width, whose
// neighbourhoods need no clamp at the sides.
constexpr int32_t kLanes = 16;

inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// 11 v per byte (v <= 23).
inline __m128i times11(__m128i v) {
    const __m128i v2 = _mm_add_epi8(v, v);
    const __m128i v8 = _mm_add_epi8(_mm_add_epi8(v2, v2), _mm_add_epi8(v2, v2));
    return _mm_add_epi8(_mm_add_epi8(v8, v2), v);
}

// 11 x countStrongInner of the sixteen columns from x, against their thresholds t.
inline __m128i strongCount11(const uint8_t* const rows[3], int32_t x, __m128i t) {
    __m128i k = _mm_setzero_si128();
    for (int r = 0; r < 3; ++r)
        for (int d = -1; d <= 1; ++d) {
            const __m128i m = load16(rows[r] + x + d);
            k = _mm_sub_epi8(k, _mm_cmpeq_epi8(_mm_max_epu8(m, t), m));  // m >= t
        }
    return times11(k);
}

// Probabilities of columns 0..width-1 of a row: 11 x the strong count where the module is
// not 0, else 0. `probability` may be `threshold`: each column's threshold is read before it
// is written.
inline void probabilityRow(uint8_t* probability, const uint8_t* const mrows[3],
                           const uint8_t* threshold, int32_t width) {
    const uint8_t* const centre = mrows[1];
    auto one = [&](int32_t x) {
        probability[x] =
            centre[x] == 0 ? 0 : static_cast<uint8_t>(11 * countAt(mrows, x, width, threshold[x]));
    };
    int32_t x = 0;
    if (width > 0) one(x++);
    const __m128i zero = _mm_setzero_si128();
    for (; x + kLanes < width; x += kLanes) {
        const __m128i p = strongCount11(mrows, x, load16(threshold + x));
        store16(probability + x, _mm_andnot_si128(_mm_cmpeq_epi8(load16(centre + x), zero), p));
    }
    for (; x < width; ++x) one(x);
}

}  // namespace

int32_t CalcProbSignal(uint8_t* probability, uint8_t* coherence, const uint8_t* module,
                       uint8_t* orientation, int32_t width, int32_t height, int32_t stride,
                       const uint8_t* threshold) {
    if (!probability || !coherence || !module || !orientation || !threshold ||
        !planeValid(width, height, stride, 1))
        return 0;
    // The new classes go to a plane of their own until every row is counted.
    const uint64_t span = static_cast<uint64_t>(height - 1) * stride + width;
    uint8_t* classes = MyNew(span);
    if (!classes) return 0;
    const int32_t ok =
        CalcProbSignalRows(probability, coherence, classes, {module, width, height, stride},
                           orientation, {0, height}, threshold);
    if (ok)
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(orientation + static_cast<ptrdiff_t>(y) * stride,
                        classes + static_cast<ptrdiff_t>(y) * stride, width);
    MyDelete(classes);
    return ok;
}

int32_t CalcProbSignalRows(uint8_t* probability, uint8_t* coherence, uint8_t* classes,
                           const BytePlane& modules, const uint8_t* orientation, RowRange rows,
                           const uint8_t* threshold) {
    if (!probability || !coherence || !classes || !orientation || !threshold ||
        !rowsValid(modules, rows, 1))
        return 0;
    // Locals: the byte stores could otherwise alias the records' fields.
    const uint8_t* const module = modules.samples;
    const int32_t width = modules.width, height = modules.height, stride = modules.stride;
    const int32_t firstRow = rows.first, lastRow = rows.last;
    // Per class 0..3 and column its count in three rows (at most 3), at index column + 1 with
    // the end columns repeated; classes above 3 count nowhere.
    const ptrdiff_t span = static_cast<ptrdiff_t>(width) + 2;
    uint8_t* scratch = MyNew(static_cast<uint64_t>(4) * span);
    if (!scratch) return 0;
    const __m128i zero = _mm_setzero_si128();
    for (int32_t y = firstRow; y < lastRow; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(y) * stride;
        const uint8_t* mrows[3];
        const uint8_t* orows[3];
        neighbourRows(module, y, height, stride, mrows);
        neighbourRows(orientation, y, height, stride, orows);
        for (int32_t k = 0; k < 4; ++k) {
            uint8_t* column = scratch + k * span;
            int32_t x = 0;
            const __m128i cls = _mm_set1_epi8(static_cast<char>(k));
            for (; x + kLanes <= width; x += kLanes) {
                __m128i n = zero;
                for (int r = 0; r < 3; ++r)
                    n = _mm_sub_epi8(n, _mm_cmpeq_epi8(load16(orows[r] + x), cls));
                store16(column + x + 1, n);
            }
            for (; x < width; ++x)
                column[x + 1] = static_cast<uint8_t>((orows[0][x] == k) + (orows[1][x] == k) +
                                                     (orows[2][x] == k));
            column[0] = column[1];
            column[width + 1] = column[width];
        }
        probabilityRow(probability + at, mrows, threshold + at, width);
        // Keys of count and class: the largest key is the largest count, a tie going to the
        // higher class.
        uint8_t* const newClass = classes + at;
        uint8_t* const coherent = coherence + at;
        const uint8_t* const centre = mrows[1];
        auto one = [&](int32_t x) {
            if (centre[x] == 0) {
                coherent[x] = 0;
                newClass[x] = kNoOrientation;
                return;
            }
            uint32_t best = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                const uint8_t* c = scratch + k * span + x;
                best = std::max(best, static_cast<uint32_t>(c[0] + c[1] + c[2]) << 2 | k);
            }
            coherent[x] = static_cast<uint8_t>(11 * (best >> 2));
            newClass[x] = static_cast<uint8_t>(best & 3u);
        };
        int32_t x = 0;
        for (; x + kLanes <= width; x += kLanes) {
            __m128i best = zero;
            for (int32_t k = 0; k < 4; ++k) {
                const uint8_t* c = scratch + k * span + x;
                const __m128i n =
                    _mm_add_epi8(_mm_add_epi8(load16(c), load16(c + 1)), load16(c + 2));
                const __m128i n4 = _mm_add_epi8(_mm_add_epi8(n, n), _mm_add_epi8(n, n));
                best = _mm_max_epu8(best, _mm_or_si128(n4, _mm_set1_epi8(static_cast<char>(k))));
            }
            const __m128i none = _mm_cmpeq_epi8(load16(centre + x), zero);
            const __m128i count = _mm_and_si128(_mm_srli_epi16(best, 2), _mm_set1_epi8(0x3F));
            store16(coherent + x, _mm_andnot_si128(none, times11(count)));
            const __m128i cls = _mm_and_si128(best, _mm_set1_epi8(3));
            store16(newClass + x, _mm_or_si128(_mm_andnot_si128(none, cls),
                                               _mm_and_si128(none, _mm_set1_epi8(kNoOrientation))));
        }
        for (; x < width; ++x) one(x);
    }
    MyDelete(scratch);
    return 1;
}

void CalcProbWeakSignal(uint8_t* probability, const uint8_t* module, int32_t width, int32_t height,
                        int32_t stride, const uint8_t* threshold) {
    CalcProbWeakSignalRows(probability, module, width, height, stride, 0, height, threshold);
}

void CalcProbWeakSignalRows(uint8_t* probability, const uint8_t* module, int32_t width,
                            int32_t height, int32_t stride, int32_t firstRow, int32_t lastRow,
                            const uint8_t* threshold) {
    if (!probability || !module || !threshold || !planeValid(width, height, stride, 1) ||
        firstRow < 0 || lastRow > height)
        return;
    for (int32_t y = firstRow; y < lastRow; ++y) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(y) * stride;
        const uint8_t* mrows[3];
        neighbourRows(module, y, height, stride, mrows);
        probabilityRow(probability + at, mrows, threshold + at, width);
    }
}

namespace {

// Mirror index of position p on a line of n samples (s[-1] = s[1], s[n] = s[n-2]), kept
// inside the line for lines too short to mirror.
inline int32_t mirror(int32_t p, int32_t n) {
    if (p < 0) p = -p;
    if (p > n - 1) p = 2 * (n - 1) - p;
    return p < 0 ? 0 : (p > n - 1 ? n - 1 : p);
}

inline uint8_t reduceTaps(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t dither) {
    const int32_t v = (a + 8 * b + 14 * c + 8 * d + e + dither) >> 5;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

inline int32_t ditherAt(const uint8_t* table, int32_t offset, int32_t i) {
    return table[(offset + i) & (kDitherTableSize - 1)];
}

// Row y of the row pass, in place, with the row's dither offset.
void reduceRow(uint8_t* s, int32_t width, int32_t offset, const uint8_t* table) {
    const int32_t rowOut = (width + 1) / 2;
    // The first three samples are kept aside because outputs overwrite them while they are
    // still read.
    const uint8_t kept[3] = {s[0], s[width > 1 ? 1 : 0], s[width > 2 ? 2 : 0]};
    auto at = [&](int32_t p) -> int32_t {
        p = mirror(p, width);
        return p < 3 ? kept[p] : s[p];
    };
    auto edge = [&](int32_t i) {
        s[i] = reduceTaps(at(2 * i - 2), at(2 * i - 1), at(2 * i), at(2 * i + 1), at(2 * i + 2),
                          ditherAt(table, offset, i));
    };
    // From output 3 on, the taps lie past the kept samples; up to `inner` they need no mirror.
    const int32_t inner = std::min(rowOut, (width - 1) / 2);
    int32_t i = 0;
    for (; i < std::min(3, rowOut); ++i) edge(i);
    for (; i < inner; ++i) {
        const uint8_t* t = s + 2 * i - 2;
        s[i] = reduceTaps(t[0], t[1], t[2], t[3], t[4], ditherAt(table, offset, i));
    }
    for (; i < rowOut; ++i) edge(i);
}

// Output row r of the column pass into `out`, over the first `columns` samples of every row
// of `plane`; offsetOf(c) gives column c's dither offset.
template <typename OffsetOf>
void reduceColumnsRow(uint8_t* out, const uint8_t* plane, int32_t width, int32_t rows,
                      int32_t columns, int32_t r, const uint8_t* table, OffsetOf&& offsetOf) {
    const uint8_t* src[5];
    for (int32_t t = 0; t < 5; ++t)
        src[t] = plane + static_cast<ptrdiff_t>(mirror(2 * r - 2 + t, rows)) * width;
    for (int32_t c = 0; c < columns; ++c)
        out[c] = reduceTaps(src[0][c], src[1][c], src[2][c], src[3][c], src[4][c],
                            ditherAt(table, offsetOf(c), r));
}

// The next `count` dither offsets, in order.
void drawOffsets(int32_t* ditherIndex, const uint8_t* table, int32_t count, uint8_t* offsets) {
    for (int32_t k = 0; k < count; ++k) offsets[k] = NextDitherOffset(ditherIndex, table);
}

}  // namespace

void Transform2DByte(uint8_t* plane, int32_t width, int32_t height, int32_t* ditherIndex,
                     const uint8_t* ditherTable) {
    if (!plane || !ditherIndex || !ditherTable || width < 1 || height < 2) return;
    const int32_t rows = height / 2 * 2;  // rows are reduced in pairs
    for (int32_t y = 0; y < rows; ++y)
        reduceRow(plane + static_cast<ptrdiff_t>(y) * width, width,
                  NextDitherOffset(ditherIndex, ditherTable), ditherTable);

    // Column pass, written packed with stride width / 2. Output rows are produced across all
    // columns at once; the column dither offsets are replayed from the same start index for
    // every output row. Output row 1 lands in the unused right part of row 0 and goes first,
    // then output row 0 over row 0 itself; each later output row only overwrites rows that no
    // later output reads.
    const int32_t columns = width / 2;
    const int32_t outRows = rows / 2;
    const int32_t start = *ditherIndex;
    for (int32_t c = 0; c < columns; ++c) NextDitherOffset(ditherIndex, ditherTable);
    auto outputRow = [&](int32_t r) {
        int32_t index = start;
        reduceColumnsRow(plane + static_cast<ptrdiff_t>(r) * columns, plane, width, rows, columns,
                         r, ditherTable,
                         [&](int32_t) { return NextDitherOffset(&index, ditherTable); });
    };
    if (outRows > 1) outputRow(1);
    outputRow(0);
    for (int32_t r = 2; r < outRows; ++r) outputRow(r);
}

bool Transform2DByteBands(uint8_t* plane, int32_t width, int32_t height, int32_t* ditherIndex,
                          const uint8_t* ditherTable, uint8_t* scratch, uint8_t* offsets,
                          const RowBands& bands) {
    if (!plane || !ditherIndex || !ditherTable || !offsets || width < 1 || height < 2) return false;
    const int32_t rows = height / 2 * 2;
    const int32_t columns = width / 2;
    const int32_t outRows = rows / 2;
    // Every row's and column's offset in drawing order, so that the rows can go in any order.
    const uint8_t* const rowOffsets = offsets;
    const uint8_t* const columnOffsets = offsets + rows;
    drawOffsets(ditherIndex, ditherTable, rows + columns, offsets);
    bands(rows, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            reduceRow(plane + static_cast<ptrdiff_t>(y) * width, width, rowOffsets[y], ditherTable);
    });
    if (!scratch) {
        // In place, the output rows overwrite rows that others read: one pass, in order.
        auto outputRow = [&](int32_t r) {
            reduceColumnsRow(plane + static_cast<ptrdiff_t>(r) * columns, plane, width, rows,
                             columns, r, ditherTable,
                             [columnOffsets](int32_t c) { return columnOffsets[c]; });
        };
        if (outRows > 1) outputRow(1);
        outputRow(0);
        for (int32_t r = 2; r < outRows; ++r) outputRow(r);
        return true;
    }
    bands(outRows, [&](int32_t r0, int32_t r1) {
        // A local copy: byte stores could otherwise alias the captured pointer.
        const uint8_t* const offsets = columnOffsets;
        for (int32_t r = r0; r < r1; ++r)
            reduceColumnsRow(scratch + static_cast<ptrdiff_t>(r) * columns, plane, width, rows,
                             columns, r, ditherTable, [offsets](int32_t c) { return offsets[c]; });
    });
    bands(outRows, [&](int32_t r0, int32_t r1) {
        const ptrdiff_t from = static_cast<ptrdiff_t>(r0) * columns;
        std::memcpy(plane + from, scratch + from, static_cast<size_t>(r1 - r0) * columns);
    });
    return true;
}

namespace {

// Expands a row of n samples to 2n samples; the ends repeat their neighbours.
inline void expandRow(const uint8_t* in, int32_t n, uint8_t* out, int32_t offset,
                      const uint8_t* dither4) {
    auto put = [&](int32_t m, int32_t prev, int32_t next) {
        const int32_t cur = in[m];
        const int32_t d0 = dither4[(offset + 2 * m) & 0xFFFF];
        const int32_t d1 = dither4[(offset + 2 * m + 1) & 0xFFFF];
        out[2 * m] = static_cast<uint8_t>((prev + 14 * cur + next + d0) >> 4);
        out[2 * m + 1] = static_cast<uint8_t>((8 * cur + 8 * next + d1) >> 4);
    };
    put(0, in[n > 1 ? 1 : 0], in[n > 1 ? 1 : 0]);
    for (int32_t m = 1; m + 1 < n; ++m) put(m, in[m - 1], in[m + 1]);
    if (n > 1) put(n - 1, in[n - 2], in[n - 1]);
}

}  // namespace

bool ExpandPlane(const ExpandJob& job, int32_t* ditherIndex, const RowBands& bands) {
    // Locals: the byte stores could otherwise alias the record's fields.
    const uint8_t* const in = job.in;
    const int32_t width = job.width, height = job.height;
    uint8_t *const out = job.out, *const tmp = job.tmp, *const offsets = job.offsets;
    const uint8_t *const dither4 = job.dither4, *const dither5 = job.dither5;
    if (!in || !out || !tmp || !offsets || !ditherIndex || !dither4 || !dither5 || width < 1 ||
        height < 1)
        return false;
    // The columns' offsets are drawn first, then one per output row.
    drawOffsets(ditherIndex, dither5, width + 2 * height, offsets);
    const uint8_t* rowOffsets = offsets + width;
    bands(height, [&](int32_t m0, int32_t m1) {
        // Local copies: byte stores could otherwise alias the captured variables.
        const uint8_t *const offs = offsets, *const d4 = dither4, *const src = in;
        uint8_t* const dst = tmp;
        const int32_t w = width, h = height;
        for (int32_t m = m0; m < m1; ++m) {
            const uint8_t* prev = src + static_cast<size_t>(m > 0 ? m - 1 : (h > 1 ? 1 : 0)) * w;
            const uint8_t* cur = src + static_cast<size_t>(m) * w;
            const uint8_t* next = src + static_cast<size_t>(m + 1 < h ? m + 1 : h - 1) * w;
            uint8_t* even = dst + static_cast<size_t>(2 * m) * w;
            uint8_t* odd = even + w;
            for (int32_t c = 0; c < w; ++c) {
                const int32_t d0 = d4[(offs[c] + 2 * m) & 0xFFFF];
                const int32_t d1 = d4[(offs[c] + 2 * m + 1) & 0xFFFF];
                even[c] = static_cast<uint8_t>((prev[c] + 14 * cur[c] + next[c] + d0) >> 4);
                odd[c] = static_cast<uint8_t>((8 * cur[c] + 8 * next[c] + d1) >> 4);
            }
        }
    });
    bands(2 * height, [&](int32_t r0, int32_t r1) {
        for (int32_t r = r0; r < r1; ++r)
            expandRow(tmp + static_cast<size_t>(r) * width, width,
                      out + static_cast<size_t>(r) * 2 * width, rowOffsets[r], dither4);
    });
    return true;
}
