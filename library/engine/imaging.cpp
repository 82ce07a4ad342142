// Imaging kit: resampling with precomputed fixed-point weights, extended box blur, unsharp
// mask and the orientation transforms, spread over worker threads by rows.
#include "imaging.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "workers.h"

#include <emmintrin.h>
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

template <typename Fn>
void forBands(int32_t count, int64_t work, Fn fn) {
    struct Slice {
        Fn* fn;
        int32_t first;
        int32_t last;
    };
    const int32_t n = bandCount(count, work);
    if (n == 1) {
        fn(0, count);
        return;
    }
    std::vector<Slice> slices(n);
    std::vector<int32_t> statuses(n, 0);
    for (int32_t i = 0; i < n; ++i) {
        slices[i] = {&fn, static_cast<int32_t>(static_cast<int64_t>(count) * i / n),
                     static_cast<int32_t>(static_cast<int64_t>(count) * (i + 1) / n)};
    }
    runWorkers(
        [](void* p) -> void* {
            auto* s = static_cast<Slice*>(p);
            (*s->fn)(s->first, s->last);
            return nullptr;
        },
        slices.data(), statuses.data(), n, true);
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

void resampleHorizontal(KitImage* out, const KitImage* in, int32_t yOffset, const AxisWeights& w) {
    const int64_t work = static_cast<int64_t>(out->ysize) * out->xsize * w.ksize;
    forBands(out->ysize, work, [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* src = in->block + static_cast<size_t>(y + yOffset) * in->linesize;
            uint8_t* dst = out->block + static_cast<size_t>(y) * out->linesize;
            if (in->bands == 3)
                resampleRow<3>(dst, src, out->xsize, w);
            else
                resampleRow<4>(dst, src, out->xsize, w);
        }
    });
}

void resampleVertical(KitImage* out, const KitImage* in, int32_t yOffset, const AxisWeights& w) {
    const int32_t rowBytes = out->xsize * out->bands;
    forBands(
        out->ysize, static_cast<int64_t>(out->ysize) * out->xsize * w.ksize, [&](int y0, int y1) {
            std::vector<int32_t> acc(rowBytes);
            for (int32_t yy = y0; yy < y1; ++yy) {
                std::fill(acc.begin(), acc.end(), 1 << (kPrecisionBits - 1));
                const int32_t* k = &w.weights[static_cast<size_t>(yy) * w.ksize];
                const int32_t first = w.first[yy] - yOffset;
                for (int32_t y = 0; y < w.count[yy]; ++y) {
                    const uint8_t* src = in->block + static_cast<size_t>(first + y) * in->linesize;
                    const int32_t ky = k[y];
                    for (int32_t i = 0; i < rowBytes; ++i) acc[i] += src[i] * ky;
                }
                uint8_t* dst = out->block + static_cast<size_t>(yy) * out->linesize;
                for (int32_t i = 0; i < rowBytes; ++i) dst[i] = clip8(acc[i] >> kPrecisionBits);
            }
        });
}

KitImage* copyImage(const KitImage* in) {
    KitImage* out = kitNew(in->mode, in->xsize, in->ysize);
    if (out) std::memcpy(out->block, in->block, static_cast<size_t>(in->linesize) * in->ysize);
    return out;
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
// running sums over whole rows.
void boxColumns(uint8_t* dstBlock, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride,
                int32_t width, int32_t n, const BoxWeights& w) {
    const int32_t l = w.l;
    auto row = [&](int32_t i) -> const uint8_t* {
        i = i < 0 ? 0 : (i >= n ? n - 1 : i);
        return src + i * srcStride;
    };
    if (w.narrow()) {
        std::vector<uint32_t> sums(static_cast<size_t>(width), 0);
        uint32_t* __restrict sum = sums.data();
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
                    const __m128i h16 = k ? _mm_unpackhi_epi8(h8, zero) : _mm_unpacklo_epi8(h8, zero);
                    const __m128i v16 = k ? _mm_unpackhi_epi8(v8, zero) : _mm_unpacklo_epi8(v8, zero);
                    const __m128i e16 = _mm_add_epi16(
                        k ? _mm_unpackhi_epi8(l8, zero) : _mm_unpacklo_epi8(l8, zero), h16);
                    for (int j = 0; j < 2; ++j) {
                        __m128i* at = reinterpret_cast<__m128i*>(sum + c + 8 * k + 4 * j);
                        const __m128i s = _mm_loadu_si128(at);
                        const __m128i e = j ? _mm_unpackhi_epi16(e16, zero) : _mm_unpacklo_epi16(e16, zero);
                        const __m128i h = j ? _mm_unpackhi_epi16(h16, zero) : _mm_unpacklo_epi16(h16, zero);
                        const __m128i v = j ? _mm_unpackhi_epi16(v16, zero) : _mm_unpacklo_epi16(v16, zero);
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
    std::vector<int32_t> sum(width, 0);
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

// `passes` row passes of the box from `in` into `out` (which may be `in`), all passes of a row
// in two padded line buffers. False when short of memory.
bool boxBlurRows(KitImage* out, const KitImage* in, const BoxWeights& w, int32_t passes) {
    const int32_t n = in->xsize;
    const int32_t bands = in->bands;
    if (n <= 0 || in->ysize <= 0 || passes < 1) return true;
    const size_t pad = static_cast<size_t>(w.l + 1) * bands;
    const size_t rowBytes = static_cast<size_t>(n) * bands;
    std::atomic<bool> shortOfMemory{false};
    forBands(in->ysize, static_cast<int64_t>(in->ysize) * rowBytes * passes, [&](int y0, int y1) {
        // One byte of slack past the right pad for the four-byte reads of three-band pixels.
        const size_t bytes = rowBytes + 2 * pad + 4;
        std::unique_ptr<uint8_t[]> lines(new (std::nothrow) uint8_t[2 * bytes]);
        if (!lines) {
            shortOfMemory = true;
            return;
        }
        uint8_t* line = lines.get();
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
        for (int32_t y = y0; y < y1; ++y) {
            std::memcpy(line + pad, in->block + static_cast<size_t>(y) * in->linesize, rowBytes);
            padEnds(line);
            for (int32_t p = 0; p < passes; ++p) {
                uint8_t* dst = p + 1 == passes
                                   ? out->block + static_cast<size_t>(y) * out->linesize
                                   : next + pad;
                if (!w.narrow())
                    boxRow(dst, line, n, bands, w.l, w.ww, w.fw);
                else if (bands == 4)
                    boxRowNarrow<4>(dst, line, n, w);
                else
                    boxRowNarrow<3>(dst, line, n, w);
                if (p + 1 < passes) {
                    padEnds(next);
                    std::swap(line, next);
                }
            }
        }
    });
    return !shortOfMemory;
}

// `passes` column passes of the box over `image`, in place: each strip of columns goes
// through two scratch strips and comes back after its last pass. False when short of memory.
bool boxBlurColumns(KitImage* image, const BoxWeights& w, int32_t passes) {
    constexpr int32_t kStrip = 256;
    const int32_t rowBytes = image->xsize * image->bands;
    const int32_t n = image->ysize;
    if (rowBytes <= 0 || n <= 0 || passes < 1) return true;
    const int32_t strips = (rowBytes + kStrip - 1) / kStrip;
    const ptrdiff_t stride = image->linesize;
    std::atomic<bool> shortOfMemory{false};
    forBands(strips, static_cast<int64_t>(n) * rowBytes * passes, [&](int s0, int s1) {
        const size_t bytes = static_cast<size_t>(n) * kStrip;
        std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[2 * bytes]);
        if (!scratch) {
            shortOfMemory = true;
            return;
        }
        uint8_t* a = scratch.get();
        uint8_t* b = a + bytes;
        for (int32_t strip = s0; strip < s1; ++strip) {
            const int32_t c0 = strip * kStrip;
            const int32_t width = std::min(kStrip, rowBytes - c0);
            uint8_t* column = image->block + c0;
            for (int32_t y = 0; y < n; ++y)
                std::memcpy(a + static_cast<size_t>(y) * kStrip, column + y * stride, width);
            uint8_t* from = a;
            uint8_t* to = b;
            for (int32_t p = 0; p < passes; ++p) {
                if (p + 1 == passes) {
                    boxColumns(column, stride, from, kStrip, width, n, w);
                } else {
                    boxColumns(to, kStrip, from, kStrip, width, n, w);
                    std::swap(from, to);
                }
            }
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

KitImage* kitResample(const KitImage* in, int32_t xsize, int32_t ysize, int32_t filter,
                      const float box[4]) {
    if (!in || xsize <= 0 || ysize <= 0 || !box) return nullptr;
    double (*fn)(double) = nullptr;
    double support = 0;
    if (filter == KIT_FILTER_LANCZOS) {
        fn = kitLanczos;
        support = 3.0;
    } else if (filter == KIT_FILTER_MITCHELL) {
        fn = kitMitchell;
        support = 2.0;
    } else {
        return nullptr;
    }
    if (box[0] < 0 || box[1] < 0 || box[2] > in->xsize || box[3] > in->ysize || box[2] <= box[0] ||
        box[3] <= box[1])
        return nullptr;
    const bool needH = xsize != in->xsize || box[0] != 0 || box[2] != in->xsize;
    const bool needV = ysize != in->ysize || box[1] != 0 || box[3] != in->ysize;
    if (!needH && !needV) return copyImage(in);

    AxisWeights h, v;
    if (needH && !precompute(in->xsize, box[0], box[2], xsize, fn, support, &h)) return nullptr;
    if (needV && !precompute(in->ysize, box[1], box[3], ysize, fn, support, &v)) return nullptr;

    // Only the input rows the vertical pass reads are resampled horizontally.
    int32_t yFirst = 0, yLast = in->ysize;
    if (needV) {
        yFirst = v.first[0];
        yLast = v.first[ysize - 1] + v.count[ysize - 1];
    }
    const KitImage* src = in;
    KitImage* temp = nullptr;
    if (needH) {
        temp = kitNew(in->mode, xsize, needV ? yLast - yFirst : ysize);
        if (!temp) return nullptr;
        resampleHorizontal(temp, in, needV ? yFirst : 0, h);
        if (!needV) return temp;
        src = temp;
    }
    KitImage* out = kitNew(in->mode, xsize, ysize);
    if (out) resampleVertical(out, src, needH ? yFirst : 0, v);
    kitDelete(temp);
    return out;
}

KitImage* kitGaussianBlur(KitImage* out, const KitImage* in, float radius, int32_t passes) {
    if (!sameShape(out, in, false) || passes < 1 || !(radius >= 0.0f) || !std::isfinite(radius))
        return nullptr;
    // Radius of the extended box whose `passes`-fold application has variance radius^2.
    const double sigma2 = static_cast<double>(radius) * radius / passes;
    const double L = std::sqrt(12.0 * sigma2 + 1.0);
    const double l = std::floor((L - 1.0) / 2.0);
    const double a = (2 * l + 1) * (l * (l + 1) - 3 * sigma2) / (6 * (sigma2 - (l + 1) * (l + 1)));
    double box = l + a;
    if (!(box >= 0.0)) box = 0.0;
    // Beyond twice the longer side every box covers the whole clamped line anyway.
    box = std::min({box, 2.0 * std::max(in->xsize, in->ysize) + 1.0, double{1 << 20}});
    const BoxWeights w = boxWeights(box);
    return boxBlurRows(out, in, w, passes) && boxBlurColumns(out, w, passes) ? out : nullptr;
}

KitImage* kitUnsharpMask(KitImage* out, const KitImage* in, float radius, int32_t percent,
                         int32_t threshold) {
    if (!sameShape(out, in, false)) return nullptr;
    // In place the blur needs an image of its own; otherwise it is built in `out`.
    KitImage* scratch = out == in ? kitNew(in->mode, in->xsize, in->ysize) : nullptr;
    KitImage* blurred = out == in ? scratch : out;
    if (!blurred || !kitGaussianBlur(blurred, in, radius, 3)) {
        kitDelete(scratch);
        return nullptr;
    }
    // Every (sample, blurred) pair's result, looked up per sample.
    std::vector<uint8_t> table(256 * 256);
    for (int32_t sample = 0; sample < 256; ++sample)
        for (int32_t value = 0; value < 256; ++value) {
            const int32_t diff = sample - value;
            uint8_t result = static_cast<uint8_t>(sample);
            if (std::abs(diff) > threshold) {
                const int64_t v = sample + static_cast<int64_t>(diff) * percent / 100;
                result = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
            table[static_cast<size_t>(sample) << 8 | value] = result;
        }
    const uint8_t* lookup = table.data();
    const int32_t rowBytes = in->xsize * in->bands;
    forBands(in->ysize, static_cast<int64_t>(in->ysize) * rowBytes, [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* src = in->block + static_cast<size_t>(y) * in->linesize;
            const uint8_t* b = blurred->block + static_cast<size_t>(y) * blurred->linesize;
            uint8_t* dst = out->block + static_cast<size_t>(y) * out->linesize;
            for (int32_t i = 0; i < rowBytes; ++i) dst[i] = lookup[size_t{src[i]} << 8 | b[i]];
        }
    });
    kitDelete(scratch);
    return out;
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
