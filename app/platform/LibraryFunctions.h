// Correction-library entries that the pre-calculation calls, bound by name from an opened
// libLumoraPro; an entry the library does not offer stays null.
#ifndef KESTRUM_LIBRARYFUNCTIONS_H
#define KESTRUM_LIBRARYFUNCTIONS_H

#include "LumoraPro.h"
#include "RedEyeLibrary.h"

struct LMVFaceRect;

typedef LMVPROFILE* (*LMVCalcFn)(LMVIMAGE* image, LMVIMAGE* smallImage, LMVENGINE* engine,
                                 unsigned features, int iso, char* cameraModel, LMVPROFILE* profile,
                                 void* progress, int mode, LMVENGINE* aiEngines);
typedef void (*LMVReleaseProfileFn)(LMVPROFILE* profile);
typedef int (*LMVIsNoiseDetectedFn)(LMVPROFILE* profile, int level);
typedef bool (*LMVAbnormalTintDetectedFn)(LMVPROFILE* profile, int kind);
typedef int (*LMVFAEFaceCountFn)(LMVPROFILE* profile);
typedef LMVFaceRect* (*LMVEnumFAEFaceRectFn)(LMVPROFILE* profile, LMVFaceRect* previous);
typedef void (*LMVGetCartoonDescriptorsFn)(LMVPROFILE* profile, float* descriptors, int* count,
                                           float* threshold, float* value, int* monolith,
                                           int* version);
typedef int (*LMVResizeFn)(const LMVIMAGE* source, LMVIMAGE* target);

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
