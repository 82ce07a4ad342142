#include "exposure_curves.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numeric.h"
#include "pixel_steps.h"
#include "workers.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

// Gain profile g of the bias gain curve.
float gainProfile(int i) {
    const float fi = static_cast<float>(i);
    if (i <= 115) return 0.2f;
    if (i <= 127) return 0.2f - (fi - 115.0f) * (fi - 115.0f) / 61200.0f;
    if (i <= 140) return 0.1f + (255.0f - fi) / 1275.0f - (140.0f - fi) * (140.0f - fi) / 61200.0f;
    return 0.1f + (255.0f - fi) / 1275.0f;
}

void toneCurve(float* curve, float x, const float* offsets) {
    for (int i = 0; i < 256; ++i) curve[i] = static_cast<float>(i) / 255.0f + x * offsets[i];
}

// Blend weight of a bias curve: 1 for the Asian and brighter preferences, 0.5 for the average
// one, 0 for anything else (no pull, no offset).
float blendWeight(int32_t curve) {
    switch (curve) {
        case BIAS_ASIAN_PREFERENCE:
        case BIAS_BRIGHTER_PREFERENCE:
            return 1.0f;
        case BIAS_AVERAGE_PREFERENCE:
            return 0.5f;
        default:
            return 0.0f;
    }
}

bool isBiasCurve(int32_t curve) {
    return curve >= 1 && curve <= 3;
}

// Bias amounts are kept finite and within +-100 (the parameter sets use 0 to 1.05; NaN means
// none), so the curves stay finite and every level conversion is defined.
float saneAmount(float x) {
    if (!(x == x)) return 0.0f;
    return x < -100.0f ? -100.0f : (x > 100.0f ? 100.0f : x);
}

// Allocates and builds A and B for a bias curve (B not eased); false when memory runs out.
bool buildCurves(Allocator& buffers, int32_t curve, float x, float** A, float** B) {
    *A = reinterpret_cast<float*>(buffers.Alloc(256 * sizeof(float)));
    *B = reinterpret_cast<float*>(buffers.Alloc(256 * sizeof(float)));
    if (!*A || !*B) return false;
    s_kita_cur1_1a(*A, x);
    if (curve == BIAS_BRIGHTER_PREFERENCE)
        s_kita_cur3_1a(*B, x);
    else
        s_kita_cur2_1a(*B, x);
    return true;
}

// Weight of the red share: 1 below 80 % of the largest channel, falling to 0 at 100 %.
inline float redShareWeight(float share) {
    return share < 0.8f ? 1.0f : 1.0f - (share - 0.8f) / 0.2f;
}

// Curve lookup at a 16-bit level, interpolating between entries.
inline float lookup16(const float* table, int32_t level) {
    if (level >= 65280) return table[255];
    if (level < 0) level = 0;
    const int32_t i = level >> 8;
    const int32_t frac = level & 255;
    if (frac == 0) return table[i];
    return table[i] + (table[i + 1] - table[i]) * static_cast<float>(frac) / 256.0f;
}

// The bias rule for one pixel of Full-level samples (255 or 65535), results limited to Top;
// `level` is the new luminance from the map, `lookup` reads a curve at a sample level.
template <typename Sample, int Full, int Top, typename Lookup>
inline void biasPixel(Sample& r, Sample& g, Sample& b, float level, const float* A, const float* B,
                      float h, Lookup lookup) {
    constexpr int32_t kBound = 1 << 24;
    const float full = static_cast<float>(Full);
    const int32_t M = std::max(r, std::max(g, b));
    const float f = M == 0 ? 1.0f : level / static_cast<float>(M);
    const float v = lookup(A, M);
    const int64_t k = truncClamp((1.0f - v) * static_cast<float>(M), -kBound, kBound, 0);
    const int32_t r1 = clampInt(truncClamp(v * r, -kBound, kBound, 0) + k, 0, Full);
    const int32_t g1 = clampInt(truncClamp(v * g, -kBound, kBound, 0) + k, 0, Full);
    const int32_t b1 = clampInt(truncClamp(v * b, -kBound, kBound, 0) + k, 0, Full);
    const float s = M == 0 ? 1.0f : static_cast<float>(r) / static_cast<float>(M);
    const float D = (1.0f - redShareWeight(s)) * h;
    const int32_t rp = truncClamp(D * r1 + (1.0f - D) * r, 0, Full, 0);
    const int32_t gp = truncClamp(D * g1 + (1.0f - D) * g, 0, Full, 0);
    const int32_t bp = truncClamp(D * b1 + (1.0f - D) * b, 0, Full, 0);
    const int32_t N = std::max(rp, std::max(gp, bp));
    const float T = lookup(B, N);
    const float n = static_cast<float>(N) / full;
    const float d = N == 0 ? 1.0f : T / n;
    const float o = full * (T - n);
    const float sp = N == 0 ? 1.0f : static_cast<float>(rp) / static_cast<float>(N);
    const float J = (1.0f - redShareWeight(sp)) * h;
    auto out = [&](int32_t c) {
        const float fc = static_cast<float>(c);
        return static_cast<Sample>(truncClamp(f * ((o + fc) * J + d * fc * (1.0f - J)), 0, Top, 0));
    };
    r = out(rp);
    g = out(gp);
    b = out(bp);
}

inline void biasPixel8(uint8_t& r, uint8_t& g, uint8_t& b, int32_t m, const float* A,
                       const float* B, float h) {
    biasPixel<uint8_t, 255, 255>(r, g, b, static_cast<float>(m) / 128.0f, A, B, h,
                                 [](const float* t, int32_t level) { return t[level]; });
}

inline void biasPixel16(uint16_t& r, uint16_t& g, uint16_t& b, float m, const float* A,
                        const float* B, float h) {
    biasPixel<uint16_t, 65535, 65280>(r, g, b, m, A, B, h, lookup16);
}

// Plain rescaling of one 8-bit pixel to the map value m (level x 128).
// Branch-free: the map holds 0..32640, so every product is finite and not negative.
inline void rescalePixel8(uint8_t& r, uint8_t& g, uint8_t& b, int32_t m) {
    const int32_t M = std::max(r, std::max(g, b));
    const float q = (static_cast<float>(m) / 128.0f) / static_cast<float>(M == 0 ? 1 : M);
    const float factor = (m > 0 && M != 0) ? q : 0.0f;
    r = static_cast<uint8_t>(std::min(static_cast<float>(r) * factor, 255.0f));
    g = static_cast<uint8_t>(std::min(static_cast<float>(g) * factor, 255.0f));
    b = static_cast<uint8_t>(std::min(static_cast<float>(b) * factor, 255.0f));
}

// Interleaved layout of three channel pointers: the lower-addressed of red and blue, and
// whether blue comes first. False when the planes are not one interleaved pixel row.
bool interleavedBase(uint8_t* red, uint8_t* green, uint8_t* blue, int32_t bytesPerPixel,
                     uint8_t** base, bool* reversed) {
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    if (green == red + 1 && blue == red + 2) {
        *base = red;
        *reversed = false;
        return true;
    }
    if (green == blue + 1 && red == blue + 2) {
        *base = blue;
        *reversed = true;
        return true;
    }
    return false;
}

// Gathers 16 interleaved pixels into planes, runs `rule` on each, and scatters them back.
template <typename Rule>
void sixteenPixels(uint8_t* row, const int16_t* mapRow, int32_t x0, int32_t bytesPerPixel,
                   bool reversed, Rule rule) {
    uint8_t r[16], g[16], b[16];
    int32_t m[16];
    uint8_t* p = row + static_cast<ptrdiff_t>(x0) * bytesPerPixel;
    const int ri = reversed ? 2 : 0;
    const int bi = reversed ? 0 : 2;
    for (int i = 0; i < 16; ++i) {
        r[i] = p[i * bytesPerPixel + ri];
        g[i] = p[i * bytesPerPixel + 1];
        b[i] = p[i * bytesPerPixel + bi];
        m[i] = mapRow[x0 + i];
    }
    for (int i = 0; i < 16; ++i) rule(r[i], g[i], b[i], m[i]);
    for (int i = 0; i < 16; ++i) {
        p[i * bytesPerPixel + ri] = r[i];
        p[i * bytesPerPixel + 1] = g[i];
        p[i * bytesPerPixel + bi] = b[i];
    }
}

// The pixels of a pass and the map of their new levels (x 128 for 8-bit pixels, levels for
// 16-bit ones), mapPitch map entries apart; bytesPerPixel and stride in samples.
template <typename Sample, typename Level>
struct MappedPixels {
    Sample* red;
    Sample* green;
    Sample* blue;
    const Level* map;
    int32_t width, height, mapPitch, bytesPerPixel, stride;
};

// No 16-pixel form: every pixel one by one.
struct OneByOne {};

// Runs `rule` over every pixel; with a 16-pixel form `vec`, 16 at a time on interleaved 8-bit
// rows while more than 16 remain, then pixel by pixel.
template <typename Sample, typename Level, typename Rule, typename Vec = OneByOne>
void forEachPixel(const MappedPixels<Sample, Level>& p, Rule rule, Vec vec = {}) {
    // Locals: the sample stores could otherwise alias the record's fields.
    Sample *const red = p.red, *const green = p.green, *const blue = p.blue;
    const Level* const map = p.map;
    const int32_t width = p.width, height = p.height, mapPitch = p.mapPitch;
    const int32_t bytesPerPixel = p.bytesPerPixel, stride = p.stride;
    uint8_t* base = nullptr;
    bool reversed = false;
    bool interleaved = false;
    if constexpr (!std::is_same<Vec, OneByOne>::value)
        interleaved = interleavedBase(red, green, blue, bytesPerPixel, &base, &reversed);
    for (int32_t y = 0; y < height; ++y) {
        const ptrdiff_t rowOffset = static_cast<ptrdiff_t>(y) * stride;
        const Level* mapRow = map + static_cast<ptrdiff_t>(y) * mapPitch;
        int32_t x = 0;
        if constexpr (!std::is_same<Vec, OneByOne>::value)
            if (interleaved)
                for (; width - x > 16; x += 16) vec(base + rowOffset, mapRow, x, reversed);
        for (; x < width; ++x) {
            const ptrdiff_t o = rowOffset + static_cast<ptrdiff_t>(x) * bytesPerPixel;
            rule(red[o], green[o], blue[o], mapRow[x]);
        }
    }
}

}  // namespace

void s_kita_cur1_1a(float* curve, float x) {
    for (int i = 0; i < 256; ++i) curve[i] = 1.0f - x * gainProfile(i);
}

void s_kita_cur2_1a(float* curve, float x) {
    toneCurve(curve, x, kBiasToneOffset2);
}
void s_kita_cur3_1a(float* curve, float x) {
    toneCurve(curve, x, kBiasToneOffset3);
}
void s_kita_cur4_1a(float* curve, float x) {
    toneCurve(curve, x, kBiasToneOffset4);
}

#if defined(__SSE2__)
namespace {

// Channel c (byte c of each lane) of four pixel words as floats.
inline __m128 channelOf(__m128i words, int c) {
    return _mm_cvtepi32_ps(
        _mm_and_si128(_mm_srl_epi32(words, _mm_cvtsi32_si128(8 * c)), _mm_set1_epi32(0xff)));
}

// Four pixel words with three channels replaced by levels of 0..255; the fourth byte is kept.
inline __m128i withChannels(__m128i words, int ri, int bi, __m128i r, __m128i g, __m128i b) {
    const auto place = [](__m128i v, int c) { return _mm_sll_epi32(v, _mm_cvtsi32_si128(8 * c)); };
    return _mm_or_si128(
        _mm_and_si128(words, _mm_set1_epi32(static_cast<int>(0xff000000u))),
        _mm_or_si128(place(r, ri), _mm_or_si128(_mm_slli_epi32(g, 8), place(b, bi))));
}

// Map values of four pixels as levels (x / 128 is exact as a product by 2^-7).
inline __m128 levelsOf(const int16_t* map) {
    const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(map));
    return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(m, m), 16)),
                      _mm_set1_ps(0.0078125f));
}

inline __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// trunc(clamp(v, lo, hi)) as floats (exact: every clamped value is an integer-valued float or
// truncates like the scalar conversion).
inline __m128 truncTo(__m128 v, __m128 lo, __m128 hi) {
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, lo), hi)));
}

// table[level] for four integer-valued levels of 0..255.
inline __m128 gather(const float* table, __m128 levels) {
    alignas(16) int32_t idx[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_cvttps_epi32(levels));
    return _mm_setr_ps(table[idx[0]], table[idx[1]], table[idx[2]], table[idx[3]]);
}

// The weight (1 - redShareWeight(s)) * h of biasPixel.
inline __m128 pullWeight(__m128 s, __m128 h) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 share = _mm_set1_ps(0.8f);
    const __m128 fall = _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(s, share), _mm_set1_ps(0.2f)));
    return _mm_mul_ps(_mm_sub_ps(one, select(_mm_cmplt_ps(s, share), one, fall)), h);
}

// Lanes whose red share red / largest is below 0.8 as a float quotient, which for levels of
// 0..255 is exactly 5 red < 4 largest (a largest of 0 counts as a share of 1).
inline __m128 lowRedShare(__m128 r, __m128 M) {
    return _mm_cmplt_ps(_mm_mul_ps(r, _mm_set1_ps(5.0f)), _mm_mul_ps(M, _mm_set1_ps(4.0f)));
}

}  // namespace

// What the vector bias rule reads per call: the curve A, and by the largest level N of the pulled
// pixel the gain d and offset o of biasPixel, each computed as the rule computes it.
struct BiasVectorTables {
    const float* A;
    alignas(16) float d[256];
    alignas(16) float o[256];
    float h;
    float fullShareWeight;  // pullWeight at a share of 1 (red largest, or black)

    BiasVectorTables(BIASCURVE curve, const float* a, const float* B)
        : A(a), h(blendWeight(curve)) {
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 full = _mm_set1_ps(255.0f);
        for (int i = 0; i < 256; i += 4) {
            const __m128 N = _mm_setr_ps(static_cast<float>(i), static_cast<float>(i + 1),
                                         static_cast<float>(i + 2), static_cast<float>(i + 3));
            const __m128 none = _mm_cmpeq_ps(N, _mm_setzero_ps());
            const __m128 T = _mm_loadu_ps(B + i);
            const __m128 n = _mm_div_ps(N, full);
            _mm_store_ps(d + i, select(none, one, _mm_div_ps(T, select(none, one, n))));
            _mm_store_ps(o + i, _mm_mul_ps(full, _mm_sub_ps(T, n)));
        }
        fullShareWeight = _mm_cvtss_f32(pullWeight(one, _mm_set1_ps(h)));
    }
};

namespace {

// The weight of lanes by their share: 0 below 0.8, the share-1 weight where the channel is the
// largest, else computed from the quotient.
inline __m128 shareWeight(__m128 c, __m128 largest, __m128 low, __m128 whole, __m128 fullWeight,
                          __m128 h) {
    const __m128 known = _mm_or_ps(low, whole);
    __m128 w = _mm_and_ps(whole, fullWeight);
    if (_mm_movemask_ps(known) != 15) {
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 none = _mm_cmpeq_ps(largest, _mm_setzero_ps());
        const __m128 s = select(none, one, _mm_div_ps(c, select(none, one, largest)));
        w = select(known, w, pullWeight(s, h));
    }
    return w;
}

// The rule of biasPixel on the four pixels of `words`, operation for operation in the same order
// and precision, so the result is identical (the curves are finite: see saneAmount). Lanes with a
// red share below 0.8 are not pulled and keep their largest level, and a share of 1 has a fixed
// weight, so those skip the quotients.
inline __m128i biasFour(__m128i words, int ri, int bi, const int16_t* map,
                        const BiasVectorTables& t) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128 r = channelOf(words, ri), g = channelOf(words, 1), b = channelOf(words, bi);
    const __m128 level = levelsOf(map);
    const __m128 M = _mm_max_ps(r, _mm_max_ps(g, b));
    const __m128 low = lowRedShare(r, M);
    if (_mm_movemask_ps(low) == 15) {
        // D = 0 keeps every channel, N = M, and J = 0 leaves (d c) as the blend; no pixel is
        // black (M > 5 r / 4 >= 0).
        const __m128 f = _mm_div_ps(level, M);
        const __m128 d = gather(t.d, M);
        auto out = [&](__m128 c) {
            return _mm_cvttps_epi32(
                _mm_min_ps(_mm_max_ps(_mm_mul_ps(f, _mm_mul_ps(d, c)), zero), full));
        };
        return withChannels(words, ri, bi, out(r), out(g), out(b));
    }
    const __m128 black = _mm_cmpeq_ps(M, zero);
    const __m128 f = select(black, one, _mm_div_ps(level, select(black, one, M)));
    const __m128 bound = _mm_set1_ps(16777216.0f);
    const __m128 negBound = _mm_sub_ps(zero, bound);
    const __m128 h = _mm_set1_ps(t.h);
    const __m128 fullWeight = _mm_set1_ps(t.fullShareWeight);
    const __m128 v = gather(t.A, M);
    const __m128 k = truncTo(_mm_mul_ps(_mm_sub_ps(one, v), M), negBound, bound);
    // Pulled channels: integer sums, kept to 8 bits (exact in single precision).
    auto pulled = [&](__m128 c) {
        return _mm_min_ps(
            _mm_max_ps(_mm_add_ps(truncTo(_mm_mul_ps(v, c), negBound, bound), k), zero), full);
    };
    const __m128 D = shareWeight(r, M, low, _mm_cmpeq_ps(r, M), fullWeight, h);
    const __m128 keep = _mm_sub_ps(one, D);
    auto blended = [&](__m128 c) {
        return truncTo(_mm_add_ps(_mm_mul_ps(D, pulled(c)), _mm_mul_ps(keep, c)), zero, full);
    };
    const __m128 rp = blended(r), gp = blended(g), bp = blended(b);
    const __m128 N = _mm_max_ps(rp, _mm_max_ps(gp, bp));
    const __m128 d = gather(t.d, N);
    const __m128 o = gather(t.o, N);
    const __m128 J = shareWeight(rp, N, lowRedShare(rp, N), _mm_cmpeq_ps(rp, N), fullWeight, h);
    const __m128 rest = _mm_sub_ps(one, J);
    auto out = [&](__m128 c) {
        const __m128 u =
            _mm_add_ps(_mm_mul_ps(_mm_add_ps(o, c), J), _mm_mul_ps(_mm_mul_ps(d, c), rest));
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(f, u), zero), full));
    };
    return withChannels(words, ri, bi, out(rp), out(gp), out(bp));
}

// The rule of rescalePixel8 on four pixels; every operation is the same IEEE single-precision
// step, so the result is identical.
inline __m128i rescaleFour(__m128i words, int ri, int bi, const int16_t* map) {
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 r = channelOf(words, ri), g = channelOf(words, 1), b = channelOf(words, bi);
    const __m128 m = levelsOf(map);
    const __m128 M = _mm_max_ps(r, _mm_max_ps(g, b));
    // The rule's factor, 0 unless m > 0 and M != 0: a black pixel stays 0 with any finite factor
    // (M is a whole number, so max(M, 1) is its divisor), and max(q, 0) is 0 for m <= 0.
    const __m128 factor = _mm_max_ps(_mm_div_ps(m, _mm_max_ps(M, one)), zero);
    auto level = [&](__m128 c) {
        return _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(c, factor), k255));
    };
    return withChannels(words, ri, bi, level(r), level(g), level(b));
}

// Runs four(words, map) on the 16 pixels from column x0 of an interleaved row.
template <typename Step, typename Four>
inline void sixteenWords(uint8_t* row, const int16_t* mapRow, int32_t x0, Step step, Four four) {
    uint8_t* p = row + static_cast<ptrdiff_t>(x0) * step;
    PixelWords16 px = loadPixelWords16(p, step);
    for (int k = 0; k < 4; ++k) px.w[k] = four(px.w[k], mapRow + x0 + 4 * k);
    storePixelWords16(p, step, px);
}

}  // namespace
#else
struct BiasVectorTables {
    const float* A;
    const float* B;
    BiasVectorTables(BIASCURVE, const float* a, const float* b) : A(a), B(b) {}
};
#endif

namespace {

void biasSixteen(uint8_t* row, const int16_t* mapRow, int32_t x0, int32_t bytesPerPixel,
                 bool reversed, BIASCURVE curve, const BiasVectorTables& t) {
#if defined(__SSE2__)
    (void)curve;
    const int ri = reversed ? 2 : 0;
    const int bi = reversed ? 0 : 2;
    withPixelStep(bytesPerPixel, [&](auto step) {
        sixteenWords(row, mapRow, x0, step,
                     [&](__m128i w, const int16_t* m) { return biasFour(w, ri, bi, m, t); });
    });
#else
    const float h = blendWeight(curve);
    withPixelStep(bytesPerPixel, [&](auto step) {
        sixteenPixels(row, mapRow, x0, step, reversed,
                      [&](uint8_t& r, uint8_t& g, uint8_t& b, int32_t m) {
                          biasPixel8(r, g, b, m, t.A, t.B, h);
                      });
    });
#endif
}

}  // namespace

void Bias8S_BIAS_notNONE_one_vec(uint8_t* row, const int16_t* mapRow, int32_t x0,
                                 int32_t bytesPerPixel, bool reversed, BIASCURVE curve,
                                 const float* A, const float* B) {
    biasSixteen(row, mapRow, x0, bytesPerPixel, reversed, curve, BiasVectorTables(curve, A, B));
}

void Bias8S_BIAS_NONE_one_vec(uint8_t* row, const int16_t* mapRow, int32_t x0,
                              int32_t bytesPerPixel, bool reversed) {
#if defined(__SSE2__)
    const int ri = reversed ? 2 : 0;
    const int bi = reversed ? 0 : 2;
    withPixelStep(bytesPerPixel, [&](auto step) {
        sixteenWords(row, mapRow, x0, step,
                     [&](__m128i w, const int16_t* m) { return rescaleFour(w, ri, bi, m); });
    });
#else
    withPixelStep(bytesPerPixel, [&](auto step) {
        sixteenPixels(
            row, mapRow, x0, step, reversed,
            [](uint8_t& r, uint8_t& g, uint8_t& b, int32_t m) { rescalePixel8(r, g, b, m); });
    });
#endif
}

struct BiasRule8::State {
    Allocator buffers;
    BIASCURVE curve;
    float h;
    float* A = nullptr;
    float* B = nullptr;
    BiasVectorTables* tables = nullptr;
    ~State() { delete tables; }
};

BiasRule8::BiasRule8(BIASCURVE curve, float x) {
    if (!isBiasCurve(curve)) return;
    auto* s = new (std::nothrow) State;
    if (!s) return;
    s->curve = curve;
    s->h = blendWeight(curve);
    if (!buildCurves(s->buffers, curve, saneAmount(x), &s->A, &s->B)) {
        delete s;
        return;
    }
    // Ease B toward the identity; the top entry keeps its value.
    float* B = s->B;
    for (int i = 0; i < 255; ++i) {
        const float w = i <= 199 ? static_cast<float>(i) / 200.0f : 199.0f / 200.0f;
        B[i] = B[i] + w * (static_cast<float>(i) / 255.0f - B[i]);
    }
    s->tables = new (std::nothrow) BiasVectorTables(curve, s->A, B);
    if (!s->tables) {
        delete s;
        return;
    }
    state_ = s;
}

BiasRule8::~BiasRule8() {
    delete state_;
}

void BiasRule8::apply(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* map,
                      int32_t width, int32_t height, int32_t mapPitch, int32_t bytesPerPixel,
                      int32_t stride) const {
    if (!state_) return;
    const State& s = *state_;
    forEachPixel(
        MappedPixels<uint8_t, int16_t>{red, green, blue, map, width, height, mapPitch,
                                       bytesPerPixel, stride},
        [&](uint8_t& r, uint8_t& g, uint8_t& b, int32_t m) {
            biasPixel8(r, g, b, m, s.A, s.B, s.h);
        },
        [&](uint8_t* row, const int16_t* mapRow, int32_t x0, bool reversed) {
            biasSixteen(row, mapRow, x0, bytesPerPixel, reversed, s.curve, *s.tables);
        });
}

int32_t Bias8S(uint8_t* red, uint8_t* green, uint8_t* blue, void* map, int32_t width,
               int32_t height, int32_t mapPitch, int32_t bytesPerPixel, int32_t stride,
               BIASCURVE curve, float x) {
    if (!isBiasCurve(curve)) return 1;
    const BiasRule8 rule(curve, x);
    if (!rule.ready()) return 0;
    rule.apply(red, green, blue, static_cast<const int16_t*>(map), width, height, mapPitch,
               bytesPerPixel, stride);
    return 1;
}

void RescaleToMap8(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* map, int32_t width,
                   int32_t height, int32_t mapPitch, int32_t bytesPerPixel, int32_t stride) {
    forEachPixel(
        MappedPixels<uint8_t, int16_t>{red, green, blue, map, width, height, mapPitch,
                                       bytesPerPixel, stride},
        [](uint8_t& r, uint8_t& g, uint8_t& b, int32_t m) { rescalePixel8(r, g, b, m); },
        [&](uint8_t* row, const int16_t* mapRow, int32_t x0, bool reversed) {
            Bias8S_BIAS_NONE_one_vec(row, mapRow, x0, bytesPerPixel, reversed);
        });
}

int32_t Bias16S(uint16_t* red, uint16_t* green, uint16_t* blue, const float* map, int32_t width,
                int32_t height, int32_t bytesPerPixel, int32_t stride, BIASCURVE curve, float x) {
    if (!isBiasCurve(curve)) return 1;
    Allocator buffers;
    float* A = nullptr;
    float* B = nullptr;
    if (!buildCurves(buffers, curve, saneAmount(x), &A, &B)) return 0;
    const float h = blendWeight(curve);
    forEachPixel(
        MappedPixels<uint16_t, float>{red, green, blue, map, width, height, width, bytesPerPixel,
                                      stride},
        [&](uint16_t& r, uint16_t& g, uint16_t& b, float m) { biasPixel16(r, g, b, m, A, B, h); });
    return 1;
}

void RescaleToMap16(uint16_t* red, uint16_t* green, uint16_t* blue, const float* map, int32_t width,
                    int32_t height, int32_t bytesPerPixel, int32_t stride) {
    const auto pixel = [](uint16_t& r, uint16_t& g, uint16_t& b, float m) {
        const int32_t M = std::max(r, std::max(g, b));
        const float factor = (M == 0 || m == 0.0f) ? 0.0f : m / static_cast<float>(M);
        r = static_cast<uint16_t>(truncClamp(r * factor, 0, 65280, 0));
        g = static_cast<uint16_t>(truncClamp(g * factor, 0, 65280, 0));
        b = static_cast<uint16_t>(truncClamp(b * factor, 0, 65280, 0));
    };
#if defined(__SSE2__)
    // Four pixels at a time with the same single-precision steps. The map holds finite levels, so
    // max(m / max(M, 1), 0) is the pixel's factor: a black pixel stays 0 with any finite factor
    // (M is a whole number), and m <= 0 gives 0; the products are then at least 0.
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 top = _mm_set1_ps(65280.0f);
    withPixelStep(bytesPerPixel, [&](auto step) {
        for (int32_t y = 0; y < height; ++y) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(y) * stride;
            const float* mapRow = map + static_cast<ptrdiff_t>(y) * width;
            int32_t x = 0;
            for (; width - x >= 4; x += 4) {
                alignas(16) int32_t v[3][4];
                uint16_t* planes[3] = {red, green, blue};
                for (int k = 0; k < 4; ++k) {
                    const ptrdiff_t o = row + static_cast<ptrdiff_t>(x + k) * step;
                    for (int c = 0; c < 3; ++c) v[c][k] = planes[c][o];
                }
                __m128 level[3];
                for (int c = 0; c < 3; ++c)
                    level[c] = _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<__m128i*>(v[c])));
                const __m128 M = _mm_max_ps(level[0], _mm_max_ps(level[1], level[2]));
                const __m128 factor =
                    _mm_max_ps(_mm_div_ps(_mm_loadu_ps(mapRow + x), _mm_max_ps(M, one)), zero);
                for (int c = 0; c < 3; ++c)
                    _mm_store_si128(
                        reinterpret_cast<__m128i*>(v[c]),
                        _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(level[c], factor), top)));
                for (int k = 0; k < 4; ++k) {
                    const ptrdiff_t o = row + static_cast<ptrdiff_t>(x + k) * step;
                    for (int c = 0; c < 3; ++c) planes[c][o] = static_cast<uint16_t>(v[c][k]);
                }
            }
            for (; x < width; ++x) {
                const ptrdiff_t o = row + static_cast<ptrdiff_t>(x) * step;
                pixel(red[o], green[o], blue[o], mapRow[x]);
            }
        }
    });
#else
    forEachPixel(MappedPixels<uint16_t, float>{red, green, blue, map, width, height, width,
                                               bytesPerPixel, stride},
                 pixel);
#endif
}

int32_t s_make_strn_wght_1a(int32_t first, int32_t end, float* weights, int32_t count) {
    const float span = static_cast<float>(end - first + 1);
    for (int32_t i = 0; i < count; ++i) {
        if (i < first) {
            weights[i] = 0.0f;
        } else if (i <= end) {
            const float c = std::cos(static_cast<float>(end - i) * kHalfPi / span);
            weights[i] = c * c;
        } else {
            weights[i] = 1.0f;
        }
    }
    return end + 1;
}

void s_make_gbra_wght_1a(float ignored, float* weights) {
    (void)ignored;
    for (int i = 0; i < 100; ++i) {
        const float c = std::cos(static_cast<float>(i) * kHalfPi / 100.0f);
        weights[i] = c * c;
    }
    weights[100] = 1.9106855e-15f;
}

void s_make_grra_wght_1a(float a, float b, float c, float* weights) {
    // Percent positions; out-of-range or NaN amounts are kept to 0..100.
    const int32_t p = truncClamp(100.0f * a, 0, 100, 0);
    const int32_t q = std::max(p, truncClamp(100.0f * b, 0, 100, 0));
    const int32_t t = std::max(q, truncClamp(100.0f * c, 0, 100, 0));
    for (int32_t i = 0; i <= 100; ++i) {
        float w = 1.0f;
        if (i >= p && i <= q) {
            // A zero-length ramp is the single point q, where the weight is 0.
            float cs = 1.0f;
            if (q > p)
                cs = std::cos(static_cast<float>(i - q) * kHalfPi / static_cast<float>(q - p));
            w = 1.0f - cs * cs;
        } else if (i > q && i <= t) {
            const float cs =
                std::cos(static_cast<float>(i - q) * kHalfPi / static_cast<float>(t - q));
            w = 1.0f - cs * cs;
        }
        weights[i] = w;
    }
}
