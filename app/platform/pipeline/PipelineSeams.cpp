/*
 * Holds the table of function pointers through which the correction pipeline reaches its outside
 * services. The functions in the unnamed namespace are the default hooks, defaults() gathers them
 * into a table, and gSeams is the one live copy. pipelineSeams() hands out that copy for
 * modification, and the library lookups at the end read it on each call, so a replaced hook takes
 * effect at once.
 */
#include "PipelineSeams.h"

#include <new>

#include "FaceKit.h"
#include "LMVLibraryEntries.h"
#include "PipelineFormats.h"
#include "PrecalcParams.h"

namespace {

// ---- Pre-calculation, red-eye library and face kit: the real objects.

LMVPlatformImpl* noPlatform(PrecalcParams*) {
    // Returned even for a pre-calculation that has a platform of its own, so libraryOf yields the
    // empty table until this hook is replaced.
    return nullptr;
}
LMVPROFILE* profileOf(PrecalcParams* p) {
    return p ? p->getLMVProfile() : nullptr;
}
void tablesOf(PrecalcParams* p, const int32_t** g, const int32_t** l, const int32_t** f) {
    *g = p ? p->m_dynamicCurves : nullptr;
    *l = p ? p->m_dynamicLocal : nullptr;
    *f = p ? reinterpret_cast<const int32_t*>(p->m_dynamicExtra) : nullptr;
}
ILMVAIEngine* dynamicEngineOf(PrecalcParams* p) {
    return p ? p->m_aiEngineDynamic : nullptr;
}
PrecalcParams* freshFrom(PrecalcParams* given, const LumoraImageTransfer* image, void* host,
                         bool doLM, ILMVAIEngine* dynamicEngine) {
    // The platform comes from the given pre-calculation and the pixels from the image, so neither
    // can be missing.
    if (!given || !image) return nullptr;
    PrecalcParams* fresh = new (std::nothrow) PrecalcParams(given->m_platform);
    if (!fresh) return nullptr;
    LMVImageTransfer view = toPlatformTransfer(*image);
    // Its result is not looked at: without a profile the library pass does nothing.
    fresh->precalculateParams(&view, &view, nullptr, -1, std::string(), false, host, doLM, false,
                              false, false, false, false, false, 0, nullptr, 0, std::string(),
                              dynamicEngine);
    // Ownership passes to the caller, who gives the object back through the releasePrecalc hook;
    // the default one deletes it.
    return fresh;
}
void releaseFresh(PrecalcParams* p) {
    delete p;
}
bool redEyesOf(PrecalcParams* p) {
    return p && p->redeyeDetected();
}
void* redEyeListOf(PrecalcParams* p, int width) {
    return p ? p->getReList(width) : nullptr;
}
bool listEmpty(void* list) {
    const RE_LIST* head = static_cast<const RE_LIST*>(list);
    // The list is circular around its head: a head whose next is itself holds no regions. A null
    // head or a null next also counts as empty.
    return !head || head->next == head || !head->next;
}
void* retouchProfileOf(PrecalcParams* p) {
    return p ? p->m_retouchProfile : nullptr;
}
uint32_t correctRegions(PrecalcParams* p, RE_IMAGE* image, void* list) {
    // Uses the platform stored in the pre-calculation directly, not the precalcPlatform hook, so
    // replacing that hook does not redirect this call.
    if (!p || !p->m_platform) return kRedEyeMissing;
    return p->m_platform->redEye.fnReCorrectRegions(image, static_cast<RE_LIST*>(list), nullptr,
                                                    nullptr, 0);
}
bool faceKit(ParametersLM* run, const LumoraImageTransfer* image, bool isBGR, bool first,
             bool second, PrecalcParams* precalc) {
    if (!image) return false;
    const LMVImageTransfer view = toPlatformTransfer(*image);
    return SFB_Process(run, &view, isBGR, first, second, precalc);
}

// ---- Platform object: not available until it installs its hooks.

const LMVLibraryEntries* noLibrary(LMVPlatformImpl*) {
    return nullptr;
}
ILMVProcessingDelegate* noDelegate(LMVPlatformImpl*) {
    return nullptr;
}
FaceMeshData noFaces(LMVPlatformImpl*) {
    return FaceMeshData();
}
ILMVAIEngine* noSkinSegmentation(LMVPlatformImpl*) {
    return nullptr;
}
bool noProperties(LMVPlatformImpl*, int* w, int* h) {
    // Zeroes the sizes as well as returning false, so a caller that reads them anyway finds
    // defined values.
    if (w) *w = 0;
    if (h) *h = 0;
    return false;
}
bool noImage(LMVPlatformImpl*, LMVImageTransfer*, bool, bool) {
    return false;
}
const uint8_t* noCustomMask(LMVPlatformImpl*, int, int) {
    return nullptr;
}
const uint8_t* noBGMask(LMVPlatformImpl*, LMVParams*, bool) {
    return nullptr;
}
void noHostProgress(void*, int, int) {}
void* noHostBuffer(void*, size_t) {
    return nullptr;
}
void noHostRelease(void*, void*) {}
StageResult asEnded(const char*, StageResult result) {
    return result;
}

PipelineSeams defaults() {
    // The members have no initial values, so a hook added to PipelineSeams needs an assignment
    // here; otherwise its pointer is indeterminate.
    PipelineSeams s;
    s.precalcPlatform = noPlatform;
    s.precalcProfile = profileOf;
    s.precalcDynamicTables = tablesOf;
    s.precalcDynamicEngine = dynamicEngineOf;
    s.freshPrecalc = freshFrom;
    s.releasePrecalc = releaseFresh;
    s.redeyeDetected = redEyesOf;
    s.redEyeList = redEyeListOf;
    s.redEyeListEmpty = listEmpty;
    s.retouchProfile = retouchProfileOf;
    s.reCorrectRegions = correctRegions;
    s.library = noLibrary;
    s.processingDelegate = noDelegate;
    s.faceMesh = noFaces;
    s.skinSegmentation = noSkinSegmentation;
    s.imageProperties = noProperties;
    s.getImage = noImage;
    s.customMask = noCustomMask;
    s.loadedBGMask = noBGMask;
    s.hostProgress = noHostProgress;
    s.hostAllocate = noHostBuffer;
    s.hostRelease = noHostRelease;
    s.sfbProcess = faceKit;
    s.stageEnded = asEnded;
    return s;
}

PipelineSeams gSeams = defaults();

}  // namespace

PipelineSeams& pipelineSeams() {
    return gSeams;
}

void resetPipelineSeams() {
    // Assigns into the existing object, so references obtained earlier from pipelineSeams() stay
    // valid and see the defaults.
    gSeams = defaults();
}

const LMVLibraryEntries& libraryOfPlatform(LMVPlatformImpl* platform) {
    // One shared empty table with static lifetime, so the returned reference remains valid after
    // the call.
    static const LMVLibraryEntries empty;
    const LMVLibraryEntries* entries = gSeams.library(platform);
    return entries ? *entries : empty;
}

const LMVLibraryEntries& libraryOf(PrecalcParams* precalc) {
    // Two hooks take part: the first finds the platform, the second its entries. With the defaults
    // both answer null and the result is the empty table.
    return libraryOfPlatform(gSeams.precalcPlatform(precalc));
}
