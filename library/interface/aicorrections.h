// AI corrections and the dynamic pre-calculation of a profile.
#ifndef LMV_AICORRECTIONS_H
#define LMV_AICORRECTIONS_H

#include "LumoraPro.h"
#include "imageparam.h"

extern "C" {
// Returns 1 when the profile holds newly computed tables, else 0.
LMV_EXPORT int LMV_PrecalcAiCorrections(LMVENGINE* engine, const LMVIMAGE* image,
                                        LMVPROFILE* profile);
// block: 56536 bytes (global 216, local 55296, fusion 1024).
LMV_EXPORT void LMV_SetAiCorrectionsDetection(LMVPROFILE* profile, const LMVPARAM* param,
                                              const void* block);
// out needs room for the same 56536 bytes; it is left untouched when the profile has no tables.
LMV_EXPORT void LMV_GetAiCorrectionDetection(const LMVPROFILE* profile, void* out);
LMV_EXPORT int LMV_NeedsAiCorrectionsRecalc(void);
// Returns the byte count of the image, or LMV_ERR_PROFILE when either image is null. With
// out->data null it only fills in the layout, so a caller can measure first and allocate then.
LMV_EXPORT int LMV_FillImageForAiDetection(LMVIMAGE* out, const LMVIMAGE* in, bool resize,
                                           bool square, int size);
// out->data belongs to the profile: the caller must not free it, and the next successful call
// replaces it.
LMV_EXPORT bool LMV_GetImageForAiCorrections(LMVIMAGE* out, const LMVIMAGE* in, LMVPROFILE* profile,
                                             const LMVPARAM* param, void* context, int size,
                                             int square);
}

LMV_EXPORT void precalcDynamic(LMVENGINEDATA* engine, const LMVIMAGE* image, void** global,
                               void** local, void** fusion);
LMV_EXPORT void allocDynamic(void** global, void** local, void** fusion);
LMV_EXPORT void freeDynamic(void** global, void** local, void** fusion);
LMV_EXPORT void copyDynamicCache(LMVPROFILE* profile, const LMVPARAM* param);

#endif
