// Imaging kit: resampling with precomputed fixed-point weights, extended box blur, unsharp
// mask and the orientation transforms, spread over worker threads by rows.
#include "imaging.h"

#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "workers.h"
#ifdef __SSE4_1__
#include <smmintrin.h>
#endif

namespace {

constexpr int kPrecisionBits = 32 - 8 - 2;

bool modeBands(const char* mode, int32_t* bands) {
    if (!mode) return false;
    if (std::strcmp(mode, "RGB") == 0) {
        *bands = 3;
        return true;
    }
    if (std::strcmp(mode, "RGBa") == 0) {
        *bands = 4;
        return true;
    }
    return false;
}

inline uint8_t clip8(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Splits [0, count) into bands of rows for up to NumCores (at most 8) workers, one band when
// the work is small.
int32_t bandCount(int32_t count, int64_t work) {
    if (work < (1 << 17) || count < 2) return 1;
    int32_t n = std::min<int32_t>(std::max<int32_t>(WorkerThread::NumCores(), 1), 64);
    return std::max<int32_t>(1, std::min<int32_t>(n, count));
}

// First index of slice i of n over [0, count).
int32_t sliceStart(int32_t count, int32_t n, int32_t i) {
    return static_cast<int32_t>(static_cast<int64_t>(count) * i / n);
}

// Runs fn(slice, first, last) for `n` slices of [0, count), each on a worker thread when n > 1.
template <typename Fn>
void forSlices(int32_t count, int32_t n, Fn fn) {
    struct Slice {
        Fn* fn;
        int32_t index;
        int32_t first;
        int32_t last;
    };
    if (n <= 1) {
        fn(0, 0, count);
        return;
    }
    std::vector<Slice> slices(n);
    std::vector<int32_t> statuses(n, 0);
    for (int32_t i = 0; i < n; ++i)
        slices[i] = {&fn, i, sliceStart(count, n, i), sliceStart(count, n, i + 1)};
    runWorkers(
        [](void* p) -> void* {
            auto* s = static_cast<Slice*>(p);
            (*s->fn)(s->index, s->first, s->last);
            return nullptr;
        },
        slices.data(), statuses.data(), n, true);
}

template <typename Fn>
void forBands(int32_t count, int64_t work, Fn fn) {
    forSlices(count, bandCount(count, work),
              [&](int32_t, int32_t first, int32_t last) { fn(first, last); });
}

void copyRows(uint8_t* out, const uint8_t* in, int32_t pixels, int32_t bands) {
    std::memcpy(out, in, static_cast<size_t>(pixels) * bands);
}
void copyRows3(uint8_t* out, const uint8_t* in, int32_t pixels) {
    copyRows(out, in, pixels, 3);
}
void copyRows4(uint8_t* out, const uint8_t* in, int32_t pixels) {
    copyRows(out, in, pixels, 4);
}

KitShuffler findShuffler(const char* mode, const char* rawmode, int32_t* bits) {
    int32_t bands = 0;
    if (!modeBands(mode, &bands) || !rawmode || std::strcmp(mode, rawmode) != 0) return nullptr;
    if (bits) *bits = bands * 8;
    return bands == 3 ? copyRows3 : copyRows4;
}

// Weights of one axis: for each output index the first input index, the count, and ksize
// fixed-point weights.
struct AxisWeights {
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> weights;
    int32_t ksize = 0;
};

bool precompute(int32_t inSize, double in0, double in1, int32_t outSize, double (*filter)(double),
                double filterSupport, AxisWeights* w) {
    const double scale = (in1 - in0) / outSize;
    const double filterScale = scale < 1.0 ? 1.0 : scale;
    const double support = filterSupport * filterScale;
    const int32_t ksize = static_cast<int32_t>(std::ceil(support)) * 2 + 1;
    if (static_cast<int64_t>(outSize) * ksize > (1 << 28)) return false;
    try {
        w->first.assign(outSize, 0);
        w->count.assign(outSize, 0);
        w->weights.assign(static_cast<size_t>(outSize) * ksize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    w->ksize = ksize;
    std::vector<double> k(ksize);
    const double ss = 1.0 / filterScale;
    for (int32_t xx = 0; xx < outSize; ++xx) {
        const double center = in0 + (xx + 0.5) * scale;
        int32_t xmin = static_cast<int32_t>(center - support + 0.5);
        if (xmin < 0) xmin = 0;
        int32_t xmax = static_cast<int32_t>(center + support + 0.5);
        if (xmax > inSize) xmax = inSize;
        xmax -= xmin;
        if (xmax > ksize) xmax = ksize;
        double total = 0.0;
        for (int32_t x = 0; x < xmax; ++x) {
            const double v = filter((x + xmin - center + 0.5) * ss);
            k[x] = v;
            total += v;
        }
        int32_t* dst = &w->weights[static_cast<size_t>(xx) * ksize];
        for (int32_t x = 0; x < xmax; ++x) {
            const double v = total != 0.0 ? k[x] / total : 0.0;
            const double f = v * (1 << kPrecisionBits);
            dst[x] = static_cast<int32_t>(f < 0 ? f - 0.5 : f + 0.5);
        }
        w->first[xx] = xmin;
        w->count[xx] = std::max<int32_t>(xmax, 0);
    }
    return true;
}

template <int Bands>
void resampleRow(uint8_t* dst, const uint8_t* src, int32_t outSize, const AxisWeights& w) {
    for (int32_t xx = 0; xx < outSize; ++xx) {
        const int32_t* k = &w.weights[static_cast<size_t>(xx) * w.ksize];
        const uint8_t* s = src + static_cast<size_t>(w.first[xx]) * Bands;
        const int32_t n = w.count[xx];
        int32_t acc[Bands];
        for (int b = 0; b < Bands; ++b) acc[b] = 1 << (kPrecisionBits - 1);
        for (int32_t x = 0; x < n; ++x) {
            const int32_t kx = k[x];
            for (int b = 0; b < Bands; ++b) acc[b] += s[x * Bands + b] * kx;
        }
        for (int b = 0; b < Bands; ++b) dst[xx * Bands + b] = clip8(acc[b] >> kPrecisionBits);
    }
}

// acc[i] += src[i] * k for n bytes.
void accumulateRow(int32_t* acc, const uint8_t* src, int32_t n, int32_t k) {
    for (int32_t i = 0; i < n; ++i) acc[i] += src[i] * k;
}

// The same sums with AVX2 where the processor has it: integer products and sums, so the bytes
// are those of the loops above whatever the order of the additions.
#if defined(__x86_64__) && defined(__GNUC__)
#define LMV_RESAMPLE_AVX2 1

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// A weight k is taken as 2048 high + low, high = k >> 11 and low = k & 2047 both 16-bit, so
// that the products of the bytes and a pair of taps' weights are summed by _mm256_madd_epi16:
// 2048 (sum of bytes x high) + (sum of bytes x low) is the sum of bytes x k, the same integer.
constexpr int kLowBits = 11;

// Per output index and pair of taps, the pair's low weights (first tap in the low 16 bits) and
// its high weights, ksize rounded up to steps of four taps per index (the taps past an index's
// count weigh 0).
struct SplitWeights {
    std::vector<int32_t> low, high;
    int32_t pairs = 0;
};

bool splitWeights(const AxisWeights& w, int32_t outSize, SplitWeights* out) {
    out->pairs = (w.ksize + 3) / 4 * 2;
    const size_t n = static_cast<size_t>(outSize) * out->pairs;
    try {
        out->low.assign(n, 0);
        out->high.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto word = [](int32_t first, int32_t second) {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(first)) |
                                    static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16);
    };
    for (int32_t xx = 0; xx < outSize; ++xx) {
        const int32_t* k = &w.weights[static_cast<size_t>(xx) * w.ksize];
        for (int32_t p = 0; p < out->pairs; ++p) {
            const int32_t k0 = 2 * p < w.ksize ? k[2 * p] : 0;
            const int32_t k1 = 2 * p + 1 < w.ksize ? k[2 * p + 1] : 0;
            const size_t at = static_cast<size_t>(xx) * out->pairs + p;
            out->low[at] = word(k0 & ((1 << kLowBits) - 1), k1 & ((1 << kLowBits) - 1));
            out->high[at] = word(k0 >> kLowBits, k1 >> kLowBits);
        }
    }
    return true;
}

// One output row of `outSize` pixels of `Bands` (3 or 4) bytes from a source row of `inBytes`
// bytes: four taps a step, the bytes of taps 2j and 2j + 1 side by side in 16-bit lanes, the
// first pair of the step in the low half.
template <int Bands>
__attribute__((target("avx2"))) void resampleRowAvx2(uint8_t* dst, const uint8_t* src,
                                                     int32_t inBytes, int32_t outSize,
                                                     const AxisWeights& w,
                                                     const SplitWeights& split) {
    // Byte b of taps 0 and 1 to bytes 2b, 2b + 1; of taps 2 and 3 to 8 + 2b, 9 + 2b; the fourth
    // band empty for three bands.
    const __m128i spread =
        Bands == 3 ? _mm_setr_epi8(0, 3, 1, 4, 2, 5, -1, -1, 6, 9, 7, 10, 8, 11, -1, -1)
                   : _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i pairOfStep = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    for (int32_t xx = 0; xx < outSize; ++xx) {
        const int32_t* k = &w.weights[static_cast<size_t>(xx) * w.ksize];
        const int32_t first = w.first[xx];
        const uint8_t* s = src + static_cast<size_t>(first) * Bands;
        const int32_t n = w.count[xx];
        // Steps of four taps whose 16 bytes read lie inside the row; the last may take taps past
        // the count, of weight 0.
        int32_t steps = (n + 3) / 4;
        const int32_t left = inBytes - first * Bands;
        if (left < 16)
            steps = 0;
        else
            steps = std::min(steps, (left - 16) / (4 * Bands) + 1);
        const int32_t* low = &split.low[static_cast<size_t>(xx) * split.pairs];
        const int32_t* high = &split.high[static_cast<size_t>(xx) * split.pairs];
        __m256i lowSum = _mm256_setzero_si256(), highSum = _mm256_setzero_si256();
        int32_t x = 0;
        for (int32_t step = 0; step < steps; ++step, x += 4) {
            const __m256i bytes = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x * Bands)), spread));
            // The step's two pairs of taps: the first in the low half, the second in the high.
            const __m256i lowTaps = _mm256_permutevar8x32_epi32(
                _mm256_castsi128_si256(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + x / 2))),
                pairOfStep);
            const __m256i highTaps = _mm256_permutevar8x32_epi32(
                _mm256_castsi128_si256(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high + x / 2))),
                pairOfStep);
            lowSum = _mm256_add_epi32(lowSum, _mm256_madd_epi16(bytes, lowTaps));
            highSum = _mm256_add_epi32(highSum, _mm256_madd_epi16(bytes, highTaps));
        }
        const __m256i total = _mm256_add_epi32(_mm256_slli_epi32(highSum, kLowBits), lowSum);
        const __m128i both =
            _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), both);
        int32_t sum[Bands];
        for (int b = 0; b < Bands; ++b)
            sum[b] = static_cast<int32_t>(static_cast<uint32_t>(lanes[b]) +
                                          (1u << (kPrecisionBits - 1)));
        for (; x < n; ++x) {
            const int32_t kx = k[x];
            for (int b = 0; b < Bands; ++b) sum[b] += s[x * Bands + b] * kx;
        }
        for (int b = 0; b < Bands; ++b) dst[xx * Bands + b] = clip8(sum[b] >> kPrecisionBits);
    }
}

__attribute__((target("avx2"))) void accumulateRowAvx2(int32_t* acc, const uint8_t* src, int32_t n,
                                                       int32_t k) {
    const __m256i kk = _mm256_set1_epi32(k);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)));
        __m256i* a = reinterpret_cast<__m256i*>(acc + i);
        _mm256_storeu_si256(a, _mm256_add_epi32(_mm256_loadu_si256(a), _mm256_mullo_epi32(v, kk)));
    }
    for (; i < n; ++i) acc[i] += src[i] * k;
}
#endif

void resampleHorizontal(KitImage* out, const KitImage* in, int32_t yOffset, const AxisWeights& w) {
    const int64_t work = static_cast<int64_t>(out->ysize) * out->xsize * w.ksize;
    const int32_t inBytes = in->xsize * in->bands;
#ifdef LMV_RESAMPLE_AVX2
    SplitWeights split;
    const bool avx2 = haveAvx2() && splitWeights(w, out->xsize, &split);
#endif
    forBands(out->ysize, work, [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* src = in->block + static_cast<size_t>(y + yOffset) * in->linesize;
            uint8_t* dst = out->block + static_cast<size_t>(y) * out->linesize;
#ifdef LMV_RESAMPLE_AVX2
            if (avx2) {
                if (in->bands == 3)
                    resampleRowAvx2<3>(dst, src, inBytes, out->xsize, w, split);
                else
                    resampleRowAvx2<4>(dst, src, inBytes, out->xsize, w, split);
                continue;
            }
#endif
            if (in->bands == 3)
                resampleRow<3>(dst, src, out->xsize, w);
            else
                resampleRow<4>(dst, src, out->xsize, w);
        }
    });
}

// False, nothing written, when its row sums cannot be allocated.
bool resampleVertical(KitImage* out, const KitImage* in, int32_t yOffset, const AxisWeights& w) {
    const int32_t rowBytes = out->xsize * out->bands;
#ifdef LMV_RESAMPLE_AVX2
    void (*const accumulate)(int32_t*, const uint8_t*, int32_t, int32_t) =
        haveAvx2() ? accumulateRowAvx2 : accumulateRow;
#else
    void (*const accumulate)(int32_t*, const uint8_t*, int32_t, int32_t) = accumulateRow;
#endif
    const int32_t n =
        bandCount(out->ysize, static_cast<int64_t>(out->ysize) * out->xsize * w.ksize);
    // Each band's row of sums, made before any pixel is written.
    std::vector<int32_t> sums;
    try {
        sums.resize(static_cast<size_t>(n) * static_cast<size_t>(rowBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    forSlices(out->ysize, n, [&](int32_t band, int32_t y0, int32_t y1) {
        int32_t* acc = sums.data() + static_cast<size_t>(band) * static_cast<size_t>(rowBytes);
        for (int32_t yy = y0; yy < y1; ++yy) {
            std::fill(acc, acc + rowBytes, 1 << (kPrecisionBits - 1));
            const int32_t* k = &w.weights[static_cast<size_t>(yy) * w.ksize];
            const int32_t first = w.first[yy] - yOffset;
            for (int32_t y = 0; y < w.count[yy]; ++y)
                accumulate(acc, in->block + static_cast<size_t>(first + y) * in->linesize, rowBytes,
                           k[y]);
            uint8_t* dst = out->block + static_cast<size_t>(yy) * out->linesize;
            for (int32_t i = 0; i < rowBytes; ++i) dst[i] = clip8(acc[i] >> kPrecisionBits);
        }
    });
    return true;
}

// Copies the pixels of `in` into `out` of the same size, row by row (either may be a view).
void copyPixels(KitImage* out, const KitImage* in) {
    const size_t rowBytes = static_cast<size_t>(in->xsize) * in->bands;
    for (int32_t y = 0; y < in->ysize; ++y)
        std::memcpy(out->block + static_cast<size_t>(y) * out->linesize,
                    in->block + static_cast<size_t>(y) * in->linesize, rowBytes);
}

// One extended box pass along a row of `n` pixels of `bands` bytes, all channels at once, read
// from `line`: the row with l + 1 copies of its end pixels on either side (the clamped reads).
// radius = l + a; out[x] = (sum of in[x-l..x+l] + a (in[x-l-1] + in[x+l+1])) / (2 radius + 1).
void boxRow(uint8_t* out, const uint8_t* line, int32_t n, int32_t bands, int32_t l, int32_t ww,
            int32_t fw) {
    const ptrdiff_t pad = static_cast<ptrdiff_t>(l + 1) * bands;
    const uint8_t* c = line + pad;
    int32_t sum[4] = {0, 0, 0, 0};
    for (int32_t b = 0; b < bands; ++b)
        for (ptrdiff_t i = -static_cast<ptrdiff_t>(l); i <= l; ++i) sum[b] += c[i * bands + b];
    const ptrdiff_t far = pad;                                 // x + l + 1
    const ptrdiff_t near = static_cast<ptrdiff_t>(l) * bands;  // x - l
    const ptrdiff_t count = static_cast<ptrdiff_t>(n) * bands;
    for (ptrdiff_t p = 0; p < count; p += bands)
        for (int32_t b = 0; b < bands; ++b) {
            const ptrdiff_t q = p + b;
            const int32_t edge = c[q - pad] + c[q + far];
            out[q] = clip8(static_cast<int32_t>(
                (int64_t{sum[b]} * ww + int64_t{edge} * fw + (1 << 23)) >> 24));
            sum[b] += c[q + far] - c[q - near];
        }
}

// Fixed-point weights of an extended box of radius l + a (l whole, 0 <= a < 1).
struct BoxWeights {
    int32_t l;
    int32_t ww;  // 2^24 / (2 radius + 1)
    int32_t fw;  // 2^24 a / (2 radius + 1)
    // Up to this l, sum * ww + edge * fw + 2^23 stays below 2^32 and its top byte is at most
    // 255: unsigned 32-bit lanes give the exact result without clamping.
    bool narrow() const { return l <= 30000; }
};

BoxWeights boxWeights(double radius) {
    const int32_t l = static_cast<int32_t>(radius);
    const double a = radius - l;
    const double d = 2.0 * radius + 1.0;
    return {l, static_cast<int32_t>(std::lround((1 << 24) / d)),
            static_cast<int32_t>(std::lround((1 << 24) * a / d))};
}

// Unsigned 32-bit lane products (below 2^32 here).
inline __m128i mul32(__m128i a, __m128i b) {
#ifdef __SSE4_1__
    return _mm_mullo_epi32(a, b);
#else
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
}

// Four bytes widened to 32-bit lanes.
inline __m128i load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
}

// The top bytes of (sum * ww + edge * fw + 2^23), each at most 255.
inline __m128i boxValue(__m128i sum, __m128i edge, __m128i ww, __m128i fw, __m128i half) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(mul32(sum, ww), mul32(edge, fw)), half), 24);
}

// boxRow for narrow weights with the bands of one pixel in the lanes of a vector. Reads four
// bytes per pixel, so `line` has at least one byte beyond its right pad when Bands is 3; the
// last pixel is stored with its own bytes only.
template <int Bands>
void boxRowNarrow(uint8_t* __restrict out, const uint8_t* __restrict line, int32_t n,
                  const BoxWeights& w) {
    const ptrdiff_t pad = static_cast<ptrdiff_t>(w.l + 1) * Bands;
    const uint8_t* c = line + pad;
    const __m128i ww = _mm_set1_epi32(w.ww), fw = _mm_set1_epi32(w.fw);
    const __m128i half = _mm_set1_epi32(1 << 23);
    __m128i sum = _mm_setzero_si128();
    for (ptrdiff_t i = -static_cast<ptrdiff_t>(w.l); i <= w.l; ++i)
        sum = _mm_add_epi32(sum, load4(c + i * Bands));
    const ptrdiff_t near = static_cast<ptrdiff_t>(w.l) * Bands;
    const ptrdiff_t last = static_cast<ptrdiff_t>(n - 1) * Bands;
    for (ptrdiff_t q = 0; q <= last; q += Bands) {
        const __m128i hi = load4(c + q + pad);
        const __m128i v = boxValue(sum, _mm_add_epi32(load4(c + q - pad), hi), ww, fw, half);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        const int32_t bytes = _mm_cvtsi128_si32(packed);
        std::memcpy(out + q, &bytes, Bands == 4 || q < last ? 4 : Bands);
        sum = _mm_add_epi32(sum, _mm_sub_epi32(hi, load4(c + q - near)));
    }
}

// The column pass over `width` bytes of `n` rows from `src` into `dst` (not overlapping):
// running sums over whole rows, kept in `sums` (`width` entries).
void boxColumns(uint8_t* dstBlock, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride,
                int32_t width, int32_t n, const BoxWeights& w, uint32_t* sums) {
    const int32_t l = w.l;
    auto row = [&](int32_t i) -> const uint8_t* {
        i = i < 0 ? 0 : (i >= n ? n - 1 : i);
        return src + i * srcStride;
    };
    if (w.narrow()) {
        uint32_t* __restrict sum = sums;
        std::fill(sum, sum + width, 0u);
        for (int32_t i = -l; i <= l; ++i) {
            const uint8_t* r = row(i);
            for (int32_t c = 0; c < width; ++c) sum[c] += r[c];
        }
        const __m128i ww = _mm_set1_epi32(w.ww), fw = _mm_set1_epi32(w.fw);
        const __m128i half = _mm_set1_epi32(1 << 23), zero = _mm_setzero_si128();
        for (int32_t y = 0; y < n; ++y) {
            const uint8_t* __restrict lo = row(y - l - 1);
            const uint8_t* __restrict hi = row(y + l + 1);
            const uint8_t* __restrict leave = row(y - l);
            uint8_t* __restrict dst = dstBlock + y * dstStride;
            int32_t c = 0;
            // Sixteen columns at a time: bytes widened to 16 and then 32 bits.
            for (; c + 16 <= width; c += 16) {
                const __m128i l8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + c));
                const __m128i h8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + c));
                const __m128i v8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + c));
                __m128i values[4];
                for (int k = 0; k < 2; ++k) {
                    const __m128i h16 =
                        k ? _mm_unpackhi_epi8(h8, zero) : _mm_unpacklo_epi8(h8, zero);
                    const __m128i v16 =
                        k ? _mm_unpackhi_epi8(v8, zero) : _mm_unpacklo_epi8(v8, zero);
                    const __m128i e16 = _mm_add_epi16(
                        k ? _mm_unpackhi_epi8(l8, zero) : _mm_unpacklo_epi8(l8, zero), h16);
                    for (int j = 0; j < 2; ++j) {
                        __m128i* at = reinterpret_cast<__m128i*>(sum + c + 8 * k + 4 * j);
                        const __m128i s = _mm_loadu_si128(at);
                        const __m128i e =
                            j ? _mm_unpackhi_epi16(e16, zero) : _mm_unpacklo_epi16(e16, zero);
                        const __m128i h =
                            j ? _mm_unpackhi_epi16(h16, zero) : _mm_unpacklo_epi16(h16, zero);
                        const __m128i v =
                            j ? _mm_unpackhi_epi16(v16, zero) : _mm_unpacklo_epi16(v16, zero);
                        values[2 * k + j] = boxValue(s, e, ww, fw, half);
                        _mm_storeu_si128(at, _mm_add_epi32(s, _mm_sub_epi32(h, v)));
                    }
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c),
                                 _mm_packus_epi16(_mm_packs_epi32(values[0], values[1]),
                                                  _mm_packs_epi32(values[2], values[3])));
            }
            for (; c < width; ++c) {
                dst[c] = static_cast<uint8_t>(
                    (sum[c] * static_cast<uint32_t>(w.ww) +
                     static_cast<uint32_t>(lo[c] + hi[c]) * static_cast<uint32_t>(w.fw) +
                     (1u << 23)) >>
                    24);
                sum[c] += static_cast<uint32_t>(hi[c]) - leave[c];
            }
        }
        return;
    }
    int32_t* sum = reinterpret_cast<int32_t*>(sums);
    std::fill(sum, sum + width, 0);
    for (int32_t i = -l; i <= l; ++i) {
        const uint8_t* r = row(i);
        for (int32_t c = 0; c < width; ++c) sum[c] += r[c];
    }
    for (int32_t y = 0; y < n; ++y) {
        const uint8_t* lo = row(y - l - 1);
        const uint8_t* hi = row(y + l + 1);
        const uint8_t* leave = row(y - l);
        uint8_t* dst = dstBlock + y * dstStride;
        for (int32_t c = 0; c < width; ++c) {
            dst[c] = clip8(static_cast<int32_t>(
                (int64_t{sum[c]} * w.ww + int64_t{lo[c] + hi[c]} * w.fw + (1 << 23)) >> 24));
            sum[c] += hi[c] - leave[c];
        }
    }
}

// Bytes of one padded line buffer of the row passes (two are used).
size_t rowLineBytes(int32_t xsize, int32_t bands, const BoxWeights& w) {
    // One byte of slack past the right pad for the four-byte reads of three-band pixels.
    return static_cast<size_t>(xsize) * bands + 2 * static_cast<size_t>(w.l + 1) * bands + 4;
}

// `passes` row passes of the box over one row of `n` pixels from `src` into `dst` (which may
// be `src`), through two line buffers of rowLineBytes bytes at `lines`.
void blurRow(uint8_t* dst, const uint8_t* src, int32_t n, int32_t bands, const BoxWeights& w,
             int32_t passes, uint8_t* lines) {
    const size_t pad = static_cast<size_t>(w.l + 1) * bands;
    const size_t rowBytes = static_cast<size_t>(n) * bands;
    const size_t bytes = rowLineBytes(n, bands, w);
    uint8_t* line = lines;
    uint8_t* next = line + bytes;
    auto padEnds = [&](uint8_t* buffer) {
        const uint8_t* first = buffer + pad;
        const uint8_t* lastPixel = buffer + pad + rowBytes - bands;
        uint8_t* right = buffer + pad + rowBytes;
        for (size_t i = 0; i < pad; i += bands) {
            std::memcpy(buffer + i, first, bands);
            std::memcpy(right + i, lastPixel, bands);
        }
    };
    std::memcpy(line + pad, src, rowBytes);
    padEnds(line);
    for (int32_t p = 0; p < passes; ++p) {
        uint8_t* out = p + 1 == passes ? dst : next + pad;
        if (!w.narrow())
            boxRow(out, line, n, bands, w.l, w.ww, w.fw);
        else if (bands == 4)
            boxRowNarrow<4>(out, line, n, w);
        else
            boxRowNarrow<3>(out, line, n, w);
        if (p + 1 < passes) {
            padEnds(next);
            std::swap(line, next);
        }
    }
}

// `passes` row passes of the box from `in` into `out` (which may be `in`). False when short
// of memory.
bool boxBlurRows(KitImage* out, const KitImage* in, const BoxWeights& w, int32_t passes) {
    const int32_t n = in->xsize;
    const int32_t bands = in->bands;
    if (n <= 0 || in->ysize <= 0 || passes < 1) return true;
    const size_t rowBytes = static_cast<size_t>(n) * bands;
    std::atomic<bool> shortOfMemory{false};
    forBands(in->ysize, static_cast<int64_t>(in->ysize) * rowBytes * passes, [&](int y0, int y1) {
        std::unique_ptr<uint8_t[]> lines(new (std::nothrow) uint8_t[2 * rowLineBytes(n, bands, w)]);
        if (!lines) {
            shortOfMemory = true;
            return;
        }
        for (int32_t y = y0; y < y1; ++y)
            blurRow(out->block + static_cast<size_t>(y) * out->linesize,
                    in->block + static_cast<size_t>(y) * in->linesize, n, bands, w, passes,
                    lines.get());
    });
    return !shortOfMemory;
}

constexpr int32_t kStrip = 256;

// Bytes of scratch the column passes of an image of `rows` rows need: two strips and the sums.
size_t columnScratchBytes(int32_t rows) {
    return 2 * static_cast<size_t>(rows) * kStrip + kStrip * sizeof(uint32_t);
}

// `passes` column passes of the box over the strip of `width` bytes from byte `c0` of every
// row of `image`, in place, through `scratch` of columnScratchBytes(image->ysize) bytes.
void blurColumnStrip(KitImage* image, int32_t c0, int32_t width, const BoxWeights& w,
                     int32_t passes, uint8_t* scratch) {
    const int32_t n = image->ysize;
    const ptrdiff_t stride = image->linesize;
    const size_t bytes = static_cast<size_t>(n) * kStrip;
    uint8_t* a = scratch;
    uint8_t* b = a + bytes;
    auto* sums = reinterpret_cast<uint32_t*>(b + bytes);
    uint8_t* column = image->block + c0;
    for (int32_t y = 0; y < n; ++y)
        std::memcpy(a + static_cast<size_t>(y) * kStrip, column + y * stride, width);
    uint8_t* from = a;
    uint8_t* to = b;
    for (int32_t p = 0; p < passes; ++p) {
        if (p + 1 == passes) {
            boxColumns(column, stride, from, kStrip, width, n, w, sums);
        } else {
            boxColumns(to, kStrip, from, kStrip, width, n, w, sums);
            std::swap(from, to);
        }
    }
}

// `passes` column passes of the box over `image`, in place: each strip of columns goes
// through two scratch strips and comes back after its last pass. False when short of memory.
bool boxBlurColumns(KitImage* image, const BoxWeights& w, int32_t passes) {
    const int32_t rowBytes = image->xsize * image->bands;
    const int32_t n = image->ysize;
    if (rowBytes <= 0 || n <= 0 || passes < 1) return true;
    const int32_t strips = (rowBytes + kStrip - 1) / kStrip;
    std::atomic<bool> shortOfMemory{false};
    forBands(strips, static_cast<int64_t>(n) * rowBytes * passes, [&](int s0, int s1) {
        std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[columnScratchBytes(n)]);
        if (!scratch) {
            shortOfMemory = true;
            return;
        }
        for (int32_t strip = s0; strip < s1; ++strip) {
            const int32_t c0 = strip * kStrip;
            blurColumnStrip(image, c0, std::min(kStrip, rowBytes - c0), w, passes, scratch.get());
        }
    });
    return !shortOfMemory;
}

bool sameShape(const KitImage* a, const KitImage* b, bool swapped) {
    if (!a || !b || a->bands != b->bands) return false;
    return swapped ? (a->xsize == b->ysize && a->ysize == b->xsize)
                   : (a->xsize == b->xsize && a->ysize == b->ysize);
}

// Pixel mover for the orientation transforms: input (x, y) goes to (u, v) = (y, x) when
// `swap`, else (x, y); then u and v are mirrored within the output when `flipX` / `flipY`.
KitImage* transform(KitImage* out, const KitImage* in, bool swap, bool flipX, bool flipY) {
    if (!sameShape(out, in, swap) || out == in) return nullptr;
    const int32_t bands = in->bands;
    forBands(in->ysize, static_cast<int64_t>(in->ysize) * in->xsize * bands, [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* src = in->block + static_cast<size_t>(y) * in->linesize;
            for (int32_t x = 0; x < in->xsize; ++x) {
                int32_t u = swap ? y : x, v = swap ? x : y;
                if (flipX) u = out->xsize - 1 - u;
                if (flipY) v = out->ysize - 1 - v;
                std::memcpy(out->block + static_cast<size_t>(v) * out->linesize +
                                static_cast<size_t>(u) * bands,
                            src + static_cast<size_t>(x) * bands, bands);
            }
        }
    });
    return out;
}

// Weights of the extended box whose `passes`-fold application has variance radius^2.
BoxWeights blurWeights(const KitImage* in, float radius, int32_t passes) {
    const double sigma2 = static_cast<double>(radius) * radius / passes;
    const double L = std::sqrt(12.0 * sigma2 + 1.0);
    const double l = std::floor((L - 1.0) / 2.0);
    const double a = (2 * l + 1) * (l * (l + 1) - 3 * sigma2) / (6 * (sigma2 - (l + 1) * (l + 1)));
    double box = l + a;
    if (!(box >= 0.0)) box = 0.0;
    // Beyond twice the longer side every box covers the whole clamped line anyway.
    box = std::min({box, 2.0 * std::max(in->xsize, in->ysize) + 1.0, double{1 << 20}});
    return boxWeights(box);
}

// Every (sample, blurred) pair's unsharp result, looked up per sample; null when short of
// memory.
struct UnsharpTable {
    std::unique_ptr<uint8_t[]> lookup;
    UnsharpTable(int32_t percent, int32_t threshold)
        : lookup(new (std::nothrow) uint8_t[256 * 256]) {
        if (!lookup) return;
        for (int32_t sample = 0; sample < 256; ++sample)
            for (int32_t value = 0; value < 256; ++value) {
                const int32_t diff = sample - value;
                uint8_t result = static_cast<uint8_t>(sample);
                if (std::abs(diff) > threshold) {
                    const int64_t v = sample + static_cast<int64_t>(diff) * percent / 100;
                    result = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
                lookup[static_cast<size_t>(sample) << 8 | value] = result;
            }
    }
};

void unsharpRow(uint8_t* dst, const uint8_t* src, const uint8_t* blurred, int32_t bytes,
                const uint8_t* lookup) {
    for (int32_t i = 0; i < bytes; ++i) dst[i] = lookup[size_t{src[i]} << 8 | blurred[i]];
}

// out = table(in, blurred) row by row; `out` may be `in`.
void unsharpRows(KitImage* out, const KitImage* in, const KitImage* blurred,
                 const uint8_t* lookup) {
    const int32_t rowBytes = in->xsize * in->bands;
    forBands(in->ysize, static_cast<int64_t>(in->ysize) * rowBytes, [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y)
            unsharpRow(out->block + static_cast<size_t>(y) * out->linesize,
                       in->block + static_cast<size_t>(y) * in->linesize,
                       blurred->block + static_cast<size_t>(y) * blurred->linesize, rowBytes,
                       lookup);
    });
}

// Bytes of the rows of one band the in-place unsharp mask aims at.
constexpr size_t kBandBytes = 512 << 10;

}  // namespace

KitImage* kitNew(const char* mode, int32_t xsize, int32_t ysize) {
    int32_t bands = 0;
    if (!modeBands(mode, &bands) || xsize < 0 || ysize < 0) return nullptr;
    const int64_t linesize = static_cast<int64_t>(xsize) * bands;
    if (linesize > INT32_MAX) return nullptr;
    auto* image = static_cast<KitImage*>(std::calloc(1, sizeof(KitImage)));
    if (!image) return nullptr;
    const size_t bytes = static_cast<size_t>(linesize) * static_cast<size_t>(ysize);
    image->block = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!image->block) {
        std::free(image);
        return nullptr;
    }
    std::strncpy(image->mode, mode, sizeof(image->mode) - 1);
    image->bands = bands;
    image->xsize = xsize;
    image->ysize = ysize;
    image->linesize = static_cast<int32_t>(linesize);
    return image;
}

void kitDelete(KitImage* image) {
    if (!image) return;
    std::free(image->block);
    std::free(image);
}

KitShuffler kitFindUnpacker(const char* mode, const char* rawmode, int32_t* bits) {
    return findShuffler(mode, rawmode, bits);
}

KitShuffler kitFindPacker(const char* mode, const char* rawmode, int32_t* bits) {
    return findShuffler(mode, rawmode, bits);
}

bool kitRawDecode(KitImage* image, const KitCodecState* state, const uint8_t* buffer,
                  size_t bytes) {
    if (!image || !state || !state->shuffle || !buffer || state->ystep != 1) return false;
    const int32_t rows = std::min(state->ysize, image->ysize);
    const int32_t pixels = std::min(state->xsize, image->xsize);
    const size_t rowBytes = static_cast<size_t>(pixels) * (state->bits / 8);
    for (int32_t y = 0; y < rows; ++y) {
        const size_t at = static_cast<size_t>(y) * state->pitch;
        if (at + rowBytes > bytes) return false;
        state->shuffle(image->block + static_cast<size_t>(y) * image->linesize, buffer + at,
                       pixels);
    }
    return true;
}

bool kitRawEncode(const KitImage* image, const KitCodecState* state, uint8_t* buffer,
                  size_t bytes) {
    if (!image || !state || !state->shuffle || !buffer || state->ystep != 1) return false;
    const int32_t rows = std::min(state->ysize, image->ysize);
    const int32_t pixels = std::min(state->xsize, image->xsize);
    const size_t rowBytes = static_cast<size_t>(pixels) * (state->bits / 8);
    for (int32_t y = 0; y < rows; ++y) {
        const size_t at = static_cast<size_t>(y) * state->pitch;
        if (at + rowBytes > bytes) return false;
        state->shuffle(buffer + at, image->block + static_cast<size_t>(y) * image->linesize,
                       pixels);
    }
    return true;
}

double kitLanczos(double x) {
    auto sinc = [](double v) {
        if (v == 0.0) return 1.0;
        v *= M_PI;
        return std::sin(v) / v;
    };
    if (-3.0 <= x && x < 3.0) return sinc(x) * sinc(x / 3.0);
    return 0.0;
}

double kitMitchell(double x) {
    const double a = std::fabs(x);
    if (a < 1.0) return a * a * (1.16666667 * a - 2.0) + 0.88888888;
    if (a < 2.0) return ((-0.3888888 * a + 2.0) * a - 3.3333333) * a + 1.77777778;
    return 0.0;
}

namespace {

struct ResampleFilter {
    double (*fn)(double);
    double support;
};

bool resampleFilter(int32_t filter, ResampleFilter* f) {
    if (filter == KIT_FILTER_LANCZOS) {
        *f = {kitLanczos, 3.0};
        return true;
    }
    if (filter == KIT_FILTER_MITCHELL) {
        *f = {kitMitchell, 2.0};
        return true;
    }
    return false;
}

bool resampleArgumentsValid(const KitImage* in, const KitImage* out, const float box[4]) {
    if (!in || !out || !box || out->xsize <= 0 || out->ysize <= 0 || out->bands != in->bands ||
        static_cast<int64_t>(out->xsize) * out->bands > out->linesize)
        return false;
    return !(box[0] < 0 || box[1] < 0 || box[2] > in->xsize || box[3] > in->ysize ||
             box[2] <= box[0] || box[3] <= box[1]);
}

// Both passes, through a temporary image of the input rows the vertical pass reads.
bool resampleBoth(const KitImage* in, KitImage* out, const AxisWeights& h, const AxisWeights& v) {
    const int32_t ysize = out->ysize;
    const int32_t yFirst = v.first[0];
    const int32_t yLast = v.first[ysize - 1] + v.count[ysize - 1];
    const std::unique_ptr<KitImage, void (*)(KitImage*)> temp(
        kitNew(in->mode, out->xsize, yLast - yFirst), kitDelete);
    if (!temp) return false;
    resampleHorizontal(temp.get(), in, yFirst, h);
    return resampleVertical(out, temp.get(), yFirst, v);
}

}  // namespace

bool kitResampleInto(const KitImage* in, KitImage* out, int32_t filter, const float box[4]) {
    if (!resampleArgumentsValid(in, out, box)) return false;
    ResampleFilter f;
    if (!resampleFilter(filter, &f)) return false;
    const int32_t xsize = out->xsize, ysize = out->ysize;
    const bool needH = xsize != in->xsize || box[0] != 0 || box[2] != in->xsize;
    const bool needV = ysize != in->ysize || box[1] != 0 || box[3] != in->ysize;
    if (!needH && !needV) {
        copyPixels(out, in);
        return true;
    }

    AxisWeights h, v;
    if (needH && !precompute(in->xsize, box[0], box[2], xsize, f.fn, f.support, &h)) return false;
    if (needV && !precompute(in->ysize, box[1], box[3], ysize, f.fn, f.support, &v)) return false;
    try {
        if (!needH) return resampleVertical(out, in, 0, v);
        if (!needV) {
            resampleHorizontal(out, in, 0, h);
            return true;
        }
        return resampleBoth(in, out, h, v);
    } catch (const std::bad_alloc&) {
        // Short of memory for the worker threads' records, before any band ran.
        return false;
    }
}

KitImage* kitResample(const KitImage* in, int32_t xsize, int32_t ysize, int32_t filter,
                      const float box[4]) {
    if (!in || xsize <= 0 || ysize <= 0 || !box) return nullptr;
    KitImage* out = kitNew(in->mode, xsize, ysize);
    if (out && !kitResampleInto(in, out, filter, box)) {
        kitDelete(out);
        return nullptr;
    }
    return out;
}

KitImage* kitGaussianBlur(KitImage* out, const KitImage* in, float radius, int32_t passes) {
    if (!sameShape(out, in, false) || passes < 1 || !(radius >= 0.0f) || !std::isfinite(radius))
        return nullptr;
    const BoxWeights w = blurWeights(in, radius, passes);
    return boxBlurRows(out, in, w, passes) && boxBlurColumns(out, w, passes) ? out : nullptr;
}

KitImage* kitUnsharpMask(KitImage* out, const KitImage* in, float radius, int32_t percent,
                         int32_t threshold) {
    if (!sameShape(out, in, false)) return nullptr;
    if (out == in) return kitUnsharpMaskBands(out, radius, percent, threshold, 0);
    UnsharpTable table(percent, threshold);
    if (!table.lookup || !kitGaussianBlur(out, in, radius, 3)) return nullptr;
    unsharpRows(out, in, out, table.lookup.get());
    return out;
}

namespace {

constexpr int32_t kUnsharpPasses = 3;

// The bands of a banded unsharp mask: rows per band, the rows a blurred row depends on on
// each side, the slices run at once and the scratch of one slice: column strips, a window of
// a band and its halos, the original rows above the band (the slice's top halo at first),
// those below the slice and two row lines.
struct UnsharpBands {
    int32_t halo, rows, slices;
    size_t rowBytes, windowBytes, haloBytes, stripBytes, sliceBytes;
};

UnsharpBands unsharpBands(const KitImage* image, const BoxWeights& w, int32_t bandRows) {
    UnsharpBands u{};
    const int32_t ys = image->ysize;
    u.rowBytes = static_cast<size_t>(image->xsize) * image->bands;
    // A blurred row depends on the rows within passes x (l + 1) of it.
    u.halo =
        static_cast<int32_t>(std::min<int64_t>(int64_t{kUnsharpPasses} * (int64_t{w.l} + 1), ys));
    u.rows = bandRows;
    if (u.rows == 0)
        u.rows = std::max<int32_t>(
            {static_cast<int32_t>(kBandBytes / std::max<size_t>(u.rowBytes, 1)), 2 * u.halo, 8});
    u.rows = std::min(u.rows, ys);
    u.slices = std::min(bandCount(ys, static_cast<int64_t>(ys) * u.rowBytes * kUnsharpPasses),
                        (ys + u.rows - 1) / u.rows);
    const int32_t windowRows = std::min<int64_t>(int64_t{u.rows} + 2 * int64_t{u.halo}, ys);
    u.windowBytes = static_cast<size_t>(windowRows) * u.rowBytes;
    u.haloBytes = static_cast<size_t>(u.halo) * u.rowBytes;
    u.stripBytes = columnScratchBytes(windowRows);
    const size_t lineBytes = 2 * rowLineBytes(image->xsize, image->bands, w);
    u.sliceBytes = u.windowBytes + 2 * u.haloBytes + u.stripBytes + lineBytes;
    return u;
}

KitImage* unsharpInOne(KitImage* image, float radius, const uint8_t* lookup) {
    KitImage* blurred = kitNew(image->mode, image->xsize, image->ysize);
    const bool done = blurred && kitGaussianBlur(blurred, image, radius, kUnsharpPasses);
    if (done) unsharpRows(image, image, blurred, lookup);
    kitDelete(blurred);
    return done ? image : nullptr;
}

uint8_t* imageRow(const KitImage* image, int32_t y) {
    return image->block + static_cast<size_t>(y) * image->linesize;
}

// Copies the original rows of every slice's top halo and of the rows below it.
void saveSliceHalos(const KitImage* image, const UnsharpBands& u,
                    const std::vector<std::unique_ptr<uint8_t[]>>& scratch) {
    const int32_t ys = image->ysize;
    for (int32_t i = 0; i < u.slices; ++i) {
        const int32_t y0 = sliceStart(ys, u.slices, i), y1 = sliceStart(ys, u.slices, i + 1);
        uint8_t* above = scratch[i].get() + u.stripBytes + u.windowBytes;
        uint8_t* below = above + u.haloBytes;
        const int32_t top = std::max(0, y0 - u.halo);
        for (int32_t y = top; y < y0; ++y)
            std::memcpy(above + static_cast<size_t>(y - top) * u.rowBytes, imageRow(image, y),
                        u.rowBytes);
        for (int32_t y = y1; y < std::min(ys, y1 + u.halo); ++y)
            std::memcpy(below + static_cast<size_t>(y - y1) * u.rowBytes, imageRow(image, y),
                        u.rowBytes);
    }
}

// One slice's bands, each blurred in the window from the original rows and then sharpened.
class UnsharpSlice {
public:
    UnsharpSlice(KitImage* image, const UnsharpBands& u, const BoxWeights& w, const uint8_t* lookup,
                 uint8_t* scratch, int32_t last)
        : image_(image),
          u_(u),
          w_(w),
          lookup_(lookup),
          // The strips first: their running sums need the buffer's alignment.
          strips_(scratch),
          window_(scratch + u.stripBytes),
          above_(window_ + u.windowBytes),
          below_(above_ + u.haloBytes),
          lines_(above_ + 2 * u.haloBytes),
          last_(last) {}

    void band(int32_t y0, int32_t* aboveFirst) {
        const int32_t y1 = std::min(last_, y0 + u_.rows);
        const int32_t a = std::max(0, y0 - u_.halo), b = std::min(image_->ysize, y1 + u_.halo);
        blurWindow(y0, a, b, *aboveFirst);
        // Keep the original rows the next band's top halo reads, then sharpen the band.
        const int32_t keep = std::max(0, y1 - u_.halo);
        const size_t rowBytes = u_.rowBytes;
        if (keep < y0)
            std::memmove(above_, above_ + static_cast<size_t>(keep - *aboveFirst) * rowBytes,
                         static_cast<size_t>(y0 - keep) * rowBytes);
        for (int32_t y = std::max(keep, y0); y < y1; ++y)
            std::memcpy(above_ + static_cast<size_t>(y - keep) * rowBytes, imageRow(image_, y),
                        rowBytes);
        *aboveFirst = keep;
        for (int32_t y = y0; y < y1; ++y)
            unsharpRow(imageRow(image_, y), imageRow(image_, y),
                       window_ + static_cast<size_t>(y - a) * rowBytes,
                       static_cast<int32_t>(rowBytes), lookup_);
    }

private:
    // Rows a..b blurred into the window; `above` holds the original rows from aboveFirst up
    // to the band at y0.
    void blurWindow(int32_t y0, int32_t a, int32_t b, int32_t aboveFirst) {
        const size_t rowBytes = u_.rowBytes;
        for (int32_t y = a; y < b; ++y) {
            const uint8_t* src = y < y0 ? above_ + static_cast<size_t>(y - aboveFirst) * rowBytes
                                 : y < last_ ? imageRow(image_, y)
                                             : below_ + static_cast<size_t>(y - last_) * rowBytes;
            blurRow(window_ + static_cast<size_t>(y - a) * rowBytes, src, image_->xsize,
                    image_->bands, w_, kUnsharpPasses, lines_);
        }
        KitImage view = *image_;
        view.ysize = b - a;
        view.linesize = static_cast<int32_t>(rowBytes);
        view.block = window_;
        for (int32_t c0 = 0; c0 < static_cast<int32_t>(rowBytes); c0 += kStrip)
            blurColumnStrip(&view, c0, std::min<int32_t>(kStrip, rowBytes - c0), w_, kUnsharpPasses,
                            strips_);
    }

    KitImage* image_;
    const UnsharpBands& u_;
    const BoxWeights& w_;
    const uint8_t* lookup_;
    uint8_t* strips_;
    uint8_t* window_;
    uint8_t* above_;
    const uint8_t* below_;
    uint8_t* lines_;
    int32_t last_;
};

}  // namespace

KitImage* kitUnsharpMaskBands(KitImage* image, float radius, int32_t percent, int32_t threshold,
                              int32_t bandRows) {
    if (!image || image->bands <= 0 || !(radius >= 0.0f) || !std::isfinite(radius) || bandRows < 0)
        return nullptr;
    const int32_t ys = image->ysize;
    if (image->xsize <= 0 || ys <= 0) return image;
    UnsharpTable table(percent, threshold);
    if (!table.lookup) return nullptr;
    const BoxWeights w = blurWeights(image, radius, kUnsharpPasses);
    const UnsharpBands u = unsharpBands(image, w, bandRows);
    // Bands that would take no less than one whole image: blur into one.
    if (bandRows == 0 &&
        static_cast<double>(u.sliceBytes) * u.slices >= static_cast<double>(u.rowBytes) * ys)
        return unsharpInOne(image, radius, table.lookup.get());
    // Every slice's scratch is taken before any pixel changes.
    std::vector<std::unique_ptr<uint8_t[]>> scratch(u.slices);
    for (auto& bytes : scratch) {
        bytes.reset(new (std::nothrow) uint8_t[u.sliceBytes]);
        if (!bytes) return nullptr;
    }
    saveSliceHalos(image, u, scratch);
    forSlices(ys, u.slices, [&](int32_t slice, int32_t first, int32_t last) {
        UnsharpSlice s(image, u, w, table.lookup.get(), scratch[slice].get(), last);
        int32_t aboveFirst = std::max(0, first - u.halo);
        for (int32_t y0 = first; y0 < last; y0 += u.rows) s.band(y0, &aboveFirst);
    });
    return image;
}

KitImage* kitFlipLeftRight(KitImage* out, const KitImage* in) {
    return transform(out, in, false, true, false);
}
KitImage* kitFlipTopBottom(KitImage* out, const KitImage* in) {
    return transform(out, in, false, false, true);
}
KitImage* kitRotate180(KitImage* out, const KitImage* in) {
    return transform(out, in, false, true, true);
}
KitImage* kitRotate90(KitImage* out, const KitImage* in) {
    return transform(out, in, true, false, true);
}
KitImage* kitRotate270(KitImage* out, const KitImage* in) {
    return transform(out, in, true, true, false);
}
KitImage* kitTranspose(KitImage* out, const KitImage* in) {
    return transform(out, in, true, false, false);
}
KitImage* kitTransverse(KitImage* out, const KitImage* in) {
    return transform(out, in, true, true, true);
}
