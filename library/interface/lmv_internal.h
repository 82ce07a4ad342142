// Internal declarations shared by the interface files of the library.
#ifndef LMV_INTERNAL_H
#define LMV_INTERNAL_H

#include "LMVCoreFields.h"
#include "LumoraPro.h"
#include "imageparam.h"

// Releases of the blocks a profile or an engine owns; each lives with the code that builds it
// (ReleaseLMVBlock with the record, in imageparam.h).
void FreeNoiseBlock(LMVNBLOCK* block);
extern "C" LMV_EXPORT void ReleaseDOCFBBLOCK(DOCFBBLOCK* block);
void DeleteScenePresets(void* document);

// AI engine records (engine loading).
void releaseAIModel(ILMVAIEngine*& model);
void clearEngineData(LMVENGINEDATA* data, bool keepHandedIn);
// Model id from getInfo: the info's id, or -1 for a model of kind 1 (or none).
int32_t aiModelId(ILMVAIEngine* model);
// Largest side a model may ask its input to have; a model file asking for more is refused.
constexpr int32_t kMaxModelSide = 4096;
// Largest side of a resized model input that keeps the picture's aspect.
constexpr int32_t kMaxModelInputSide = 4 * kMaxModelSide;
// Size a picture is resized to for a model: both sides the input size when square, else the
// shorter side. False when the input size or the result is out of bounds.
bool modelInputSize(const LMVAIInfo& info, int32_t width, int32_t height, int32_t* w, int32_t* h);
// Scene presets from a file, a text or the scene model's embedded text (0 on success).
int loadScenePresetsFromStreamOrFile(LMVENGINE* engine, const char* path, const char* text,
                                     int length, int modelId, int* groupUid);

// Red-eye block: result code and a circular list whose empty form is a head that points to
// itself.
struct LMVListNode {
    LMVListNode* next;
    LMVListNode* prev;
};

struct DOCREBLOCK {
    int32_t result;  // 0: no red eye found
    LMVListNode* list;
};

// Unified correction for callers that hold the strength in a variable of their own: with
// bAutoStrength the automatic strength (without faces) is stored there first.
extern "C" LMV_EXPORT int32_t _ApplyImageParamMT(
    LumoraImageTransfer* image, LMIMAGEPARAM* imageParam,
    float imageScale LMV_CORE_PARAMMT_ARGS(LMV_CORE_PARAMMT_PARAM), int32_t threadCount);

// The packed status word of a correction: noise, core, face-beautification and red-eye
// status in bytes 0 to 3; "not requested" packs as 0.
int32_t PackStageStatus(int32_t noise, int32_t core, int32_t fb, int32_t redEye);

// Layers and the core step of the correction entry.
extern "C" LMV_EXPORT int ApplySingleLayer(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile,
                                           LMVPARAM* param, LMVPercentCallback progress,
                                           int useNoisePreset, int opacity, int layer,
                                           int layerCount);
extern "C" LMV_EXPORT int32_t ApplyLMV(LumoraImageTransfer* transfer, LMVPROFILE* profile,
                                       LMVCOREPARAM* core, float scale, int32_t threads);
extern "C" LMV_EXPORT int Apply(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile,
                                LMVPARAM* param, LMVPercentCallback progress);
extern "C" LMV_EXPORT LMVPROFILE* Calc(LMVIMAGE* image, LMVIMAGE* smallImage, LMVENGINE* engine,
                                       unsigned flags, int noisePreset, int iso, char* cameraModel,
                                       LMVPROFILE* profile, LMVPercentCallback progress, int mode,
                                       LMVENGINE* aiEngines);

#endif
