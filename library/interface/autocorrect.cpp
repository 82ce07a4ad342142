// One-call correction: scene preset choice, analysis and correction of a photograph with a
// temporary engine that borrows the AI models of a loaded one.
#include <cstdlib>
#include <cstring>

#include "image_views.h"
#include "lmv_internal.h"
#include "scenes.h"

namespace {

// Scene id of an image from the scene classifier (class + 1000 for the alternative preset of
// older preset versions), or -1.
int32_t sceneIdOf(LMVIMAGE* image, LMVIMAGE* smallImage, LMVENGINE* engine, LMVENGINE* aiEngines,
                  int32_t* extra) {
    // Bit 0x200 is the one featureFlags sets for automatic skin tone; no other feature bit is
    // requested for this analysis.
    LMVPROFILE* profile =
        Calc(image, smallImage, engine, 0x200, -1, -1, nullptr, nullptr, nullptr, 0, aiEngines);
    if (!profile) return -1;
    int32_t id = -1;
    if (const LMIMAGEPARAM* p = profile->imageParams) {
        id = p->sceneClass;
        // A negative class must stay negative because callers test for it. Class 12 from a preset
        // version below 6 with a non-zero extra becomes 1012.
        if (id >= 0 && p->scenePresetVersion < 6 && p->sceneExtra) id += 1000;
        if (extra) *extra = p->sceneExtra;
    }
    // The values needed are already copied out; the record must not be touched after this.
    LMV_ReleaseProfile(profile);
    return id;
}

// Turns the parameters into the feature bits for Calc. Two bits are inverted: 0x10 is set when
// tint removal is off and 0x20 when FAE is off. 0x40 needs FAE on as well as fastFaces.
unsigned featureFlags(const LMVPARAM& p, int fastFaces) {
    unsigned f = 0;
    if (p.core.bEnabled) f |= 0x1;
    if (p.nr.bEnabled) f |= 0x2;
    if (p.fb.bEnabled) f |= 0x4;
    if (p.re.bEnabled) f |= 0x8;
    if (!p.core.bAbnormalTintRemoval) f |= 0x10;
    if (!p.core.bUseFAE)
        f |= 0x20;
    else if (fastFaces)
        f |= 0x40;
    if (p.core.bSkintoneAuto) f |= 0x200;
    // Needs both switches, matching LMV_FillAiAutoValues, which fails for lack of AI colours only
    // when dp2 is enabled.
    if (p.dp2.bAuto && p.dp2.bEnabled) f |= 0x1000;
    return f;
}

}  // namespace

extern "C" {

// Both reads and writes param: a scene preset can replace it entirely, and the strength chosen by
// the correction is stored in it at the end.
LMV_EXPORT int AutoCorrect(LMVIMAGE* image, LMVIMAGE* smallImage, LMVPARAM* param, int iso,
                           char* cameraModel, int fastFaces, LMVPercentCallback progress,
                           LMVENGINE* aiEngines, int useScenePresets) {
    LMVENGINE* engine = LMV_CreateEngine();
    if (!engine) return LMV_ERR_ENGINE;
    if (aiEngines && aiEngines->data) {
        LMVENGINEDATA* ai = aiEngines->data;
        // Assigned directly, unlike the other models, and for that reason reset to null before the
        // temporary engine is destroyed.
        engine->data->dynamicEngine = ai->dynamicEngine;
        LMV_SetAIEngines(engine, ai->aicolorEngine, ai->fdfrontEngine, ai->fdbackEngine,
                         ai->facemeshEngine, ai->faceshapeEngine);
    }
    if (aiEngines && useScenePresets) {
        // Must come before the main analysis, since the preset decides which features are
        // requested there.
        const int32_t sceneId = sceneIdOf(image, smallImage, engine, aiEngines, nullptr);
        if (sceneId >= 0 && aiEngines->data && aiEngines->data->scenePresets) {
            // Read into a local first, so a preset that cannot be read leaves the caller's
            // parameters untouched.
            LMVPARAM chosen;
            if (LMV_ReadScenePreset(&chosen, aiEngines, sceneId) == 0) *param = chosen;
        }
    }
    int result;
    LMVPROFILE* profile =
        Calc(image, smallImage, engine, featureFlags(*param, fastFaces), param->nr.iPreset, iso,
             cameraModel, nullptr, progress, 2, aiEngines);
    if (!profile) {
        result = LMV_ERR_CANCELLED;
    } else if (profile->failedFeatures & ~static_cast<uint32_t>(LMV_FEATURE_FB)) {
        // The face-beautification stage always reports its block status; it does not stop
        // the correction.
        result = PackStageStatus(profile->noiseStatus, profile->coreStatus, profile->fbStatus,
                                 profile->redEyeStatus);
    } else {
        // As in Apply, automatic values are resolved in a copy, and the caller only gets the
        // strength back.
        LMVPARAM working = *param;
        result = LMV_FillAiAutoValues(&working, profile);
        if (result == 0) {
            result = ApplySingleLayer(image, engine, profile, &working, progress, 1, 100, 0, 1);
            param->core.iStrength = working.core.iStrength;
        }
    }
    LMV_ReleaseProfile(profile);
    // The borrowed dynamic-range model belongs to the loaded engine.
    engine->data->dynamicEngine = nullptr;
    LMV_DestroyEngine(engine);
    return result;
}

// 8-bit images are corrected in place. A 16-bit image is corrected through an 8-bit copy whose
// bytes are then merged back into the original.
int LMV_AutoCorrect(LMVIMAGE* image, LMVIMAGE* smallImage, LMVPARAM* param, int iso,
                    char* cameraModel, int fastFaces, LMVPercentCallback progress,
                    LMVENGINE* aiEngines, int useScenePresets) {
    if (!image || !image->data) return LMV_ERR_IMAGE;
    if (image->format < 0 || image->format > 7 || !param) return LMV_ERR_FORMAT;
    PixelLayout layout{};
    pixelLayoutOf(image->format, &layout);
    if (!layout.is16bit)
        return AutoCorrect(image, smallImage, param, iso, cameraModel, fastFaces, progress,
                           aiEngines, useScenePresets);
    // Cleared so that freeing smallCopy.data at the end is harmless when no small copy was made.
    LMVIMAGE copy{}, smallCopy{};
    if (!copyTo8Bit(image, &copy)) return LMV_ERR_NO_MEMORY;
    LMVIMAGE* small = nullptr;
    if (smallImage) {
        PixelLayout sl{};
        // Only a 16-bit small image is converted; any other is handed on directly and stays the
        // caller's.
        if (pixelLayoutOf(smallImage->format, &sl) && sl.is16bit) {
            if (!copyTo8Bit(smallImage, &smallCopy)) {
                std::free(copy.data);
                return LMV_ERR_NO_MEMORY;
            }
            small = &smallCopy;
        } else {
            small = smallImage;
        }
    }
    const int result = AutoCorrect(&copy, small, param, iso, cameraModel, fastFaces, progress,
                                   aiEngines, useScenePresets);
    // Corrected bytes go back into the high bytes; low bytes and alpha keep their values.
    auto* out = static_cast<uint8_t*>(image->data);
    const auto* in = static_cast<const uint8_t*>(copy.data);
    for (int32_t y = 0; y < image->height; ++y) {
        uint8_t* d = out + static_cast<ptrdiff_t>(y) * image->stride;
        const uint8_t* s = in + static_cast<ptrdiff_t>(y) * copy.stride;
        // The copy has three packed bytes per pixel, while the original advances by its own 6 or 8
        // bytes.
        for (int32_t x = 0; x < image->width; ++x, d += layout.bytesPerPixel, s += 3) {
            // Offsets 1, 3 and 5 are the high bytes of little-endian samples. A sample of 0x1234
            // with corrected byte 0x20 becomes 0x2034.
            d[1] = s[0];
            d[3] = s[1];
            d[5] = s[2];
        }
    }
    std::free(copy.data);
    std::free(smallCopy.data);
    return result;
}

// Scene presets are switched off in the call, so the chosen set cannot be replaced. The strength
// found ends up in the local parameters and is not returned.
int LMV_AutoCorrectPreset(LMVIMAGE* image, LMVIMAGE* smallImage, int set, int iso,
                          char* cameraModel, int fastFaces, LMVPercentCallback progress,
                          LMVENGINE* aiEngines) {
    LMVPARAM param;
    LMV_SetParam(&param, set);
    return LMV_AutoCorrect(image, smallImage, &param, iso, cameraModel, fastFaces, progress,
                           aiEngines, 0);
}

LMV_EXPORT void DetectScene(LMVAIResult* out, LMVIMAGE* image, LMVIMAGE* smallImage,
                            LMVENGINE* engine, LMVENGINE* aiEngines) {
    *out = LMVAIResult{};
    // Without AI engines the caller gets the cleared result, which differs from the -1 in value1
    // after a failed classification.
    if (!aiEngines) return;
    int32_t extra = 0;
    const int32_t id = sceneIdOf(image, smallImage, engine, aiEngines, &extra);
    out->value1 = id;
    out->extra = extra;
}

}  // extern "C"
