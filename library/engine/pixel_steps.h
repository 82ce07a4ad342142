// Loops over interleaved pixels with their step known at compile time.
#ifndef LMV_ENGINE_PIXEL_STEPS_H
#define LMV_ENGINE_PIXEL_STEPS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Calls f(step) with the step as a compile-time constant for planar rows and the interleaved
// 3- and 4-sample pixels, so the loop inside addresses with fixed offsets; any other step is
// passed as it is.
template <typename F>
inline void withPixelStep(std::ptrdiff_t step, F&& f) {
    switch (step) {
        case 1:
            f(std::integral_constant<std::ptrdiff_t, 1>());
            break;
        case 3:
            f(std::integral_constant<std::ptrdiff_t, 3>());
            break;
        case 4:
            f(std::integral_constant<std::ptrdiff_t, 4>());
            break;
        default:
            f(step);
    }
}

#if defined(__SSE2__)
// 16 interleaved 8-bit pixels of 3 or 4 bytes as four vectors of one pixel per 32-bit lane, the
// pixel's first byte lowest. A 3-byte pixel's fourth byte is undefined on load and dropped on
// store; a 4-byte pixel's is whatever the lane holds.
struct PixelWords16 {
    __m128i w[4];
};

template <typename Step>
inline PixelWords16 loadPixelWords16(const std::uint8_t* p, Step step) {
    PixelWords16 s;
    const auto* v = reinterpret_cast<const __m128i*>(p);
    if (step == 4) {
        for (int k = 0; k < 4; ++k) s.w[k] = _mm_loadu_si128(v + k);
        return s;
    }
    const __m128i a0 = _mm_loadu_si128(v), a1 = _mm_loadu_si128(v + 1), a2 = _mm_loadu_si128(v + 2);
    // The 12 bytes of each group of four pixels at the bottom of a vector.
    const __m128i g[4] = {a0, _mm_or_si128(_mm_srli_si128(a0, 12), _mm_slli_si128(a1, 4)),
                          _mm_or_si128(_mm_srli_si128(a1, 8), _mm_slli_si128(a2, 8)),
                          _mm_srli_si128(a2, 4)};
    for (int k = 0; k < 4; ++k) {
        const __m128i lo = _mm_unpacklo_epi32(g[k], _mm_srli_si128(g[k], 3));
        const __m128i hi = _mm_unpacklo_epi32(_mm_srli_si128(g[k], 6), _mm_srli_si128(g[k], 9));
        s.w[k] = _mm_unpacklo_epi64(lo, hi);
    }
    return s;
}

template <typename Step>
inline void storePixelWords16(std::uint8_t* p, Step step, const PixelWords16& s) {
    auto* v = reinterpret_cast<__m128i*>(p);
    if (step == 4) {
        for (int k = 0; k < 4; ++k) _mm_storeu_si128(v + k, s.w[k]);
        return;
    }
    // Two pixels of 3 bytes in each 64-bit half, then the four as the vector's low 12 bytes.
    const __m128i first = _mm_set1_epi64x(0xffffff);
    const __m128i second = _mm_set1_epi64x(0xffffff000000ll);
    __m128i g[4];
    for (int k = 0; k < 4; ++k) {
        const __m128i pairs = _mm_or_si128(_mm_and_si128(s.w[k], first),
                                           _mm_and_si128(_mm_srli_epi64(s.w[k], 8), second));
        g[k] = _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
    }
    _mm_storeu_si128(v, _mm_or_si128(g[0], _mm_slli_si128(g[1], 12)));
    _mm_storeu_si128(v + 1, _mm_or_si128(_mm_srli_si128(g[1], 4), _mm_slli_si128(g[2], 8)));
    _mm_storeu_si128(v + 2, _mm_or_si128(_mm_srli_si128(g[2], 8), _mm_slli_si128(g[3], 4)));
}
#endif

// The largest of the three 8-bit levels of each pixel of a row, x 128, into the map row.
template <typename Step>
inline void pixelMaxima(const std::uint8_t* red, const std::uint8_t* green,
                        const std::uint8_t* blue, Step step, std::int32_t columns,
                        std::int16_t* map) {
    std::int32_t x = 0;
#if defined(__SSE2__)
    const std::uint8_t* base = green == red + 1 && blue == red + 2    ? red
                               : green == blue + 1 && red == blue + 2 ? blue
                                                                      : nullptr;
    if (base && (step == 3 || step == 4)) {
        // Bytes 0..2 of each pixel word, the largest in byte 0.
        const __m128i low = _mm_set1_epi32(0xff);
        for (; columns - x >= 16; x += 16) {
            const PixelWords16 px = loadPixelWords16(base + x * step, step);
            __m128i m[4];
            for (int k = 0; k < 4; ++k) {
                const __m128i w = px.w[k];
                const __m128i top =
                    _mm_max_epu8(_mm_max_epu8(w, _mm_srli_epi32(w, 8)), _mm_srli_epi32(w, 16));
                m[k] = _mm_slli_epi32(_mm_and_si128(top, low), 7);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(map + x), _mm_packs_epi32(m[0], m[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(map + x + 8), _mm_packs_epi32(m[2], m[3]));
        }
    }
#endif
    for (; x < columns; ++x) {
        const std::ptrdiff_t d = x * step;
        map[x] = static_cast<std::int16_t>(std::max(red[d], std::max(green[d], blue[d])) << 7);
    }
}

#endif
