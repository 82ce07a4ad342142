// Automatic exposure strength and exposure bias.
#include "auto_strength.h"

#include <cmath>

namespace {

int32_t clampIndex(int32_t v, int32_t last) {
    return v < 0 ? 0 : (v > last ? last : v);
}

}  // namespace

int32_t getAutoStrength(const LMIMAGEPARAM* record, int32_t useFaces, int32_t aggressiveness,
                        int32_t tintOn, int32_t tintMode, float tintScale, int32_t maximum,
                        int32_t minimum) {
    if (!record) return -1;
    const int32_t row = clampIndex(aggressiveness, 2);
    const int32_t mode = clampIndex(tintMode, LMV_TINT_METHODS - 1);
    int32_t s;
    if (useFaces && record->faceCount > 0) {
        // The face table is read at entry tintMode itself, whatever tintOn says.
        s = record->faceStrength[row][mode];
    } else {
        const int32_t base = record->autoStrength[row][0];
        const int32_t other = tintOn ? record->autoStrength[row][mode + 1] : base;
        const float v = static_cast<float>(other - base) * tintScale + static_cast<float>(base);
        // A scale that is not a number, or one that leaves the int range, falls back to the
        // nearest end instead of an undefined conversion.
        if (std::isnan(v))
            s = base;
        else if (v >= 2147483520.0f)
            s = INT32_MAX;
        else if (v <= -2147483520.0f)
            s = INT32_MIN;
        else
            s = static_cast<int32_t>(v);
    }
    if (s > maximum) return maximum;
    return s > minimum ? s : minimum;
}

int32_t getAutoBias(const LMIMAGEPARAM* record, int32_t useFaces, int32_t aggressiveness,
                    int32_t tintOn, int32_t tintMode, float tintScale, int32_t maximum,
                    BIASCURVE* curve, float* bias, int32_t minimum) {
    const int32_t s = getAutoStrength(record, useFaces, aggressiveness, tintOn, tintMode, tintScale,
                                      maximum, minimum);
    if (!curve || !bias) return s;
    if (record && s >= 61 && record->faceHistogramWeight > 0.0f &&
        record->faceHistogramClass == 1) {
        float h = static_cast<float>(s) / 20.0f - 3.0f;
        h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
        *curve = BIAS_BRIGHTER_PREFERENCE;
        *bias = h * *bias;
    } else {
        *curve = BIAS_NONE;
        *bias = 0.0f;
    }
    return s;
}
