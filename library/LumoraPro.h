// libLumoraPro: the C interface of the correction library.
//
// Handles (engine, profile, background profile) are made and released by the library; every
// other record and all pixels belong to the caller. Functions return 0 for success and a
// negative status code for failure. Nothing throws across this interface.
#ifndef LUMORAPRO_H
#define LUMORAPRO_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "ILMVAIEngine.h"
#include "LMVParam.h"

#if defined(LMV_BUILDING_LIBRARY)
#define LMV_EXPORT __attribute__((visibility("default")))
#else
#define LMV_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define LMV_VERSION_NUMBER "10.7.1.0"

// Status codes.
enum {
    LMV_OK = 0,
    LMV_ERR_PROFILE = -1,       // profile missing or without image parameters; bad argument
    LMV_ERR_ENGINE = -2,        // engine missing; a worker thread could not be started
    LMV_ERR_CANCELLED = -3,     // cancelled by the progress callback; nothing detected
    LMV_ERR_IMAGE = -4,         // image missing
    LMV_ERR_FORMAT = -5,        // unsupported pixel type or size
    LMV_ERR_XML_NO_TEXT = -6,   // preset element without text
    LMV_ERR_XML_DEPTH = -7,     // preset nested too deeply
    LMV_ERR_NO_PRESET = -8,     // no scene presets loaded, or no preset
    LMV_ERR_PRESET_GROUP = -9,  // the document holds a group where one preset was expected
    LMV_ERR_SCENE_MODEL = -10,  // scene presets read, but their model cannot be loaded
    LMV_ERR_NO_AI = -13         // automatic AI values requested without AI detection
};

// Pixel types of LMVIMAGE.format; samples interleaved, 16-bit samples little-endian,
// alpha last.
enum {
    LMV_FMT_BGR8 = 0,
    LMV_FMT_RGB8 = 1,
    LMV_FMT_RGBA8 = 2,
    LMV_FMT_BGR16 = 3,
    LMV_FMT_BGRA16 = 4,
    LMV_FMT_BGRA8 = 5,
    LMV_FMT_RGB16 = 6,
    LMV_FMT_RGBA16 = 7
};

typedef struct LMVIMAGE {
    int32_t width;
    int32_t height;
    int32_t stride;  // bytes from one row to the next
    int32_t format;  // pixel type, 0 to 7
    void* data;
} LMVIMAGE;

// Records of the engine, defined where they are built.
typedef struct LMIMAGEPARAM LMIMAGEPARAM;
typedef struct LMVNBLOCK LMVNBLOCK;
typedef struct DOCFBBLOCK DOCFBBLOCK;
typedef struct DOCREBLOCK DOCREBLOCK;

typedef struct LMVENGINEDATA {
    void* aiLibrary;  // handle of the opened AI engine library
    struct ILMVAIEngine* sceneEngine;
    struct ILMVAIEngine* dynamicEngine;
    struct ILMVAIEngine* compositeEngine;
    struct ILMVAIEngine* skintoneEngine;
    struct ILMVAIEngine* aicolorEngine;
    struct ILMVAIEngine* fdfrontEngine;
    struct ILMVAIEngine* fdbackEngine;
    struct ILMVAIEngine* facemeshEngine;
    struct ILMVAIEngine* faceshapeEngine;
    void* scenePresets;      // parsed scene-preset document, owned
    char* modelFolder;       // owned copy
    int32_t threadCount;     // 4 at creation, 1 single-threaded, or as set
    int32_t lastSceneClass;  // -1 at creation
    int32_t lastSceneConfidence;
    int32_t scenePresetVersion;
    int32_t aicolorNotOwned;     // the caller owns the AI colour engine
    int32_t faceModelsNotOwned;  // the caller owns the four face models
} LMVENGINEDATA;

typedef struct LMVENGINE {
    LMVENGINEDATA* data;
    uint32_t status;  // bit 0 or 1: face beautification unavailable
} LMVENGINE;

// Feature bits of failedFeatures.
enum { LMV_FEATURE_CORE = 1, LMV_FEATURE_NOISE = 2, LMV_FEATURE_FB = 4, LMV_FEATURE_REDEYE = 8 };

typedef struct LMVPROFILE {
    LMIMAGEPARAM* imageParams;
    LMVNBLOCK* noiseBlock;
    DOCREBLOCK* redEyeBlock;
    DOCFBBLOCK* fbBlock;
    int32_t* analysedSize;  // width and height the core analysis ran on
    int32_t coreStatus;
    int32_t noiseStatus;
    int32_t fbStatus;
    int32_t redEyeStatus;
    uint32_t failedFeatures;
    uint32_t requestedFeatures;
} LMVPROFILE;

// Engine and profile life cycle, version.
LMV_EXPORT LMVENGINE* LMV_CreateEngine(void);
LMV_EXPORT void LMV_DestroyEngine(LMVENGINE* engine);
LMV_EXPORT void LMV_SetSingleThreadedEngine(LMVENGINE* engine, bool singleThreaded);
// Sets the number of threads the engine's whole-image stages use (at least 1).
LMV_EXPORT void LMV_SetEngineThreadCount(LMVENGINE* engine, int32_t threadCount);
LMV_EXPORT void LMV_GetVersion(char* buffer, int* length, bool keyValueForm);
LMV_EXPORT void LMV_ReleaseProfile(LMVPROFILE* profile);

// Inert entries kept for callers of older versions.
LMV_EXPORT void LMV_SetAddonPath(const char* path);
LMV_EXPORT void LMV_ReleaseAddonPath(void);
LMV_EXPORT void LMV_LoadAddonLooks(LMVENGINE* engine);
LMV_EXPORT void* LMV_GetLooks3DLut(LMVENGINE* engine, int index);
LMV_EXPORT void LMV_TrackSave(LMVENGINE* engine, LMVPROFILE* profile);
LMV_EXPORT void LMV_SetParamPrePostProcess(void* param, int value);

// Pixel-type helpers.
LMV_EXPORT int getFormatFromProperties(int is16bit, int isBGR, int hasAlpha);
LMV_EXPORT void getPropertiesFromFormat(int format, int* is16bit, int* isBGR, int* hasAlpha);
LMV_EXPORT int toRange(int low, int high, float value);
LMV_EXPORT int ARGB2ABGR(LMVIMAGE* image);
LMV_EXPORT int ABGR2ARGB(LMVIMAGE* image);

// Abnormal-tint flag lookup: word `kind` of the flag array, 0 for a null array.
LMV_EXPORT int NeedTintCorrection(const int32_t* flags, int kind);

// Red-eye stubs: nothing is detected and nothing changes.
LMV_EXPORT DOCREBLOCK* PrecalcRedEye(LMVENGINE* engine, LMVIMAGE* image);
LMV_EXPORT int RemoveRedEye(LMVENGINE* engine, LMVIMAGE* image, DOCREBLOCK* block);
LMV_EXPORT void ReleaseDOCREBLOCK(DOCREBLOCK* block);

// Parameter blocks: built-in sets and overall strength.
LMV_EXPORT void LMV_SetParam(LMVPARAM* param, int set);
LMV_EXPORT void LMV_ApplyStrengthToParam(LMVPARAM* param, int percent);
LMV_EXPORT float uber(int percent, float value, float low, float high);

// Presets read from the preset XML format (a file, or zero-terminated text).
LMV_EXPORT int LMV_ReadPresets(LMVPARAM* out, const char* path);
LMV_EXPORT int LMV_ReadPresetsFromStream(LMVPARAM* out, const char* text);

// Noise detection query: 1 when the profile's noise block holds a measured profile for the
// noise level that `preset` selects (presets 3 and 4: level 5, all others level 0), else 0.
LMV_EXPORT int LMV_IsNoiseDetected(LMVPROFILE* profile, int preset);

// AI engine loading: models from the AI engine library in a folder, or handed in by the
// caller (never released by the library). LMV_LoadAIEngine returns the flag bits loaded:
// 0x1 scene (with its skin-tone model), 0x2 dynamic range, 0x4 composite, 0x8 skin tone,
// 0x10 AI colour, 0x20 the four face models.
LMV_EXPORT int LMV_LoadAIEngine(LMVENGINE* engine, int flags, const char* folder);
LMV_EXPORT void LMV_SetAIEngines(LMVENGINE* engine, struct ILMVAIEngine* aicolor,
                                 struct ILMVAIEngine* fdfront, struct ILMVAIEngine* fdback,
                                 struct ILMVAIEngine* facemesh, struct ILMVAIEngine* faceshape);
LMV_EXPORT int LMV_LoadAIEngineNative(LMVENGINE* engine, int flags, void* p3, void* p4, void* p5,
                                      void* p6, void* p7, void* p8, void* p9, void* p10, void* p11,
                                      void* p12, void* p13, void* p14, void* p15);
LMV_EXPORT bool loadSDEngine(LMVENGINE* engine, int id);
LMV_EXPORT bool loadSDEngineSkintone(LMVENGINE* engine, int id);
LMV_EXPORT void destroyAIEngineAicolor(LMVENGINEDATA* data);
LMV_EXPORT void destroyAIEngineFacemesh(LMVENGINEDATA* data);

// Image utilities. Results: 0, LMV_ERR_IMAGE, LMV_ERR_FORMAT, or LMV_ERR_NO_MEMORY with the
// caller's pixels unchanged.
#define LMV_ERR_NO_MEMORY (-11)
LMV_EXPORT int LMV_Resize(const LMVIMAGE* source, LMVIMAGE* destination);
LMV_EXPORT int LMV_Sharpen(LMVIMAGE* image, int percent, int threshold, float radius);
LMV_EXPORT int LMV_TransposeExif(LMVIMAGE* image, int orientation);
LMV_EXPORT void LMV_CropToFill(const LMVIMAGE* source, LMVIMAGE* destination, int* targetWidth,
                               int* targetHeight);
LMV_EXPORT void calcMedianColor(const LMVIMAGE* image, float* first, float* second, float* third);

// ---- Analysis and correction: LMV_Calc measures an image into a profile, LMV_Apply corrects
// the same photograph (at any size) from that profile and a parameter block.

// Progress callback: a percentage; a nonzero answer cancels.
typedef int (*LMVPercentCallback)(int percent);

typedef struct LMVFaceRect LMVFaceRect;
typedef struct LMVFBFACEINFO LMVFBFACEINFO;
typedef struct LMVBGPROFILE LMVBGPROFILE;

// Feature flags of LMV_Calc.
enum {
    LMV_CALC_CORE = 0x1,
    LMV_CALC_NOISE = 0x2,
    LMV_CALC_FB = 0x4,
    LMV_CALC_RE = 0x8,
    LMV_CALC_NO_TINT = 0x10,
    LMV_CALC_NO_FAE = 0x20,
    LMV_CALC_FAST_FAE = 0x40,
    LMV_CALC_CLIPART = 0x80,
    LMV_CALC_SHARPNESS = 0x100,
    LMV_CALC_SCENE = 0x200,
    LMV_CALC_COMPOSITE = 0x400,
    LMV_CALC_SKINTONE = 0x800,
    LMV_CALC_AICOLOR = 0x1000
};

// Status word of a feature that was not requested.
#define LMV_STATUS_NOT_REQUESTED 1

// Analyses `image` (or `smallImage`, a reduced copy, for the core analysis) into `profile`, or
// into a new profile when `profile` is null. Null when both images are null, the pixel type is
// not supported, the callback cancels at once, or memory runs out.
LMV_EXPORT LMVPROFILE* LMV_Calc(LMVIMAGE* image, LMVIMAGE* smallImage, LMVENGINE* engine,
                                unsigned flags, int iso, char* cameraModel, LMVPROFILE* profile,
                                LMVPercentCallback progress, int mode, LMVENGINE* aiEngines);

// Profile queries.
LMV_EXPORT bool LMV_AbnormalTintDetected(LMVPROFILE* profile, int kind);
LMV_EXPORT int LMV_FAEFaceCount(LMVPROFILE* profile);
LMV_EXPORT LMVFaceRect* LMV_EnumFAEFaceRect(LMVPROFILE* profile, LMVFaceRect* previous);
LMV_EXPORT void LMV_GetCartoonDetectionDescriptors(LMVPROFILE* profile, float* descriptors,
                                                   int* count, float* score1, float* score2,
                                                   int* isClipart, int* filled);
LMV_EXPORT int LMV_HasFaceBeautification(LMVENGINE* engine);
LMV_EXPORT int LMV_FBFaceCount(LMVPROFILE* profile);
LMV_EXPORT int LMV_GetFaceInfo(LMVPROFILE* profile, LMVFBFACEINFO* info, int index);

// Corrects `image` in place. Returns a negative status code, or the packed stage statuses:
// bits 0-7 noise removal, 8-15 core correction, 16-23 face beautification, 24-31 red eye
// (0 in a field: the stage ran or had nothing to do). Only param->core.iStrength is written
// back. With `background`, the image's background colour is added to it afterwards.
LMV_EXPORT int LMV_Apply(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
                         LMVPercentCallback progress, int reserved, LMVBGPROFILE* background);
// Replaces automatic requests (dp2.bAuto, core.bSkintoneAuto) by the profile's detections.
LMV_EXPORT int LMV_FillAiAutoValues(LMVPARAM* param, LMVPROFILE* profile);
// Copies in->core to out->core with the automatic strength and bias of the profile.
LMV_EXPORT void LMV_GetRecommendedParam(LMVPROFILE* profile, LMVPARAM* out, const LMVPARAM* in);

// One-call correction: analyse and correct in one call (scene presets optional).
LMV_EXPORT int LMV_AutoCorrect(LMVIMAGE* image, LMVIMAGE* smallImage, LMVPARAM* param, int iso,
                               char* cameraModel, int fastFaces, LMVPercentCallback progress,
                               LMVENGINE* aiEngines, int useScenePresets);
LMV_EXPORT int LMV_AutoCorrectPreset(LMVIMAGE* image, LMVIMAGE* smallImage, int set, int iso,
                                     char* cameraModel, int fastFaces, LMVPercentCallback progress,
                                     LMVENGINE* aiEngines);

// The 256-entry curve builder of the local exposure measurement: 1, or 0 for invalid arguments.
LMV_EXPORT int32_t s_vfsp_dual_cor11_univ_1a(float* curveA, float* curveB, int32_t level,
                                             int32_t mode, int32_t strength, float mix,
                                             int32_t divisor, float slope);

#ifdef __cplusplus
}
#endif

#endif
