// Entries of the vibrancy and dynamic-range engine into the analysis and the unified
// correction.
#include "vibrancy_stage.h"

#include <cstring>

#include "vibrancy.h"

int32_t s_pre__calc_vibr_dynr_v7___adpt(const LumoraImageData* image, const LumoraImageData* face,
                                        LMIMAGEPARAM* imageParam) {
    if (!imageParam) return 0;
    s_init_dict(&imageParam->vibrancyDictionary);
    LMVV8PARAM levels;
    std::memset(&levels, 0, sizeof(levels));
    s_pre__calc_vibr_dynr(image, face, &imageParam->vibrancyDictionary, &levels);
    // Without a detected face, the skin class, face colour and face white level are stored as
    // zeros, so results of an earlier analysis do not linger in the record. Class 0 equals
    // LMV_SKIN_BLACK, so the stored class alone does not tell whether a face was found.
    const bool hasFace = levels.hasFace != 0;
    imageParam->skinClass = hasFace ? levels.skinClass : 0;
    imageParam->faceColour = hasFace ? levels.faceColour : colr{0, 0, 0};
    imageParam->whiteLevel = levels.whiteLevel;
    imageParam->faceWhiteLevel = hasFace ? levels.faceWhiteLevel : 0;
    imageParam->blackLevel = levels.blackLevel;
    return levels.blackLevel;
}

int32_t PrecalcQuessilVibDr(LumoraImageTransfer* transfer, LMIMAGEPARAM* imageParam) {
    if (!transfer || !imageParam) return 0;
    // The view borrows the transfer's channel pointers, so the transfer must stay alive through
    // the analysis; depth 0 declares 8-bit samples.
    LumoraImageData view{0,
                         3,
                         transfer->width,
                         transfer->height,
                         transfer->stride,
                         transfer->bytesPerPixel,
                         transfer->red,
                         transfer->green,
                         transfer->blue};
    s_pre__calc_vibr_dynr_v7___adpt(&view, nullptr, imageParam);
    return 0;
}

void s_appl_vibr_dynr_v7___adpt(LumoraImageData* view, const LMIMAGEPARAM* imageParam,
                                bool dynamicRange, bool vibrancy) {
    if (!view || !imageParam) return;
    LMVV8PARAM levels;
    std::memset(&levels, 0, sizeof(levels));
    levels.skinClass = imageParam->skinClass;
    levels.faceColour = imageParam->faceColour;
    levels.whiteLevel = imageParam->whiteLevel;
    levels.faceWhiteLevel = imageParam->faceWhiteLevel;
    levels.blackLevel = imageParam->blackLevel;
    int32_t subtracted = 0;
    // Vibrancy must run before the stretch, because its return value corrects the white level that
    // the stretch uses. A stored white level of 240 with 12 subtracted gives 228. With vibrancy
    // off, the stored level is used unchanged. Only the local copy is adjusted, so the next tile
    // starts from the same stored levels.
    if (vibrancy) subtracted = s_thrt_vibr_main_1a(view, &imageParam->vibrancyDictionary, &levels);
    if (dynamicRange) {
        // The black-level subtraction moved the histogram down by that much.
        levels.whiteLevel -= subtracted;
        s_drng_main_1a(view, &imageParam->vibrancyDictionary, &levels);
    }
}
