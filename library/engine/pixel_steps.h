// Loops over interleaved pixels with their step known at compile time.
#ifndef LMV_ENGINE_PIXEL_STEPS_H
#define LMV_ENGINE_PIXEL_STEPS_H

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
    const __m128i a0 = _mm_loadu_si128(v), a1 = _mm_loadu_si128(v + 1),
                  a2 = _mm_loadu_si128(v + 2);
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

#endif
