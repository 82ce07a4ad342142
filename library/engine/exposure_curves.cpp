#include "exposure_curves.h"

#include <algorithm>
#include <cmath>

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

// Runs `rule` over every 8-bit pixel, 16 at a time on interleaved rows while more than 16
// remain, then pixel by pixel.
template <typename Rule, typename Vec>
void forEachPixel8(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* map, int32_t width,
                   int32_t height, int32_t mapPitch, int32_t bytesPerPixel, int32_t stride,
                   Rule rule, Vec vec) {
    uint8_t* base = nullptr;
    bool reversed = false;
    const bool interleaved = interleavedBase(red, green, blue, bytesPerPixel, &base, &reversed);
    for (int32_t y = 0; y < height; ++y) {
        const ptrdiff_t rowOffset = static_cast<ptrdiff_t>(y) * stride;
        const int16_t* mapRow = map + static_cast<ptrdiff_t>(y) * mapPitch;
        int32_t x = 0;
        if (interleaved)
            for (; width - x > 16; x += 16) vec(base + rowOffset, mapRow, x, reversed);
        for (; x < width; ++x) {
            const ptrdiff_t o = rowOffset + static_cast<ptrdiff_t>(x) * bytesPerPixel;
            rule(red[o], green[o], blue[o], mapRow[x]);
        }
    }
}

// Runs `rule` over every 16-bit pixel with its float map value (tile width per map row).
template <typename Rule>
void forEachPixel16(uint16_t* red, uint16_t* green, uint16_t* blue, const float* map, int32_t width,
                    int32_t height, int32_t bytesPerPixel, int32_t stride, Rule rule) {
    for (int32_t y = 0; y < height; ++y) {
        const float* mapRow = map + static_cast<ptrdiff_t>(y) * width;
        for (int32_t c = 0; c < width; ++c) {
            const ptrdiff_t o =
                static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(c) * bytesPerPixel;
            rule(red[o], green[o], blue[o], mapRow[c]);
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
// Four interleaved 8-bit pixels from pixel i of a 16-pixel block as float lanes, with their map
// values divided by 128 (exact: a power of two). `words` holds 4-byte pixels as read.
struct FourPixels {
    __m128 r, g, b, level;
    __m128i words;
};

inline FourPixels loadFour(const uint8_t* p, int i, int32_t bytesPerPixel, int ri, int bi,
                           const int16_t* map) {
    FourPixels f;
    const __m128i levels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(map + i));
    f.level = _mm_div_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(levels, levels), 16)),
                         _mm_set1_ps(128.0f));
    if (bytesPerPixel == 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4));
        const __m128i byte = _mm_set1_epi32(0xff);
        const auto channel = [&](int c) {
            return _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(w, _mm_cvtsi32_si128(8 * c)), byte));
        };
        f.words = w;
        f.r = channel(ri);
        f.g = channel(1);
        f.b = channel(bi);
        return f;
    }
    auto lane = [&](int k, int c) { return static_cast<int>(p[(i + k) * bytesPerPixel + c]); };
    f.words = _mm_setzero_si128();
    f.r = _mm_cvtepi32_ps(_mm_setr_epi32(lane(0, ri), lane(1, ri), lane(2, ri), lane(3, ri)));
    f.g = _mm_cvtepi32_ps(_mm_setr_epi32(lane(0, 1), lane(1, 1), lane(2, 1), lane(3, 1)));
    f.b = _mm_cvtepi32_ps(_mm_setr_epi32(lane(0, bi), lane(1, bi), lane(2, bi), lane(3, bi)));
    return f;
}

// Stores three lanes of levels back into the four pixels read as `in`; a 4-byte pixel's fourth
// byte is written back as it was read.
inline void storeFour(uint8_t* p, int i, int32_t bytesPerPixel, int ri, int bi,
                      const FourPixels& in, __m128i r, __m128i g, __m128i b) {
    if (bytesPerPixel == 4) {
        const __m128i byte = _mm_set1_epi32(0xff);
        const auto place = [&](__m128i v, int c) {
            return _mm_sll_epi32(_mm_and_si128(v, byte), _mm_cvtsi32_si128(8 * c));
        };
        const __m128i w =
            _mm_or_si128(_mm_and_si128(in.words, _mm_set1_epi32(static_cast<int>(0xff000000u))),
                         _mm_or_si128(place(r, ri), _mm_or_si128(place(g, 1), place(b, bi))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i * 4), w);
        return;
    }
    alignas(16) int32_t out[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out[0]), r);
    _mm_store_si128(reinterpret_cast<__m128i*>(out[1]), g);
    _mm_store_si128(reinterpret_cast<__m128i*>(out[2]), b);
    for (int k = 0; k < 4; ++k) {
        p[(i + k) * bytesPerPixel + ri] = static_cast<uint8_t>(out[0][k]);
        p[(i + k) * bytesPerPixel + 1] = static_cast<uint8_t>(out[1][k]);
        p[(i + k) * bytesPerPixel + bi] = static_cast<uint8_t>(out[2][k]);
    }
}
#endif

namespace {

// The rule of Bias8S on 16 pixels with the pixel step given as a type (see withPixelStep).
template <typename Step>
void biasSixteen(uint8_t* row, const int16_t* mapRow, int32_t x0, Step bytesPerPixel, bool reversed,
                 BIASCURVE curve, const float* A, const float* B) {
    const float h = blendWeight(curve);
#if defined(__SSE2__)
    // The rule of biasPixel four pixels per vector, operation for operation in the same order
    // and precision, so the result is identical (the curves are finite: see saneAmount).
    uint8_t* p = row + static_cast<ptrdiff_t>(x0) * bytesPerPixel;
    const int ri = reversed ? 2 : 0;
    const int bi = reversed ? 0 : 2;
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128 bound = _mm_set1_ps(16777216.0f);
    const __m128 share = _mm_set1_ps(0.8f);
    const __m128 shareSpan = _mm_set1_ps(0.2f);
    const __m128 weight = _mm_set1_ps(h);
    // trunc(clamp(v, lo, hi)) as floats (exact: every clamped value is an integer-valued float
    // or truncates like the scalar conversion).
    auto truncTo = [](__m128 v, __m128 lo, __m128 hi) {
        return _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, lo), hi)));
    };
    auto select = [](__m128 mask, __m128 a, __m128 b) {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    };
    auto redWeight = [&](__m128 s) {
        const __m128 fall = _mm_sub_ps(one, _mm_div_ps(_mm_sub_ps(s, share), shareSpan));
        return select(_mm_cmplt_ps(s, share), one, fall);
    };
    auto gather = [](const float* table, __m128 levels) {
        alignas(16) int32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_cvttps_epi32(levels));
        return _mm_setr_ps(table[idx[0]], table[idx[1]], table[idx[2]], table[idx[3]]);
    };
    const __m128 negBound = _mm_sub_ps(zero, bound);
    for (int i = 0; i < 16; i += 4) {
        const FourPixels px = loadFour(p, i, bytesPerPixel, ri, bi, mapRow + x0);
        const __m128 r = px.r, g = px.g, b = px.b, level = px.level;
        const __m128 M = _mm_max_ps(r, _mm_max_ps(g, b));
        const __m128 black = _mm_cmpeq_ps(M, zero);
        const __m128 safeM = select(black, one, M);
        const __m128 f = select(black, one, _mm_div_ps(level, safeM));
        const __m128 v = gather(A, M);
        const __m128 k = truncTo(_mm_mul_ps(_mm_sub_ps(one, v), M), negBound, bound);
        // Pulled channels: integer sums, kept to 8 bits (exact in single precision).
        auto pulled = [&](__m128 c) {
            return _mm_min_ps(
                _mm_max_ps(_mm_add_ps(truncTo(_mm_mul_ps(v, c), negBound, bound), k), zero), full);
        };
        const __m128 r1 = pulled(r), g1 = pulled(g), b1 = pulled(b);
        const __m128 s = select(black, one, _mm_div_ps(r, safeM));
        const __m128 D = _mm_mul_ps(_mm_sub_ps(one, redWeight(s)), weight);
        const __m128 keep = _mm_sub_ps(one, D);
        const __m128 rp = truncTo(_mm_add_ps(_mm_mul_ps(D, r1), _mm_mul_ps(keep, r)), zero, full);
        const __m128 gp = truncTo(_mm_add_ps(_mm_mul_ps(D, g1), _mm_mul_ps(keep, g)), zero, full);
        const __m128 bp = truncTo(_mm_add_ps(_mm_mul_ps(D, b1), _mm_mul_ps(keep, b)), zero, full);
        const __m128 N = _mm_max_ps(rp, _mm_max_ps(gp, bp));
        const __m128 none = _mm_cmpeq_ps(N, zero);
        const __m128 T = gather(B, N);
        const __m128 n = _mm_div_ps(N, full);
        const __m128 d = select(none, one, _mm_div_ps(T, select(none, one, n)));
        const __m128 o = _mm_mul_ps(full, _mm_sub_ps(T, n));
        const __m128 sp = select(none, one, _mm_div_ps(rp, select(none, one, N)));
        const __m128 J = _mm_mul_ps(_mm_sub_ps(one, redWeight(sp)), weight);
        const __m128 rest = _mm_sub_ps(one, J);
        auto out = [&](__m128 c) {
            const __m128 t =
                _mm_add_ps(_mm_mul_ps(_mm_add_ps(o, c), J), _mm_mul_ps(_mm_mul_ps(d, c), rest));
            return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(f, t), zero), full));
        };
        storeFour(p, i, bytesPerPixel, ri, bi, px, out(rp), out(gp), out(bp));
    }
#else
    sixteenPixels(
        row, mapRow, x0, bytesPerPixel, reversed,
        [&](uint8_t& r, uint8_t& g, uint8_t& b, int32_t m) { biasPixel8(r, g, b, m, A, B, h); });
#endif
}

// Plain rescaling of 16 pixels with the pixel step given as a type.
template <typename Step>
void rescaleSixteen(uint8_t* row, const int16_t* mapRow, int32_t x0, Step bytesPerPixel,
                    bool reversed) {
#if defined(__SSE2__)
    // The rule of rescalePixel8 four pixels per vector; every operation is the same IEEE
    // single-precision step, so the result is identical.
    uint8_t* p = row + static_cast<ptrdiff_t>(x0) * bytesPerPixel;
    const int ri = reversed ? 2 : 0;
    const int bi = reversed ? 0 : 2;
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    for (int i = 0; i < 16; i += 4) {
        const FourPixels px = loadFour(p, i, bytesPerPixel, ri, bi, mapRow + x0);
        const __m128 r = px.r, g = px.g, b = px.b, m = px.level;
        const __m128 M = _mm_max_ps(r, _mm_max_ps(g, b));
        const __m128 black = _mm_cmpeq_ps(M, zero);
        const __m128 denominator = _mm_or_ps(_mm_and_ps(black, one), _mm_andnot_ps(black, M));
        const __m128 use = _mm_andnot_ps(black, _mm_cmpgt_ps(m, zero));
        const __m128 factor = _mm_and_ps(use, _mm_div_ps(m, denominator));
        auto level = [&](__m128 c) {
            return _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(c, factor), k255));
        };
        storeFour(p, i, bytesPerPixel, ri, bi, px, level(r), level(g), level(b));
    }
#else
    sixteenPixels(row, mapRow, x0, bytesPerPixel, reversed,
                  [](uint8_t& r, uint8_t& g, uint8_t& b, int32_t m) { rescalePixel8(r, g, b, m); });
#endif
}

}  // namespace

void Bias8S_BIAS_notNONE_one_vec(uint8_t* row, const int16_t* mapRow, int32_t x0,
                                 int32_t bytesPerPixel, bool reversed, BIASCURVE curve,
                                 const float* A, const float* B) {
    withPixelStep(bytesPerPixel,
                  [&](auto step) { biasSixteen(row, mapRow, x0, step, reversed, curve, A, B); });
}

void Bias8S_BIAS_NONE_one_vec(uint8_t* row, const int16_t* mapRow, int32_t x0,
                              int32_t bytesPerPixel, bool reversed) {
    withPixelStep(bytesPerPixel,
                  [&](auto step) { rescaleSixteen(row, mapRow, x0, step, reversed); });
}

int32_t Bias8S(uint8_t* red, uint8_t* green, uint8_t* blue, void* map, int32_t width,
               int32_t height, int32_t mapPitch, int32_t bytesPerPixel, int32_t stride,
               BIASCURVE curve, float x) {
    if (!isBiasCurve(curve)) return 1;
    Allocator buffers;
    float* A = nullptr;
    float* B = nullptr;
    if (!buildCurves(buffers, curve, saneAmount(x), &A, &B)) return 0;
    // Ease B toward the identity; the top entry keeps its value.
    for (int i = 0; i < 255; ++i) {
        const float w = i <= 199 ? static_cast<float>(i) / 200.0f : 199.0f / 200.0f;
        B[i] = B[i] + w * (static_cast<float>(i) / 255.0f - B[i]);
    }
    const float h = blendWeight(curve);
    forEachPixel8(
        red, green, blue, static_cast<const int16_t*>(map), width, height, mapPitch, bytesPerPixel,
        stride,
        [&](uint8_t& r, uint8_t& g, uint8_t& b, int32_t m) { biasPixel8(r, g, b, m, A, B, h); },
        [&](uint8_t* row, const int16_t* mapRow, int32_t x0, bool reversed) {
            Bias8S_BIAS_notNONE_one_vec(row, mapRow, x0, bytesPerPixel, reversed, curve, A, B);
        });
    return 1;
}

void RescaleToMap8(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* map, int32_t width,
                   int32_t height, int32_t mapPitch, int32_t bytesPerPixel, int32_t stride) {
    forEachPixel8(
        red, green, blue, map, width, height, mapPitch, bytesPerPixel, stride,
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
    forEachPixel16(
        red, green, blue, map, width, height, bytesPerPixel, stride,
        [&](uint16_t& r, uint16_t& g, uint16_t& b, float m) { biasPixel16(r, g, b, m, A, B, h); });
    return 1;
}

void RescaleToMap16(uint16_t* red, uint16_t* green, uint16_t* blue, const float* map, int32_t width,
                    int32_t height, int32_t bytesPerPixel, int32_t stride) {
    forEachPixel16(red, green, blue, map, width, height, bytesPerPixel, stride,
                   [](uint16_t& r, uint16_t& g, uint16_t& b, float m) {
                       const int32_t M = std::max(r, std::max(g, b));
                       const float factor =
                           (M == 0 || m == 0.0f) ? 0.0f : m / static_cast<float>(M);
                       r = static_cast<uint16_t>(truncClamp(r * factor, 0, 65280, 0));
                       g = static_cast<uint16_t>(truncClamp(g * factor, 0, 65280, 0));
                       b = static_cast<uint16_t>(truncClamp(b * factor, 0, 65280, 0));
                   });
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
