// Loading of the AI engine library and its models into an engine, models handed in by the
// caller, and the scene and skin-tone model loaders.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "face_search_memo.h"
#include "lmv_internal.h"

namespace {

constexpr int kDefaultSceneModel = 20211221;
constexpr int kSchoolSportsSceneModel = 5000200;
const char kEngineLibrary[] = "libLMVAIEngine.so";
const char kFactoryName[] = "createLMVAIEngine";

// Null when no library is open or it does not export the symbol. The returned pointer is usable
// only while the library stays open.
LMVCreateAIEngineFn factoryOf(const LMVENGINEDATA* d) {
    if (!d->aiLibrary) return nullptr;
    return reinterpret_cast<LMVCreateAIEngineFn>(dlsym(d->aiLibrary, kFactoryName));
}

// A model from its file; one whose declared input size is out of bounds is refused.
ILMVAIEngine* createModel(LMVCreateAIEngineFn factory, const std::string& path) {
    ILMVAIEngine* model = factory ? factory(path.c_str()) : nullptr;
    if (!model) return nullptr;
    LMVAIInfo info{};
    model->getInfo(&info, 0);
    // releaseAIModel nulls its argument, so a refused model is returned as null. An inputSize of 0
    // passes; precalcDynamic, for one, then skips resizing.
    if (info.inputSize < 0 || info.inputSize > kMaxModelSide) releaseAIModel(model);
    return model;
}

std::string inFolder(const LMVENGINEDATA* d, const std::string& name) {
    return std::string(d->modelFolder) + "/" + name;
}

// The pattern must take exactly one int; names beyond 63 characters would be cut off.
std::string numbered(const char* pattern, int id) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, id);
    return name;
}

// The two known ids have file names of their own; any other follows the pattern, so 7 gives
// sd_7.pnn.
std::string sceneModelFile(int id) {
    if (id == kDefaultSceneModel) return "pro_and_universal_20211221.pnn";
    if (id == kSchoolSportsSceneModel) return "school_and_sports_5000200.pnn";
    return numbered("sd_%d.pnn", id);
}

// Guards the loaders that build a path with inFolder, which needs a non-null modelFolder.
bool usable(const LMVENGINE* engine) {
    return engine && engine->data && engine->data->aiLibrary && engine->data->modelFolder;
}

// Releases an owned model unless it is one of the models being handed in.
void releaseUnlessKept(ILMVAIEngine*& model, ILMVAIEngine* const* kept, int keptCount) {
    for (int i = 0; i < keptCount; ++i)
        if (model == kept[i]) {
            // Only the slot is cleared: the caller is about to store this same model again, and
            // releasing it here would leave the engine with a dead pointer.
            model = nullptr;
            return;
        }
    releaseAIModel(model);
}

}  // namespace

void releaseAIModel(ILMVAIEngine*& model) {
    if (model) model->release();
    model = nullptr;
}

// Returns -1 both for no model and for a model that reports kind 1, so -1 never identifies a
// particular model.
int32_t aiModelId(ILMVAIEngine* model) {
    if (!model) return -1;
    LMVAIInfo info{};
    model->getInfo(&info, 0);
    return info.kind == 1 ? -1 : info.modelId;
}

extern "C" {

// A model that is not owned is neither released nor cleared from its slot; a caller that wants the
// slot empty has to null it.
void destroyAIEngineAicolor(LMVENGINEDATA* d) {
    if (d && !d->aicolorNotOwned) releaseAIModel(d->aicolorEngine);
}

void destroyAIEngineFacemesh(LMVENGINEDATA* d) {
    if (!d) return;
    // The record lets its models go before they may be released.
    holdFaceModels(d, nullptr);
    if (d->faceModelsNotOwned) return;
    releaseAIModel(d->fdbackEngine);
    releaseAIModel(d->fdfrontEngine);
    releaseAIModel(d->facemeshEngine);
    releaseAIModel(d->faceshapeEngine);
}

bool loadSDEngineSkintone(LMVENGINE* engine, int id) {
    if (!usable(engine)) return false;
    LMVENGINEDATA* d = engine->data;
    // The skin-tone model is tied to the scene model: id must equal the id of the scene model
    // present, or be -1 when there is none. With scene model 5000200 loaded, a request for
    // 20211221 is refused.
    if (d->sceneEngine ? aiModelId(d->sceneEngine) != id : id != -1) return false;
    if (!d->skintoneEngine) {
        LMVCreateAIEngineFn factory = factoryOf(d);
        if (!factory) return false;
        d->skintoneEngine = createModel(factory, inFolder(d, numbered("skintone_%d.pnn", id)));
    }
    // A skin-tone file that cannot be loaded does not turn the result false, so the scene model
    // stays usable without it. Test d->skintoneEngine to learn whether the model is there.
    return true;
}

bool loadSDEngine(LMVENGINE* engine, int id) {
    if (!engine || !engine->data) return false;
    LMVENGINEDATA* d = engine->data;
    if (id == 0) id = kDefaultSceneModel;
    // The model already present satisfies the request.
    if ((d->sceneEngine && aiModelId(d->sceneEngine) == id) || (!d->sceneEngine && id == -1))
        return d->skintoneEngine ? true : loadSDEngineSkintone(engine, id);
    if (!usable(engine)) return false;
    // Both go together because the skin-tone model must match the scene id, and
    // loadSDEngineSkintone loads only into an empty slot. If a later step fails, the engine is
    // left with neither.
    releaseAIModel(d->sceneEngine);
    releaseAIModel(d->skintoneEngine);
    LMVCreateAIEngineFn factory = factoryOf(d);
    if (!factory) return false;
    ILMVAIEngine* model = createModel(factory, inFolder(d, sceneModelFile(id)));
    if (!model) return false;
    LMVAIInfo info{};
    model->getInfo(&info, 0);
    // The file name alone is not trusted: the model must report itself loaded and carry the
    // requested id, otherwise it is released.
    if (info.loaded && info.modelId == id) {
        d->sceneEngine = model;
        return loadSDEngineSkintone(engine, id);
    }
    model->release();
    return false;
}

// Returns the bits of flags whose models are present afterwards, so the result can be a subset:
// flags 0x3 without a loadable dynamic.pnn can give at most 0x1. Returns 0 when the folder,
// library or factory fails.
int LMV_LoadAIEngine(LMVENGINE* engine, int flags, const char* folder) {
    if (!engine || !engine->data) return 0;
    // Only an absolute folder: the engine library is never looked up on the loader's path.
    if (!folder || folder[0] != '/') return 0;
    LMVENGINEDATA* d = engine->data;
    clearEngineData(d, true);
    // The engine keeps its own copy of the folder, and it must be set before the first inFolder
    // call. Later scene model loads read it too.
    d->modelFolder = strdup(folder);
    if (!d->modelFolder) return 0;
    d->aiLibrary = dlopen(inFolder(d, kEngineLibrary).c_str(), RTLD_LOCAL | RTLD_LAZY);
    if (!d->aiLibrary) return 0;
    LMVCreateAIEngineFn factory = factoryOf(d);
    if (!factory) return 0;

    int loaded = 0;
    if (flags & 0x1) {
        loadSDEngine(engine, kDefaultSceneModel);
        // The slot is tested rather than the return value of loadSDEngine, and presets are loaded
        // only once a scene model exists.
        if (d->sceneEngine) {
            loadScenePresetsFromStreamOrFile(engine, nullptr, nullptr, 0, kDefaultSceneModel,
                                             nullptr);
            loaded |= 0x1;
        }
    }
    if (flags & 0x10) {
        d->aicolorNotOwned = 0;
        d->aicolorEngine = createModel(factory, inFolder(d, "aicolor.pnn"));
        if (!d->aicolorEngine) {
            const std::string f(folder);
            // Falls back to a Resources folder beside the given one: /a/models leads to
            // /a/Resources/aicolor.pnn. With a trailing slash, /a/models/ leads to
            // /a/models/Resources/aicolor.pnn instead.
            const std::string parent = f.substr(0, f.find_last_of('/'));
            d->aicolorEngine = createModel(factory, parent + "/Resources/aicolor.pnn");
        }
        if (d->aicolorEngine) loaded |= 0x10;
    }
    if (flags & 0x2) {
        d->dynamicEngine = createModel(factory, inFolder(d, "dynamic.pnn"));
        if (d->dynamicEngine) loaded |= 0x2;
    }
    if (flags & 0x4) {
        d->compositeEngine = createModel(factory, inFolder(d, "composite.pnn"));
        if (d->compositeEngine) loaded |= 0x4;
    }
    if (flags & 0x8) {
        // This id is refused unless the default scene model is present, so 0x8 depends on the 0x1
        // step above having run first. When that step already loaded the skin-tone model, this
        // call changes nothing.
        loadSDEngineSkintone(engine, kDefaultSceneModel);
        if (d->skintoneEngine) loaded |= 0x8;
    }
    if (flags & 0x20) {
        d->faceModelsNotOwned = 0;
        d->fdfrontEngine = createModel(factory, inFolder(d, "fdfront.pnn"));
        d->fdbackEngine = createModel(factory, inFolder(d, "fdback.pnn"));
        d->facemeshEngine = createModel(factory, inFolder(d, "facemesh.pnn"));
        d->faceshapeEngine = createModel(factory, inFolder(d, "faceshape.pnn"));
        // The bit needs all four face models, but those that did load stay in their slots even
        // when one is missing.
        if (d->fdfrontEngine && d->fdbackEngine && d->facemeshEngine && d->faceshapeEngine)
            loaded |= 0x20;
        holdFaceModelsOf(d);
    }
    return loaded;
}

// The engine borrows the models passed in: the NotOwned flags stop later releases, so the caller
// must keep them alive while the engine uses them. The four face models are taken only as a full
// set; if one is null, the present set stays.
void LMV_SetAIEngines(LMVENGINE* engine, ILMVAIEngine* aicolor, ILMVAIEngine* fdfront,
                      ILMVAIEngine* fdback, ILMVAIEngine* facemesh, ILMVAIEngine* faceshape) {
    if (!engine || !engine->data) return;
    LMVENGINEDATA* d = engine->data;
    if (aicolor) {
        if (!d->aicolorNotOwned) releaseUnlessKept(d->aicolorEngine, &aicolor, 1);
        d->aicolorEngine = aicolor;
        d->aicolorNotOwned = 1;
    }
    if (fdfront && fdback && facemesh && faceshape) {
        ILMVAIEngine* const kept[4] = {fdfront, fdback, facemesh, faceshape};
        const bool same = d->fdfrontEngine == fdfront && d->fdbackEngine == fdback &&
                          d->facemeshEngine == facemesh && d->faceshapeEngine == faceshape;
        // The record has to drop the old models before they may be released below. An unchanged
        // set releases nothing, so it can keep its hold.
        if (!same) holdFaceModels(d, nullptr);
        if (!d->faceModelsNotOwned) {
            // Each old model is compared with all four new ones, not just its own slot, because a
            // model may return in a different role, such as the old fdback passed as fdfront.
            releaseUnlessKept(d->fdbackEngine, kept, 4);
            releaseUnlessKept(d->fdfrontEngine, kept, 4);
            releaseUnlessKept(d->facemeshEngine, kept, 4);
            releaseUnlessKept(d->faceshapeEngine, kept, 4);
        }
        d->fdfrontEngine = fdfront;
        d->fdbackEngine = fdback;
        d->facemeshEngine = facemesh;
        d->faceshapeEngine = faceshape;
        d->faceModelsNotOwned = 1;
        holdFaceModelsOf(d);
    }
}

int LMV_LoadAIEngineNative(LMVENGINE* engine, int flags, void* p3, void*, void* p5, void*, void* p7,
                           void*, void* p9, void*, void* p11, void*, void* p13, void*, void* p15) {
    if (!engine || !engine->data) return 0;
    LMVENGINEDATA* d = engine->data;
    if ((flags & 0x2) && p3) releaseAIModel(d->dynamicEngine);
    // Either flag clears both slots, in keeping with the pairing of scene and skin-tone models.
    if ((flags & (0x1 | 0x8)) && p5 && p7) {
        releaseAIModel(d->sceneEngine);
        releaseAIModel(d->skintoneEngine);
    }
    if ((flags & 0x10) && p9) {
        destroyAIEngineAicolor(d);
        // Needed for a borrowed model, which destroyAIEngineAicolor leaves in its slot.
        d->aicolorEngine = nullptr;
    }
    if ((flags & 0x20) && p11 && p13 && p15) {
        destroyAIEngineFacemesh(d);
        // Likewise, borrowed face models survive the call above, and their slots must not keep
        // pointing at them.
        d->fdbackEngine = d->fdfrontEngine = d->facemeshEngine = d->faceshapeEngine = nullptr;
    }
    return 0;
}

}  // extern "C"
