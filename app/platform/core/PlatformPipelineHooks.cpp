// Connects the correction pipeline's platform-object hooks to the platform: the way from a
// pre-calculation to its platform, the bound library, face-mesh data, the processing delegate,
// the skin-segmentation engine, the loaded images and the custom and background masks.
#include <mutex>

#include "ILMVProcessingDelegate.h"
#include "LMVPlatformImpl.h"
#include "LMVPlatformMac.h"
#include "PipelineSeams.h"
#include "PrecalcParams.h"

namespace {

LMVPlatformImpl* platformOf(PrecalcParams* p) {
    if (!p || !p->m_platform) return nullptr;
    return static_cast<LMVPlatformLibrariesOf*>(p->m_platform)->owner;
}

const LMVLibraryEntries* library(LMVPlatformImpl* platform) {
    return platform ? &platform->entries() : nullptr;
}

ILMVProcessingDelegate* processingDelegate(LMVPlatformImpl* platform) {
    return platform ? static_cast<ILMVProcessingDelegate*>(platform->processingDelegate())
                    : nullptr;
}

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

bool imageProperties(LMVPlatformImpl* platform, int* width, int* height) {
    int w = 0, h = 0;
    if (platform && platform->loadedImage()) platform->loadedImage()->getFullWidth(&w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return w > 0 && h > 0;
}

bool getImage(LMVPlatformImpl* platform, LMVImageTransfer* image, bool original, bool full) {
    return platform && platform->GetImage(image, original, full) == 0;
}

const uint8_t* customMask(LMVPlatformImpl* platform, int width, int height) {
    LMVImageTransfer mask;
    if (!platform || !platform->getCustomMask(&mask, width, height)) return nullptr;
    return mask.data[0];
}

const uint8_t* loadedBGMask(LMVPlatformImpl* platform, LMVParams* params, bool fullRes) {
    if (!platform || !platform->loadedImage()) return nullptr;
    return platform->loadedImage()->getBGMaskforParams(params, fullRes);
}

}  // namespace

// Installed by every new platform, so hooks that were put back to their defaults (as tests of
// the pipeline do) are installed again; written only when they differ.
void installPlatformPipelineHooks() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    PipelineSeams& s = pipelineSeams();
    if (s.precalcPlatform == platformOf && s.loadedBGMask == loadedBGMask) return;
    s.precalcPlatform = platformOf;
    s.library = library;
    s.processingDelegate = processingDelegate;
    s.faceMesh = faceMesh;
    s.skinSegmentation = skinSegmentation;
    s.imageProperties = imageProperties;
    s.getImage = getImage;
    s.customMask = customMask;
    s.loadedBGMask = loadedBGMask;
}
