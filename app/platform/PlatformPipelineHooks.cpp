// Connects the correction pipeline's hooks to the platform objects: the pre-calculation, the
// bound library, the red-eye library, the face kit, face-mesh data and the loaded images.
#include <algorithm>
#include <cstring>
#include <string>
#include <mutex>

#include "FaceKit.h"
#include "ILMVProcessingDelegate.h"
#include "LMVPlatformImpl.h"
#include "LMVPlatformMac.h"
#include "PipelineSeams.h"
#include "PrecalcParams.h"
#include "imageparam.h"

namespace {

// The cast is not checked at run time: m_platform must point to the libraries part of an
// LMVPlatformLibrariesOf, whose owner leads back to the platform object.
LMVPlatformImpl* platformOf(PrecalcParams* p) {
    if (!p || !p->m_platform) return nullptr;
    return static_cast<LMVPlatformLibrariesOf*>(p->m_platform)->owner;
}

LMVPROFILE* profileOf(PrecalcParams* p) {
    return p ? p->getLMVProfile() : nullptr;
}

// The tables are lent, not copied, so they can be used only as long as the pre-calculation lives.
// A null pre-calculation sets each requested output to null.
void dynamicTables(PrecalcParams* p, const int32_t** global, const int32_t** local,
                   const int32_t** fusion) {
    if (global) *global = p ? p->m_dynamicCurves : nullptr;
    if (local) *local = p ? p->m_dynamicLocal : nullptr;
    if (fusion) *fusion = p ? reinterpret_cast<const int32_t*>(p->m_dynamicExtra) : nullptr;
}

ILMVAIEngine* dynamicEngine(PrecalcParams* p) {
    return p ? p->m_aiEngineDynamic : nullptr;
}

bool redeyeDetected(PrecalcParams* p) {
    return p && p->redeyeDetected();
}

void* redEyeList(PrecalcParams* p, int width) {
    return p ? p->getReList(width) : nullptr;
}

// The head is only an anchor and carries no entry. A list whose head links to nothing or back to
// itself is empty.
bool redEyeListEmpty(void* list) {
    const RE_LIST* head = static_cast<const RE_LIST*>(list);
    return !head || !head->next || head->next == head;
}

void* retouchProfile(PrecalcParams* p) {
    return p ? p->m_retouchProfile : nullptr;
}

const LMVLibraryEntries* library(LMVPlatformImpl* platform) {
    return platform ? &platform->entries() : nullptr;
}

ILMVProcessingDelegate* processingDelegate(LMVPlatformImpl* platform) {
    return platform ? static_cast<ILMVProcessingDelegate*>(platform->processingDelegate())
                    : nullptr;
}

// Without a platform, set detection data or at least one face, the result is a default-constructed
// FaceMeshData. The count covers the detected faces, while the other data is requested for index
// 0.
FaceMeshData faceMesh(LMVPlatformImpl* platform) {
    FaceMeshData data;
    DetectionData* d = platform ? platform->detectionData() : nullptr;
    if (!d || !d->isSet() || d->faceMeshFaceCount() < 1) return data;
    data.faceCount = d->faceMeshFaceCount();
    data.landmarks = d->facemeshLandmarks(0);
    data.blendShapes = d->blendshape(0);
    data.skinTypes = d->skintype(0);
    return data;
}

ILMVAIEngine* skinSegmentation(LMVPlatformImpl* platform) {
    return platform ? platform->getAiengineSkinsegm() : nullptr;
}

// Repacks the descriptor into the red-eye library's own structure. The pixel pointer is shared, so
// the library works on the caller's buffer. A missing platform or descriptor returns
// kRedEyeMissing without a call.
uint32_t reCorrectRegions(LMVPlatformImpl* platform, RedEyeImageDesc* desc, void* list) {
    if (!platform || !desc) return kRedEyeMissing;
    RE_IMAGE image;
    // Zeroed first so that fields not set below do not hold stack garbage.
    std::memset(&image, 0, sizeof image);
    image.size = sizeof(RE_IMAGE);
    image.width = desc->width;
    image.height = desc->height;
    image.format = uint32_t(desc->format);
    image.stride = desc->stride;
    image.pixels = desc->pixels;
    return platform->redEye().fnReCorrectRegions(&image, static_cast<RE_LIST*>(list), nullptr,
                                                 nullptr, 0);
}

// Works on local sizes so that either output may be null. Outputs that are given are written even
// on failure, as 0 when no image is loaded, and both sizes must be positive for success.
bool imageProperties(LMVPlatformImpl* platform, int* width, int* height) {
    int w = 0, h = 0;
    if (platform && platform->loadedImage()) platform->loadedImage()->getFullWidth(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return w > 0 && h > 0;
}

// GetImage reports success as 0, which becomes true here.
bool getImage(LMVPlatformImpl* platform, LMVImageTransfer* image, bool original, bool full) {
    return platform && platform->GetImage(image, original, full) == 0;
}

// Only the first plane's pointer leaves this function; the structure around it is local, and the
// pixels are not copied.
const uint8_t* customMask(LMVPlatformImpl* platform, int width, int height) {
    LMVImageTransfer mask;
    if (!platform || !platform->getCustomMask(&mask, width, height)) return nullptr;
    return mask.data[0];
}

const uint8_t* loadedBGMask(LMVPlatformImpl* platform, LMVParams* params, bool fullRes) {
    if (!platform || !platform->loadedImage()) return nullptr;
    return platform->loadedImage()->getBGMaskforParams(params, fullRes);
}

// Describes an interleaved pipeline buffer for the platform without copying it. Red and blue must
// both be set, since the start of the buffer is taken from them.
LMVImageTransfer transferOf(const LumoraImageTransfer& image, bool isBGR) {
    LMVImageTransfer t;
    std::memset(&t, 0, sizeof t);
    t.format = image.depth;
    t.width = image.width;
    t.height = image.height;
    t.stride = image.stride;
    const int sample = image.depth == 1 ? 2 : 1;
    // The platform field receives samples per pixel here: a 16-bit pixel of 8 bytes gives 4 and
    // therefore alpha, one of 6 bytes gives 3.
    t.bytesPerPixel = image.bytesPerPixel / sample;
    t.hasAlpha = t.bytesPerPixel == 4;
    t.isBGR = isBGR;
    // The lower address is the first sample in either channel order: with blue at byte 0 and red
    // at byte 2, the buffer starts at blue.
    t.data[0] = std::min(image.red, image.blue);
    t.data[1] = t.data[0] + sample;
    t.data[2] = t.data[0] + 2 * sample;
    return t;
}

// A pre-calculation of the pipeline's current buffer, for the given one's platform.
PrecalcParams* freshPrecalc(PrecalcParams* given, const LumoraImageTransfer* image, void* host,
                            bool doLM, ILMVAIEngine* dynamicEngine) {
    if (!given || !given->m_platform || !image) return nullptr;
    LMVImageTransfer t = transferOf(*image, false);
    // The new object uses the given one's platform and belongs to the caller, who must hand it to
    // releasePrecalc.
    PrecalcParams* fresh = new PrecalcParams(given->m_platform);
    // The same transfer serves as both image arguments. Only the host, doLM and the dynamic engine
    // come from the caller; the remaining settings are fixed.
    fresh->precalculateParams(&t, &t, nullptr, -1, std::string(), false, host, doLM, false,
                              false, false, false, false, false, 0, nullptr, 0, std::string(),
                              dynamicEngine);
    return fresh;
}

// Counterpart of freshPrecalc: it accepts null and must not be given a pre-calculation that
// someone else still owns.
void releasePrecalc(PrecalcParams* precalc) {
    delete precalc;
}

bool sfbProcess(ParametersLM* run, const LumoraImageTransfer* image, bool isBGR, bool first,
                bool second, PrecalcParams* precalc) {
    if (!image) return false;
    LMVImageTransfer t = transferOf(*image, isBGR);
    return SFB_Process(run, &t, isBGR, first, second, precalc);
}

}  // namespace

// Replaces the defaults with the functions above. The three host entries for progress, allocation
// and release are not touched here and keep whatever they hold.
void installPlatformPipelineHooks() {
    // The flag lasts for the whole process, so calling this again after resetPipelineSeams does
    // not put the hooks back. Threads that call at the same time wait until the table is filled.
    static std::once_flag once;
    std::call_once(once, [] {
        PipelineSeams& s = pipelineSeams();
        s.precalcPlatform = platformOf;
        s.precalcProfile = profileOf;
        s.precalcDynamicTables = dynamicTables;
        s.precalcDynamicEngine = dynamicEngine;
        s.freshPrecalc = freshPrecalc;
        s.releasePrecalc = releasePrecalc;
        s.redeyeDetected = redeyeDetected;
        s.redEyeList = redEyeList;
        s.redEyeListEmpty = redEyeListEmpty;
        s.retouchProfile = retouchProfile;
        s.library = library;
        s.processingDelegate = processingDelegate;
        s.faceMesh = faceMesh;
        s.skinSegmentation = skinSegmentation;
        s.reCorrectRegions = reCorrectRegions;
        s.imageProperties = imageProperties;
        s.getImage = getImage;
        s.customMask = customMask;
        s.loadedBGMask = loadedBGMask;
        s.sfbProcess = sfbProcess;
    });
}
