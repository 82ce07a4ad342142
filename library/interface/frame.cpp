// Engine and profile life cycle, the version text, pixel-type helpers and inert entries.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "auto_strength.h"
#include "face_search_memo.h"
#include "lmv_internal.h"
#include "unified_correction.h"

#ifndef LMV_SOURCE_REVISION
#define LMV_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

// Empties the engine record; also used before loading a new AI engine library, which keeps
// the models the caller handed in (`keepHandedIn`).
void clearEngineData(LMVENGINEDATA* d, bool keepHandedIn) {
    releaseAIModel(d->sceneEngine);
    releaseAIModel(d->dynamicEngine);
    releaseAIModel(d->compositeEngine);
    releaseAIModel(d->skintoneEngine);
    destroyAIEngineAicolor(d);
    if (!keepHandedIn || !d->aicolorNotOwned) d->aicolorEngine = nullptr;
    destroyAIEngineFacemesh(d);
    if (!keepHandedIn || !d->faceModelsNotOwned)
        d->fdbackEngine = d->fdfrontEngine = d->facemeshEngine = d->faceshapeEngine = nullptr;
    holdFaceModelsOf(d);
    if (d->aiLibrary) dlclose(d->aiLibrary);
    d->aiLibrary = nullptr;
    if (d->scenePresets) DeleteScenePresets(d->scenePresets);
    d->scenePresets = nullptr;
    std::free(d->modelFolder);
    d->modelFolder = nullptr;
}

namespace {

std::string versionText(bool keyValueForm) {
    static const char* const kFlags[] = {
        "avx", "sfb", "resize", "clipart_detection", "LMVCOREONLY", "NO_V3PARAM", "ai_corrections"};
    std::string s;
    if (keyValueForm) {
        s = "version=" LMV_VERSION_NUMBER ";commit=" LMV_SOURCE_REVISION ";";
        for (const char* f : kFlags) s += std::string(f) + "=1;";
        s += "build_type=ci;";
    } else {
        s = LMV_VERSION_NUMBER " " LMV_SOURCE_REVISION " ";
        for (const char* f : kFlags) s += std::string(f) + " ";
        s += "ci ";
    }
    return s;
}

}  // namespace

extern "C" {

LMVENGINE* LMV_CreateEngine(void) {
    auto* engine = static_cast<LMVENGINE*>(std::calloc(1, sizeof(LMVENGINE)));
    if (!engine) return nullptr;
    auto* data = static_cast<LMVENGINEDATA*>(std::calloc(1, sizeof(LMVENGINEDATA)));
    if (!data) {
        std::free(engine);
        return nullptr;
    }
    data->threadCount = 4;
    data->lastSceneClass = -1;
    engine->data = data;
    return engine;
}

void LMV_DestroyEngine(LMVENGINE* engine) {
    if (!engine) return;
    if (engine->data) {
        clearEngineData(engine->data, false);
        std::free(engine->data);
    }
    std::free(engine);
}

void LMV_SetSingleThreadedEngine(LMVENGINE* engine, bool singleThreaded) {
    if (!engine || !engine->data) return;
    engine->data->threadCount = singleThreaded ? 1 : 4;
}

void LMV_SetEngineThreadCount(LMVENGINE* engine, int32_t threadCount) {
    if (!engine || !engine->data) return;
    engine->data->threadCount = std::max<int32_t>(threadCount, 1);
}

void LMV_GetVersion(char* buffer, int* length, bool keyValueForm) {
    if (!length) return;
    const std::string text = versionText(keyValueForm);
    if (!buffer) {
        *length = static_cast<int>(text.size()) + 1;
        return;
    }
    if (*length < 3) {
        // Too small for any text: leave an empty, terminated one where there is room.
        if (*length >= 1) buffer[0] = '\0';
        return;
    }
    const size_t n = std::min(text.size(), static_cast<size_t>(*length - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void LMV_ReleaseProfile(LMVPROFILE* profile) {
    if (!profile) return;
    if (profile->noiseBlock) FreeNoiseBlock(profile->noiseBlock);
    if (profile->imageParams) ReleaseLMVBlock(profile->imageParams);
    if (profile->fbBlock) ReleaseDOCFBBLOCK(profile->fbBlock);
    ReleaseDOCREBLOCK(profile->redEyeBlock);
    std::free(profile->analysedSize);
    std::free(profile);
}

void LMV_SetAddonPath(const char*) {}
void LMV_ReleaseAddonPath(void) {}
void LMV_LoadAddonLooks(LMVENGINE*) {}
void* LMV_GetLooks3DLut(LMVENGINE*, int) {
    return nullptr;
}
void LMV_TrackSave(LMVENGINE*, LMVPROFILE*) {}
void LMV_SetParamPrePostProcess(void*, int) {}

int getFormatFromProperties(int is16bit, int isBGR, int hasAlpha) {
    if (!is16bit) {
        if (isBGR) return hasAlpha ? LMV_FMT_BGRA8 : LMV_FMT_BGR8;
        return hasAlpha ? LMV_FMT_RGBA8 : LMV_FMT_RGB8;
    }
    if (isBGR) return hasAlpha ? LMV_FMT_BGRA16 : LMV_FMT_BGR16;
    return hasAlpha ? LMV_FMT_RGBA16 : LMV_FMT_RGB16;
}

void getPropertiesFromFormat(int format, int* is16bit, int* isBGR, int* hasAlpha) {
    *is16bit = *isBGR = *hasAlpha = 0;
    switch (format) {
        case LMV_FMT_BGR8:
            *isBGR = 1;
            break;
        case LMV_FMT_RGB8:
            break;
        case LMV_FMT_RGBA8:
            *hasAlpha = 1;
            break;
        case LMV_FMT_BGR16:
            *is16bit = 1;
            *isBGR = 1;
            break;
        case LMV_FMT_BGRA16:
            *is16bit = 1;
            *isBGR = 1;
            *hasAlpha = 1;
            break;
        case LMV_FMT_BGRA8:
            *isBGR = 1;
            *hasAlpha = 1;
            break;
        case LMV_FMT_RGB16:
            *is16bit = 1;
            break;
        case LMV_FMT_RGBA16:
            *is16bit = 1;
            *hasAlpha = 1;
            break;
        default:
            break;
    }
}

int toRange(int low, int high, float value) {
    // NaN compares false both ways; treat it as the low end rather than converting it.
    if (!(value >= static_cast<float>(low))) return low;
    if (value > static_cast<float>(high)) return high;
    return static_cast<int>(std::floor(value));
}

static int swapRedBlue8(LMVIMAGE* image, int from, int to) {
    if (!image || image->format != from || !image->data) return 0;
    auto* base = static_cast<uint8_t*>(image->data);
    for (int y = 0; y < image->height; ++y) {
        uint8_t* p = base + static_cast<ptrdiff_t>(y) * image->stride;
        for (int x = 0; x < image->width; ++x, p += 4) std::swap(p[0], p[2]);
    }
    image->format = to;
    return 1;
}

int ARGB2ABGR(LMVIMAGE* image) {
    return swapRedBlue8(image, LMV_FMT_BGRA8, LMV_FMT_RGBA8);
}
int ABGR2ARGB(LMVIMAGE* image) {
    return swapRedBlue8(image, LMV_FMT_RGBA8, LMV_FMT_BGRA8);
}

int NeedTintCorrection(const int32_t* flags, int kind) {
    return flags ? flags[kind] : 0;
}

DOCREBLOCK* PrecalcRedEye(LMVENGINE*, LMVIMAGE*) {
    auto* block = new (std::nothrow) DOCREBLOCK;
    if (!block) return nullptr;
    block->result = 0;
    block->list = new (std::nothrow) LMVListNode;
    if (!block->list) {
        delete block;
        return nullptr;
    }
    block->list->next = block->list->prev = block->list;
    return block;
}

int RemoveRedEye(LMVENGINE*, LMVIMAGE*, DOCREBLOCK*) {
    return 1;
}

void ReleaseDOCREBLOCK(DOCREBLOCK* block) {
    if (!block) return;
    delete block->list;
    delete block;
}

int32_t _ApplyImageParamMT(LumoraImageTransfer* image, LMIMAGEPARAM* imageParam,
                           float imageScale LMV_CORE_PARAMMT_ARGS(LMV_CORE_PARAMMT_PARAM),
                           int32_t threadCount) {
    if (!pStrength) return -1;
    CorrectionSettings s{};
    LMV_CORE_PARAMMT_ARGS(LMV_CORE_PARAMMT_SET)
    if (bAutoStrength)
        *pStrength = getAutoStrength(imageParam, 0, eAggressiveness, s, iMaxStrength, 0);
    s.iStrength = *pStrength;
    return ApplyImageParamMT(image, imageParam, imageScale, s, threadCount);
}

}  // extern "C"
