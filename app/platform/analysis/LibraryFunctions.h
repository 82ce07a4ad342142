// Correction-library entries that the pre-calculation calls, bound by name from an opened
// libLumoraPro; an entry the library does not offer stays null.
#ifndef KESTRUM_LIBRARYFUNCTIONS_H
#define KESTRUM_LIBRARYFUNCTIONS_H

#include "LumoraPro.h"
#include "RedEyeLibrary.h"

// Types of the entries as the library declares them.
typedef decltype(&LMV_Calc) LMVCalcFn;
typedef decltype(&LMV_ReleaseProfile) LMVReleaseProfileFn;
typedef decltype(&LMV_IsNoiseDetected) LMVIsNoiseDetectedFn;
typedef decltype(&LMV_AbnormalTintDetected) LMVAbnormalTintDetectedFn;
typedef decltype(&LMV_FAEFaceCount) LMVFAEFaceCountFn;
typedef decltype(&LMV_EnumFAEFaceRect) LMVEnumFAEFaceRectFn;
typedef decltype(&LMV_GetCartoonDetectionDescriptors) LMVGetCartoonDescriptorsFn;
typedef decltype(&LMV_Resize) LMVResizeFn;

struct LMVLibraryFunctions {
    LMVCalcFn calc = nullptr;
    LMVReleaseProfileFn releaseProfile = nullptr;
    LMVIsNoiseDetectedFn isNoiseDetected = nullptr;
    LMVAbnormalTintDetectedFn abnormalTintDetected = nullptr;
    LMVFAEFaceCountFn faeFaceCount = nullptr;
    LMVEnumFAEFaceRectFn enumFAEFaceRect = nullptr;
    LMVGetCartoonDescriptorsFn getCartoonDescriptors = nullptr;
    LMVResizeFn resize = nullptr;
};

// Looks the entries up in an opened library; null handle: every entry null.
LMVLibraryFunctions bindLibraryFunctions(void* libraryHandle);

// What a pre-calculation borrows from its platform: the bound library entries, the library
// engine, the red-eye library, and whether a plug-in host lends its buffers.
struct LMVPlatformLibraries {
    LMVLibraryFunctions lmv;
    LMVENGINE* engine = nullptr;
    RedEyeLibrary redEye;
    bool usePSMM = false;
};

#endif
