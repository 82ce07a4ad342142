// The correction library's entry points as a platform binds them: one pointer per name, null
// when the name was not found. Every caller checks its pointer first and treats a null entry as
// "not available".
#ifndef KESTRUM_LMVLIBRARYENTRIES_H
#define KESTRUM_LMVLIBRARYENTRIES_H

#include "LumoraPro.h"
#include "LumoraProInternal.h"

struct LMVLibraryEntries {
    void (*LMV_SetParam)(LMVPARAM*, int) = nullptr;
    int (*LMV_Apply)(LMVIMAGE*, LMVENGINE*, LMVPROFILE*, LMVPARAM*, LMVPercentCallback, int,
                     LMVBGPROFILE*) = nullptr;
    LMVPROFILE* (*LMV_Calc)(LMVIMAGE*, LMVIMAGE*, LMVENGINE*, unsigned, int, char*, LMVPROFILE*,
                            LMVPercentCallback, int, LMVENGINE*) = nullptr;
    LMVENGINE* (*LMV_CreateEngine)(void) = nullptr;
    void (*LMV_DestroyEngine)(LMVENGINE*) = nullptr;
    void (*LMV_ReleaseProfile)(LMVPROFILE*) = nullptr;
    bool (*LMV_AbnormalTintDetected)(LMVPROFILE*, int) = nullptr;
    int (*LMV_IsNoiseDetected)(LMVPROFILE*, int) = nullptr;
    int (*LMV_FAEFaceCount)(LMVPROFILE*) = nullptr;
    LMVFaceRect* (*LMV_EnumFAEFaceRect)(LMVPROFILE*, LMVFaceRect*) = nullptr;
    void (*LMV_SetSingleThreadedEngine)(LMVENGINE*, bool) = nullptr;
    void (*LMV_SetEngineThreadCount)(LMVENGINE*, int32_t) = nullptr;
    int (*LMV_BGSyncCalc)(const LMVIMAGE*, LMVENGINE*, LMVBGPROFILE*, int) = nullptr;
    int (*LMV_BGSyncApply)(LMVIMAGE*, const uint8_t*, LMVENGINE*, const LMVBGPROFILE*, int, int,
                           double, double, double, double, double, double, int, int) = nullptr;
    int (*LMV_FillBGMask)(const LMVIMAGE*, LMVENGINE*, const LMVPROFILE*, uint8_t*,
                          const LMVBGMASKPARAM*) = nullptr;
    void (*LMV_GetCartoonDetectionDescriptors)(LMVPROFILE*, float*, int*, float*, float*, int*,
                                               int*) = nullptr;
    LMVBGPROFILE* (*LMV_CreateBGProfile)(void) = nullptr;
    void (*LMV_ReleaseBGProfile)(LMVBGPROFILE*) = nullptr;
    void (*LMV_RGBFromBGProfile)(const LMVBGPROFILE*, double*, double*, double*) = nullptr;
    int (*LMV_Resize)(const LMVIMAGE*, LMVIMAGE*) = nullptr;
    int (*LMV_CalcAutoSharpness)(LMVIMAGE*, LMVPROFILE*, float*, float*, float*,
                                 uint8_t*) = nullptr;
    int (*LMV_Sharpen)(LMVIMAGE*, int, int, float) = nullptr;
    void (*LMV_CropToFill)(const LMVIMAGE*, LMVIMAGE*, int*, int*) = nullptr;
    void (*LMV_SetAIEngines)(LMVENGINE*, ILMVAIEngine*, ILMVAIEngine*, ILMVAIEngine*, ILMVAIEngine*,
                             ILMVAIEngine*) = nullptr;
    const char* (*LMV_GetAutoSkintoneParameters)(int, int*, int*) = nullptr;

    LMVENGINE* engine = nullptr;  // the platform's library engine
};

// Fills every entry from the library this program is linked with (the run-time binding of the
// application opens the library files by name instead).
void bindLinkedLMVLibrary(LMVLibraryEntries* entries);

#endif
