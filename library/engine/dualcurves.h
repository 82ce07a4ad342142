// Tone-curve builders: dual gain curves for the statistics and the unified correction, and the
// single S-shaped contrast gain curves.
//
// A gain curve has `size` entries; entry i is the factor by which a value i is multiplied
// (entry 0 is always 1). Level, strength and size are in curve units (0..255 for 256 entries,
// 0..65535 for 65536); strength is a percentage, 100 = full.
#ifndef LMV_ENGINE_DUALCURVES_H
#define LMV_ENGINE_DUALCURVES_H

#include <stdint.h>

#include "LumoraPro.h"

// Curve A: identity below the level (mode 0: a darkening shadow curve), brightening above it;
// strength >= 101 applies the highlight part twice. Curve B: A plus one sine period over the
// highlight range, scaled by (1 - mix). Returns 1; 0 for null curves, size < 2 or a level of
// size - size / 256 or more (the highlight part would not be finite), writing nothing then.
LMV_EXPORT int32_t s_vfsp_dual_cor5_univ_1a(float* curveA, float* curveB, int32_t level,
                                            int32_t mode, int32_t strength, float mix,
                                            int32_t size);

// Curve A as above; curve B = mix * A + (1 - mix) * T, where T is the identity up to
// level + (size - size / 256 - level) / divisor and a line of slope mix * (1 - slope) + slope
// beyond. Returns 1; 0 when the working curve cannot be allocated or the arguments are invalid
// (as above, or divisor 0), writing nothing then.
// This sized form has C++ linkage; the plain-C form of the same name in LumoraPro.h is fixed at
// 256 entries and works on a local table, so it fails only for invalid arguments. C++ callers
// pick one by the argument count.
LMV_EXPORT int32_t s_vfsp_dual_cor11_univ_1a(float* curveA, float* curveB, int32_t level,
                                             int32_t mode, int32_t strength, float mix,
                                             int32_t divisor, float slope, int32_t size);

// Above the level, curve A follows a logarithmic curve scaled by min(strength, 150) / 150 and
// curve B an exponential curve blended by mix that joins A near the level. Below the level
// both are the identity. Needs 0 <= level <= size. Returns 1; 0 when a working curve cannot be
// allocated or the arguments are invalid, writing nothing then.
LMV_EXPORT int32_t s_vfsp_dual_cor20_univ_1a(float* curveA, float* curveB, int32_t level,
                                             int32_t strength, float mix, int32_t size);

// S-shaped contrast gain curves of `size` entries blended by strength (0 = gain 1
// everywhere). s_Y3V4_univ_1a always has 256 entries.
LMV_EXPORT void s_Y3V1_univ_1a(float* curve, int32_t size, float strength);
LMV_EXPORT void s_Y3V2_univ_1a(float* curve, int32_t size, float strength);
LMV_EXPORT void s_Y3V3_univ_1a(float* curve, int32_t size, float strength);
LMV_EXPORT void s_Y3V4_univ_1a(float* curve, float strength);

#endif
