// Vibrancy and dynamic-range stage of the unified correction.
#ifndef LMV_ENGINE_VIBRANCY_STAGE_H
#define LMV_ENGINE_VIBRANCY_STAGE_H

#include <stdint.h>

#include "imageparam.h"

// Interleaved image view of the vibrancy engine.
struct LumoraImageData {
    int32_t depth;     // 0: 8-bit, 1: 16-bit samples
    int32_t channels;  // 3 or 4
    int32_t width;
    int32_t height;
    int32_t stride;         // bytes per row
    int32_t bytesPerPixel;  // bytes from one pixel to the next
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
};

// Corrects one tile with the levels the analysis stored in the record.
LMV_EXPORT void s_appl_vibr_dynr_v7___adpt(LumoraImageData* view, const LMIMAGEPARAM* imageParam,
                                           bool dynamicRange, bool vibrancy);

#endif
