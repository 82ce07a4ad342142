// The HOG detector's separable filter pass on AVX2, value for value dlib's (see fhog_filter.h).
// dlib filters a whole plane by the row filter into a scratch plane, then the scratch plane by
// the column filter into the output, once for each component. Here each pixel row is filtered
// by the plane's components into rings of the last rows, and each output row is made as soon
// as its rows are there, so the scratch rows are read back while in the first-level cache; the
// taps stay in registers; and the columns past the last full vector, which dlib sums one by
// one, are summed in one vector in the same order. Each value takes dlib's operations in
// dlib's order: its eight-lane sums in three partial sums (taps 0, 3, 6, 9; 1, 4, 7; 2, 5, 8),
// each started from 0, then the first plus the sum of the other two; the columns past the last
// full vector one sum from 0 in the taps' order; the output stored by the first component and
// the others added to it. No fused multiply-add: the module is built without it.
#include "fhog_filter.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace lmvfaces {

namespace {

constexpr int kTaps = SeparableBank::kTaps;
constexpr long kFirst = kTaps / 2;            // first row and column of the output
constexpr long kAfterLast = (kTaps - 1) / 2;  // rows and columns left out after the last

// dlib's eight-lane sum of taps[n] * p[n] over the taps.
inline __m256 vectorSum(const __m256* taps, const float* const* at, long x) {
    __m256 a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    int n = 0;
    for (; n < kTaps - 2; n += 3) {
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(at[n] + x), taps[n]));
        a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(at[n + 1] + x), taps[n + 1]));
        a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(at[n + 2] + x), taps[n + 2]));
    }
    for (; n < kTaps; ++n)
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(at[n] + x), taps[n]));
    return _mm256_add_ps(a1, _mm256_add_ps(a2, a3));
}

// dlib's sum of one column past the last full vector, eight columns at once.
inline __m256 tailSum(const __m256* taps, const float* const* at, long x) {
    __m256 a = _mm256_setzero_ps();
    for (int n = 0; n < kTaps; ++n)
        a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_loadu_ps(at[n] + x), taps[n]));
    return a;
}

void broadcast(const float* taps, __m256* to) {
    for (int n = 0; n < kTaps; ++n) to[n] = _mm256_set1_ps(taps[n]);
}

// One pixel row by a row filter: `width` values from src[0 ...] into dst[0 ...]; `tailIn`
// holds the row's values from the first column past the last full vector on, padded.
void filterRow(const float* src, const float* tailIn, const float* taps, long vecs, long tail,
               float* dst) {
    __m256 f[kTaps];
    broadcast(taps, f);
    const float* at[kTaps];
    for (int n = 0; n < kTaps; ++n) at[n] = src + n;
    for (long v = 0; v < vecs; ++v) _mm256_storeu_ps(dst + 8 * v, vectorSum(f, at, 8 * v));
    if (tail > 0) {
        for (int n = 0; n < kTaps; ++n) at[n] = tailIn + n;
        _mm256_storeu_ps(dst + 8 * vecs, tailSum(f, at, 0));
    }
}

// One output row by a column filter over the rows `rows`, stored or added into dst.
void filterColumns(const float* const* rows, const float* taps, long vecs, long tail,
                   __m256i tailMask, bool store, float* dst) {
    __m256 f[kTaps];
    broadcast(taps, f);
    for (long v = 0; v < vecs; ++v) {
        __m256 sum = vectorSum(f, rows, 8 * v);
        if (!store) sum = _mm256_add_ps(sum, _mm256_loadu_ps(dst + 8 * v));
        _mm256_storeu_ps(dst + 8 * v, sum);
    }
    if (tail > 0) {
        float* to = dst + 8 * vecs;
        __m256 sum = tailSum(f, rows, 8 * vecs);
        if (!store) sum = _mm256_add_ps(_mm256_maskload_ps(to, tailMask), sum);
        _mm256_maskstore_ps(to, tailMask, sum);
    }
}

}  // namespace

void filterPlanes(const SeparableBank& bank, const float* const* planes, long rows, long cols,
                  float* out, FilterScratch& scratch) {
    const long width = cols - kAfterLast - kFirst;  // output columns
    if (width <= 0 || rows - kAfterLast <= kFirst || bank.empty()) return;
    // dlib's vectors start at the first output column; the columns past the last full one
    // are summed one by one.
    const long vecs = width / 8, tail = width - 8 * vecs;
    const __m256i tailMask =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(int(tail)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    size_t components = 0;
    for (const auto& plane : bank.planes) components = std::max(components, plane.size());
    // A ring of kTaps filtered rows a component, each row one vector longer than the output.
    const long stride = 8 * (vecs + 1);
    const size_t ringFloats = size_t(kTaps) * size_t(stride);
    if (scratch.rings.size() < components * ringFloats)
        scratch.rings.resize(components * ringFloats);
    float* const rings = scratch.rings.data();

    bool first = true;
    for (size_t i = 0; i < bank.planes.size(); ++i) {
        const std::vector<SeparableBank::Component>& parts = bank.planes[i];
        if (parts.empty()) continue;
        const float* const plane = planes[i];
        for (long r = 0; r < rows; ++r) {
            const float* src = plane + r * cols;
            float tailIn[8 + kTaps + 8] = {};
            if (tail > 0)
                std::memcpy(tailIn, src + 8 * vecs, sizeof(float) * size_t(tail + kTaps - 1));
            const size_t slot = size_t(r % kTaps);
            for (size_t j = 0; j < parts.size(); ++j)
                filterRow(src, tailIn, parts[j].row, vecs, tail,
                          rings + j * ringFloats + slot * size_t(stride));
            if (r < kTaps - 1) continue;
            // Output row o takes the filtered rows o - kFirst ... o + kAfterLast.
            const long top = r - (kTaps - 1);
            float* dst = out + (top + kFirst) * cols + kFirst;
            for (size_t j = 0; j < parts.size(); ++j) {
                const float* ringRows[kTaps];
                for (int m = 0; m < kTaps; ++m)
                    ringRows[m] =
                        rings + j * ringFloats + size_t((top + m) % kTaps) * size_t(stride);
                filterColumns(ringRows, parts[j].col, vecs, tail, tailMask, first && j == 0, dst);
            }
        }
        first = false;
    }
}

}  // namespace lmvfaces
