// Guarded float-to-integer conversions: NaN and out-of-range values never reach a cast.
#ifndef LMV_ENGINE_NUMERIC_H
#define LMV_ENGINE_NUMERIC_H

#include <stdint.h>

// Truncates toward zero and clamps to [lo, hi]; NaN gives `nanValue`.
inline int32_t truncClamp(double v, int32_t lo, int32_t hi, int32_t nanValue) {
    if (!(v == v)) return nanValue;
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int32_t>(v);
}

inline int32_t truncClamp(float v, int32_t lo, int32_t hi, int32_t nanValue) {
    return truncClamp(static_cast<double>(v), lo, hi, nanValue);
}

// Truncates toward zero into the whole 32-bit range; NaN gives 0.
inline int32_t truncInt(double v) {
    return truncClamp(v, INT32_MIN, INT32_MAX, 0);
}
inline int32_t truncInt(float v) {
    return truncClamp(static_cast<double>(v), INT32_MIN, INT32_MAX, 0);
}

inline int32_t clampInt(int64_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : static_cast<int32_t>(v));
}

#endif
