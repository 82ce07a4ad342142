/*
 * Classifies images with an engine's AI models and keeps the scene-preset XML that belongs to its
 * scene model. Loading parses a file, a text or the model's embedded data, checks it against the
 * scene model and hands the document to the engine; reading a preset later rebuilds the preset
 * list from that document. Classification runs in two halves: ClassifyPixels calls
 * doSceneDetection per model and gathers the results, then StoreImageClasses copies them to the
 * image parameters and the engine's last scene. Skin tone builds on the scene result, so the scene
 * must be classified first.
 */
#include "scenes.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lmv_internal.h"
#include "presets.h"

using tinyxml2::XMLDocument;

namespace {

// Frees the list on every return path. Pointers found by findUid point into it and are valid only
// while this object lives.
struct PresetList {
    tagLMVPRESET* head = nullptr;
    ~PresetList() { ReleaseLMVPRESET(head); }
};

XMLDocument* documentOf(const LMVENGINEDATA* d) {
    return static_cast<XMLDocument*>(d->scenePresets);
}

// Presets of a parsed document (groups or plain), as the preset reader lists them.
tagLMVPRESET* presetsOf(XMLDocument* doc) {
    // The error code is dropped; callers judge by whether the list is empty.
    int error = 0;
    return ImportPresetXML(doc, 0, &error);
}

// Embedded scene-preset text of a model, or empty.
std::string embeddedText(ILMVAIEngine* model) {
    if (!model) return {};
    // Two calls: with a null buffer the model reports the size, then it fills a buffer of that
    // size.
    int32_t size = 0;
    if (!model->getEmbeddedData(&size, nullptr) || size <= 0) return {};
    std::string text(static_cast<size_t>(size), '\0');
    if (!model->getEmbeddedData(&size, text.data())) return {};
    // Cuts the text at its first zero byte. The scan stays in bounds because a std::string ends
    // with a terminator even when the data has none.
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool modelUsable(ILMVAIEngine* model) {
    if (!model) return false;
    LMVAIInfo info{};
    model->getInfo(&info, 0);
    return info.kind != 1;
}

const tagLMVPRESET* findUid(const tagLMVPRESET* list, int32_t uid) {
    for (const tagLMVPRESET* p = list; p; p = p->next)
        if (p->uid == uid) return p;
    return nullptr;
}

// Must agree with bytesPerPixel: format 4 sets all three flags, so four channels of two bytes make
// 8. A format outside 0..7 clears all three, which matches the fallback of 3 bytes there.
void imageFlags(int32_t format, int32_t& is16, int32_t& bgr, int32_t& alpha) {
    is16 = format == 3 || format == 4 || format == 6 || format == 7;
    bgr = format == 0 || format == 3 || format == 4 || format == 5;
    alpha = format == 2 || format == 4 || format == 5 || format == 7;
}

int32_t bytesPerPixel(int32_t format) {
    static const int32_t kBytes[8] = {3, 3, 4, 6, 8, 4, 6, 8};
    return format >= 0 && format < 8 ? kBytes[format] : 3;
}

}  // namespace

void DeleteScenePresets(void* document) {
    // Deleting through the real type is what runs the document's destructor. Null is fine, so a
    // load may call this when nothing was loaded before.
    delete static_cast<XMLDocument*>(document);
}

void doSceneDetection(LMVAIResult* out, ILMVAIEngine* model, const LMVIMAGE* image,
                      const LMVAIResult* metadata) {
    *out = LMVAIResult{};
    // The result is already cleared here, so callers see each early return as valid being 0.
    if (!model || !image || !image->data || image->width <= 0 || image->height <= 0) return;
    LMVAIInfo info{};
    model->getInfo(&info, 0);
    int32_t is16, bgr, alpha;
    imageFlags(image->format, is16, bgr, alpha);
    const LMVIMAGE* input = image;
    LMVIMAGE copy{};
    // Declared outside the block because the resized copy only borrows this buffer and the model
    // reads it further down.
    std::vector<uint8_t> pixels;
    if (info.resize && info.inputSize > 0) {
        int32_t w, h;
        if (!modelInputSize(info, image->width, image->height, &w, &h)) return;
        // Rows are packed without padding: format 5 at a width of 200 gives 4 * 200 = 800 bytes.
        const int32_t stride = bytesPerPixel(image->format) * w;
        pixels.resize(static_cast<size_t>(stride) * h);
        copy = {w, h, stride, image->format, pixels.data()};
        if (LMV_Resize(image, &copy) != 0) return;
        input = &copy;
    }
    if (metadata)
        model->runWithMetadata(out, input->data, input->width, input->height, input->stride, is16,
                               bgr, alpha, *metadata);
    else
        model->run(out, input->data, input->width, input->height, input->stride, is16, bgr, alpha,
                   nullptr, nullptr, nullptr);
}

// Takes exactly one source: path, text, or the scene model's embedded data when both are null;
// giving both is refused. The former document is dropped before the new one is accepted, so a load
// that fails after parsing leaves the engine without presets. groupUid then still receives the
// group read, or -1 if there was none.
int loadScenePresetsFromStreamOrFile(LMVENGINE* engine, const char* path, const char* text,
                                     int length, int modelId, int* groupUid) {
    if ((path && text) || !engine || !engine->data) return LMV_ERR_PROFILE;
    LMVENGINEDATA* d = engine->data;
    auto doc = std::make_unique<XMLDocument>();
    bool parsed = false;
    if (path) {
        parsed = doc->LoadFile(path) == tinyxml2::XML_SUCCESS;
    } else if (text) {
        // The length bounds the parse, so the text needs no terminator.
        parsed =
            length > 0 && doc->Parse(text, static_cast<size_t>(length)) == tinyxml2::XML_SUCCESS;
    } else if (d->sceneEngine) {
        const std::string embedded = embeddedText(d->sceneEngine);
        parsed = !embedded.empty() && doc->Parse(embedded.c_str()) == tinyxml2::XML_SUCCESS;
    }
    DeleteScenePresets(d->scenePresets);
    d->scenePresets = nullptr;
    // Stands when nothing was parsed or the list is empty. ClassifyPixels compares this version
    // with 6 to decide whether a scene request includes skin tone.
    d->scenePresetVersion = 6;
    int32_t group = -1;
    if (parsed) {
        PresetList list{presetsOf(doc.get())};
        if (list.head) {
            // The first preset speaks for the whole document, for both group and version.
            group = list.head->groupUuid;
            d->scenePresetVersion = list.head->LMVersion;
        }
    }
    if (groupUid) *groupUid = group;
    // Without a scene engine, parsing alone decides. Presets from outside must fit the model: if
    // group 7 meets a usable model with id 7, that model stays; with id 9, loadSDEngine is asked
    // for 7. Embedded presets go by the caller's modelId instead.
    bool ok;
    if (!d->sceneEngine)
        ok = parsed;
    else if (path || text)
        ok = parsed && ((group == aiModelId(d->sceneEngine) && modelUsable(d->sceneEngine)) ||
                        loadSDEngine(engine, group));
    else
        ok = parsed && loadSDEngine(engine, modelId);
    if (ok) {
        // Ownership passes to the engine here; on failure the unique_ptr frees the document.
        d->scenePresets = doc.release();
        return 0;
    }
    return (path || text) ? LMV_ERR_SCENE_MODEL : LMV_ERR_PROFILE;
}

// Only reads the engine data and returns its findings by value, so no parameters or last scene
// change until StoreImageClasses runs. Whatever was not requested or gave no valid result keeps
// the defaults of ImageClasses, such as class -1.
ImageClasses ClassifyPixels(LMVENGINE* aiEngines, const LMVIMAGE* image, uint32_t flags) {
    ImageClasses c;
    LMVENGINEDATA* ai = aiEngines ? aiEngines->data : nullptr;
    if (!ai) return c;
    c.engines = true;
    c.scenePresetVersion = ai->scenePresetVersion;
    // Kept at function scope because the skin-tone step passes it on.
    LMVAIResult scene{};
    if ((flags & 0x200) && ai->sceneEngine) {
        doSceneDetection(&scene, ai->sceneEngine, image, nullptr);
        if (scene.valid) {
            c.sceneClass = scene.value1;
            c.sceneConfidence = scene.value2;
            c.sceneExtra = scene.extra;
            c.sceneFound = true;
        }
    }
    if ((flags & 0x400) && ai->compositeEngine) {
        LMVAIResult r{};
        doSceneDetection(&r, ai->compositeEngine, image, nullptr);
        if (r.valid) c.compositeClass = r.value1;
    }
    // A scene request brings skin tone along only from preset version 6; 0x800 asks for it at any
    // version. Both need a scene class of 0 or more, which only the 0x200 step above supplies.
    const bool skintone = (flags & 0x800) || ((flags & 0x200) && ai->scenePresetVersion >= 6);
    if (skintone && ai->skintoneEngine && c.sceneClass >= 0) {
        // From here 0 means the step was reached without a skin-tone result, for instance because
        // isSkintone refused the scene; -1 means it was not reached.
        c.skintoneType = 0;
        LMVAIResult sceneResult = scene;
        sceneResult.value1 = c.sceneClass;
        sceneResult.value2 = c.sceneConfidence;
        sceneResult.extra = c.sceneExtra;
        if (ai->skintoneEngine->isSkintone(sceneResult)) {
            // Filled by position: the scene class is the first word and the extra flag the sixth.
            // Passing it makes doSceneDetection choose runWithMetadata.
            LMVAIResult meta{c.sceneClass, 0, 0, 0, 1, c.sceneExtra};
            LMVAIResult r{};
            doSceneDetection(&r, ai->skintoneEngine, image, &meta);
            if (r.valid) c.skintoneType = r.value1;
        }
    }
    if (flags & 0x1000) {
        // Set even without an AI-colour model, so that StoreImageClasses still resets those
        // fields.
        c.aicolorAsked = true;
        if (ai->aicolorEngine) {
            LMVAIResult r{};
            doSceneDetection(&r, ai->aicolorEngine, image, nullptr);
            if (r.valid) {
                // Scales so that 65025 becomes about 1, then applies a 0.45 power. The results are
                // percentages around that point: 65025 gives about 0, and half of it gives 0.732,
                // so about -26.8.
                auto power = [](int32_t x) {
                    return std::pow(static_cast<float>(x) * 1.53787e-5f, 0.45f);
                };
                c.aicolorRed = (static_cast<double>(power(r.value1)) - 1.0) * 100.0;
                c.aicolorBlue = (static_cast<double>(power(r.value3)) - 1.0) * 100.0;
                c.aicolorValid = 1;
            }
        }
    }
    return c;
}

void StoreImageClasses(LMIMAGEPARAM* p, LMVENGINE* engine, const ImageClasses& c) {
    if (!p) return;
    // Written even when nothing was found, so the defaults replace values from an earlier image.
    p->sceneClass = c.sceneClass;
    p->sceneConfidence = c.sceneConfidence;
    p->sceneAuxiliary = 0;
    p->sceneExtra = c.sceneExtra;
    p->compositeClass = c.compositeClass;
    p->skintoneType = c.skintoneType;
    if (!c.engines) return;
    p->scenePresetVersion = c.scenePresetVersion;
    // A failed detection keeps the engine's previous last scene. The engine written here is the
    // caller's, not the one holding the AI models.
    if (c.sceneFound && engine && engine->data) {
        engine->data->lastSceneClass = c.sceneClass;
        engine->data->lastSceneConfidence = c.sceneConfidence;
    }
    if (c.aicolorAsked) {
        p->aicolorDensity = p->aicolorGreen = 0;
        p->aicolorRed = c.aicolorRed;
        p->aicolorBlue = c.aicolorBlue;
        p->aicolorContrast = p->aicolorSaturation = 0;
        p->aicolorGamma = 1.0;
        p->aicolorValid = c.aicolorValid;
    }
}

void ClassifyImage(LMIMAGEPARAM* p, LMVENGINE* engine, LMVENGINE* aiEngines, const LMVIMAGE* image,
                   uint32_t flags) {
    // Checked before the models run, as their results would have nowhere to go.
    if (!p) return;
    StoreImageClasses(p, engine, ClassifyPixels(aiEngines, image, flags));
}

extern "C" {

int LMV_LoadScenePresets(LMVENGINE* engine, const char* path, int modelId, int* groupUid) {
    // A null path selects the scene model's embedded presets.
    return loadScenePresetsFromStreamOrFile(engine, path, nullptr, 0, modelId, groupUid);
}

int LMV_LoadScenePresetsFromStream(LMVENGINE* engine, const char* text, int length, int modelId,
                                   int* groupUid) {
    return loadScenePresetsFromStreamOrFile(engine, nullptr, text, length, modelId, groupUid);
}

// Follows a redirect one step only: if scene 5 has mapto 12, preset 12 is read, and a missing 12
// is an error. Only an unknown scene id falls back to the group default.
int LMV_ReadScenePreset(LMVPARAM* out, LMVENGINE* engine, int sceneId) {
    if (!engine || !engine->data || !engine->data->scenePresets) return LMV_ERR_NO_PRESET;
    PresetList list{presetsOf(documentOf(engine->data))};
    const tagLMVPRESET* found = findUid(list.head, sceneId);
    if (found && found->mapto >= 0) {
        found = findUid(list.head, found->mapto);
    } else if (!found) {
        // The group default is taken from the last preset in the list.
        const tagLMVPRESET* last = list.head;
        while (last && last->next) last = last->next;
        if (last && last->groupDefaultUid >= 0) found = findUid(list.head, last->groupDefaultUid);
    }
    if (!found) return LMV_ERR_NO_PRESET;
    ReadPresets(found, out);
    return 0;
}

int LMV_GetScene(const LMVPROFILE* profile, int* auxiliary) {
    const LMIMAGEPARAM* p = profile->imageParams;
    if (auxiliary) *auxiliary = p->sceneAuxiliary;
    // Up to preset version 5 the extra flag is folded into the id: class 12 is returned as 1012.
    return p->sceneClass + (p->scenePresetVersion <= 5 && p->sceneExtra ? 1000 : 0);
}

void LMV_GetLastSceneProperties(const LMVENGINE* engine, int* sceneClass, int* confidence) {
    const bool have = engine && engine->data;
    if (sceneClass) *sceneClass = have ? engine->data->lastSceneClass : -1;
    if (confidence) *confidence = have ? engine->data->lastSceneConfidence : 0;
}

int LMV_DetectCompositeImage(LMVIMAGE* image, LMVENGINE* aiEngines) {
    if (!aiEngines || !aiEngines->data) return LMV_ERR_CANCELLED;
    LMVAIResult r{};
    doSceneDetection(&r, aiEngines->data->compositeEngine, image, nullptr);
    // Only classes 0 to 2 are accepted and are returned as 2 to 4. A missing composite model ends
    // here too, since the result stays invalid.
    if (!r.valid || r.value1 < 0 || r.value1 > 2) return LMV_ERR_CANCELLED;
    return r.value1 + 2;
}

// Reads the model's embedded presets, not the document loaded into the engine. The index counts
// only presets that pass the filter in the loop, so it is not a position in the raw list.
bool LMV_GetSceneDescription(LMVENGINE* engine, int index, LMVSCENEDESCRIPTION* out) {
    if (!engine || !engine->data || index < 0 || !out) return false;
    // Cleared early so that later failures leave an empty name.
    out->name[0] = '\0';
    ILMVAIEngine* model = engine->data->sceneEngine;
    if (!modelUsable(model)) return false;
    const std::string text = embeddedText(model);
    if (text.empty()) return false;
    XMLDocument doc;
    if (doc.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) return false;
    PresetList list{presetsOf(&doc)};
    int count = 0;
    for (const tagLMVPRESET* p = list.head; p; p = p->next) {
        // Ids above 1000 and redirected presets take up no index.
        if (p->uid > 1000 || p->mapto >= 0) continue;
        if (count++ != index) continue;
        out->sceneId = p->uid;
        const char* name = p->name.text ? p->name.text : "";
        // Copies at most 250 bytes and zero-fills a shorter name; the terminator set next covers
        // names that are cut.
        std::strncpy(out->name, name, 250);
        out->name[250] = '\0';
        return true;
    }
    return false;
}

bool LMV_GetSceneDetectionEngineInfo(LMVENGINE* engine, int* modelId, int* sceneIds, int* count) {
    if (modelId) *modelId = -1;
    if (!engine || !engine->data) return false;
    ILMVAIEngine* model = engine->data->sceneEngine;
    if (!modelUsable(model)) return false;
    if (modelId) *modelId = aiModelId(model);
    // The embedded text is fetched only if a count is wanted; otherwise the model id alone is a
    // success.
    const std::string text = count ? embeddedText(model) : std::string();
    if (!count || text.empty()) return true;
    XMLDocument doc;
    // Saved first because the same variable carries the capacity in and the total out.
    const int capacityIn = *count;
    *count = 0;
    if (doc.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) return false;
    PresetList list{presetsOf(&doc)};
    // With a buffer, *count is its capacity on entry; without one it is a size query.
    const int capacity = sceneIds ? std::max(capacityIn, 0) : 0;
    int n = 0;
    for (const tagLMVPRESET* p = list.head; p; p = p->next) {
        // Counting goes on past the capacity: 3 slots and 10 presets write 3 ids and report 10.
        // Redirected presets and ids above 1000 count here, unlike in LMV_GetSceneDescription.
        if (n < capacity) sceneIds[n] = p->uid;
        ++n;
    }
    *count = n;
    return n > 0;
}

}  // extern "C"
