// Scene, composite, skin-tone and AI-colour classification and the scene presets of an engine.
#ifndef LMV_SCENES_H
#define LMV_SCENES_H

#include <stdint.h>

#include "LumoraPro.h"
#include "imageparam.h"

// Scene description: a 252-byte name buffer and the scene id.
struct LMVSCENEDESCRIPTION {
    char name[252];
    int32_t sceneId;
};

extern "C" {
LMV_EXPORT int LMV_LoadScenePresets(LMVENGINE* engine, const char* path, int modelId,
                                    int* groupUid);
LMV_EXPORT int LMV_LoadScenePresetsFromStream(LMVENGINE* engine, const char* text, int length,
                                              int modelId, int* groupUid);
LMV_EXPORT int LMV_ReadScenePreset(LMVPARAM* out, LMVENGINE* engine, int sceneId);
LMV_EXPORT int LMV_GetScene(const LMVPROFILE* profile, int* auxiliary);
LMV_EXPORT void LMV_GetLastSceneProperties(const LMVENGINE* engine, int* sceneClass,
                                           int* confidence);
LMV_EXPORT int LMV_DetectCompositeImage(LMVIMAGE* image, LMVENGINE* aiEngines);
LMV_EXPORT bool LMV_GetSceneDescription(LMVENGINE* engine, int index, LMVSCENEDESCRIPTION* out);
// The scene model's id and the ids of its embedded scene presets. `*count` is the capacity of
// `sceneIds` on entry (ignored when it is null: a size query); at most that many are written and
// `*count` receives how many there are.
LMV_EXPORT bool LMV_GetSceneDetectionEngineInfo(LMVENGINE* engine, int* modelId, int* sceneIds,
                                                int* count);
}

// Runs one classifier on an image (resized to the model's input when it asks); the result is
// zero (not valid) without a model. `metadata` selects runWithMetadata.
LMV_EXPORT void doSceneDetection(LMVAIResult* out, ILMVAIEngine* model, const LMVIMAGE* image,
                                 const LMVAIResult* metadata);

// Scene id of an image in one call (first word; the sixth holds the extra flag).
extern "C" LMV_EXPORT void DetectScene(LMVAIResult* out, LMVIMAGE* image, LMVIMAGE* smallImage,
                                       LMVENGINE* engine, LMVENGINE* aiEngines);

// The classifications of the analysis entry, by feature flag: 0x200 scene (and skin tone
// when the scene preset version is 6 or more), 0x400 composite, 0x800 skin tone, 0x1000 AI
// colour. Writes the scene, skin-tone and AI-colour fields of `param`.
LMV_EXPORT void ClassifyImage(LMIMAGEPARAM* param, LMVENGINE* engine, LMVENGINE* aiEngines,
                              const LMVIMAGE* image, uint32_t flags);

// What ClassifyImage writes, found by the models alone: the analysis runs them beside its own
// steps, as they read the pixels only.
struct ImageClasses {
    int32_t sceneClass = -1, sceneConfidence = 0, sceneExtra = 0;
    int32_t compositeClass = -1, skintoneType = -1;
    bool engines = false;  // AI engines were given: the fields below count
    int32_t scenePresetVersion = 0;
    bool sceneFound = false;    // the engine's last scene becomes this one
    bool aicolorAsked = false;  // the AI-colour fields are written
    double aicolorRed = 0, aicolorBlue = 0;
    uint8_t aicolorValid = 0;
};
LMV_EXPORT ImageClasses ClassifyPixels(LMVENGINE* aiEngines, const LMVIMAGE* image, uint32_t flags);
// Writes them into `param` (and the scene found into the engine's last scene) as
// ClassifyImage does.
LMV_EXPORT void StoreImageClasses(LMIMAGEPARAM* param, LMVENGINE* engine, const ImageClasses& c);

#endif
