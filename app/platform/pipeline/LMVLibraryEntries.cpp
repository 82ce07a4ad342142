/*
 * Points the entry table's function pointers at the same-named functions of the library linked
 * into the program. The engine pointer is left as it was, so the caller sets it separately. A null
 * table is ignored. A pointer added to the struct needs a line here too: otherwise it keeps its
 * null default, and callers take that function as not available.
 */
#include "LMVLibraryEntries.h"

void bindLinkedLMVLibrary(LMVLibraryEntries* e) {
    if (!e) return;
    e->LMV_SetParam = &LMV_SetParam;
    e->LMV_Apply = &LMV_Apply;
    e->LMV_Calc = &LMV_Calc;
    e->LMV_CreateEngine = &LMV_CreateEngine;
    e->LMV_DestroyEngine = &LMV_DestroyEngine;
    e->LMV_ReleaseProfile = &LMV_ReleaseProfile;
    e->LMV_AbnormalTintDetected = &LMV_AbnormalTintDetected;
    e->LMV_IsNoiseDetected = &LMV_IsNoiseDetected;
    e->LMV_FAEFaceCount = &LMV_FAEFaceCount;
    e->LMV_EnumFAEFaceRect = &LMV_EnumFAEFaceRect;
    e->LMV_SetSingleThreadedEngine = &LMV_SetSingleThreadedEngine;
    e->LMV_SetEngineThreadCount = &LMV_SetEngineThreadCount;
    e->LMV_BGSyncCalc = &LMV_BGSyncCalc;
    e->LMV_BGSyncApply = &LMV_BGSyncApply;
    e->LMV_FillBGMask = &LMV_FillBGMask;
    e->LMV_GetCartoonDetectionDescriptors = &LMV_GetCartoonDetectionDescriptors;
    e->LMV_CreateBGProfile = &LMV_CreateBGProfile;
    e->LMV_ReleaseBGProfile = &LMV_ReleaseBGProfile;
    e->LMV_RGBFromBGProfile = &LMV_RGBFromBGProfile;
    e->LMV_Resize = &LMV_Resize;
    e->LMV_CalcAutoSharpness = &LMV_CalcAutoSharpness;
    e->LMV_Sharpen = &LMV_Sharpen;
    e->LMV_CropToFill = &LMV_CropToFill;
    e->LMV_SetAIEngines = &LMV_SetAIEngines;
    e->LMV_GetAutoSkintoneParameters = &LMV_GetAutoSkintoneParameters;
}
