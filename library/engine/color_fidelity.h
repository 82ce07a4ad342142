// Colour fidelity and light diffusion: fixed 3-D colour lookups blended in by a strength.
#ifndef LMV_ENGINE_COLOR_FIDELITY_H
#define LMV_ENGINE_COLOR_FIDELITY_H

#include <stdint.h>

#include "fidelity_stage.h"  // DCF_correction8/16, LightDiffusion8/16
#include "veskor_sets.h"

// Rounding of the pixels that are filtered one by one.
enum VeskorTailRounding {
    VESKOR_TAIL_TRUNCATE = 0,  // old + trunc(2a(T - old)), colour fidelity
    VESKOR_TAIL_ROUND = 1      // floor(2a(T - old) + old + 0.5), light diffusion alone
};

// Filters pixels firstPixel .. firstPixel + 15 of one interleaved row starting at base.
LMV_EXPORT void DCF_correction8_one_vector(uint8_t* base, const s_VeskorCoeffs* set, float strength,
                                           bool blueFirst, int32_t channels, int32_t firstPixel);

// The channels of one pass; pixelStep and rowStride in samples.
template <typename Sample>
struct VeskorPlanes {
    Sample* red;
    Sample* green;
    Sample* blue;
    int32_t width;
    int32_t height;
    int32_t pixelStep;
    int32_t rowStride;
};

// One pass of a decoded set over 8-bit channels (the filters above are made of these).
LMV_EXPORT void VeskorPass8(const s_VeskorCoeffs* set, float strength, VeskorTailRounding tail,
                            const VeskorPlanes<uint8_t>& planes);
// One pass of a double set over 16-bit channels.
LMV_EXPORT void VeskorPass16(const s_VeskorCoeffsFloat* set, float strength,
                             const VeskorPlanes<uint16_t>& planes);

#endif
