// Loops over interleaved pixels with their step known at compile time.
#ifndef LMV_ENGINE_PIXEL_STEPS_H
#define LMV_ENGINE_PIXEL_STEPS_H

#include <cstddef>
#include <type_traits>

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

#endif
