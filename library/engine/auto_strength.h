// Automatic exposure strength and exposure bias, chosen from the strength tables of the
// image-parameter record.
#ifndef LMV_ENGINE_AUTO_STRENGTH_H
#define LMV_ENGINE_AUTO_STRENGTH_H

#include "correction_settings.h"
#include "imageparam.h"

extern "C" {
// Strength in percent, limited to minimum..maximum (a value above maximum gives maximum even
// when minimum exceeds it). Out-of-range aggressiveness and tint modes are taken as the
// nearest valid one; -1 for a null record.
LMV_EXPORT int32_t getAutoStrength(const LMIMAGEPARAM* record, int32_t useFaces,
                                   int32_t aggressiveness, int32_t tintOn, int32_t tintMode,
                                   float tintScale, int32_t maximum, int32_t minimum);
// Writes the bias curve kind (BIAS_NONE or BIAS_BRIGHTER_PREFERENCE) and the bias factor
// (scaled from the value *bias holds) and returns the strength of getAutoStrength.
LMV_EXPORT int32_t getAutoBias(const LMIMAGEPARAM* record, int32_t useFaces, int32_t aggressiveness,
                               int32_t tintOn, int32_t tintMode, float tintScale, int32_t maximum,
                               BIASCURVE* curve, float* bias, int32_t minimum);
}

// getAutoStrength under the tint correction of the settings.
inline int32_t getAutoStrength(const LMIMAGEPARAM* record, int32_t useFaces, int32_t aggressiveness,
                               const CorrectionSettings& s, int32_t maximum, int32_t minimum) {
    return getAutoStrength(record, useFaces, aggressiveness, s.bAbnormalTintRemoval, s.eTintMode,
                           s.fTintScale, maximum, minimum);
}

#endif
