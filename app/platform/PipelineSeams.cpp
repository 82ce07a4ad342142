/*
 * Holds the table of functions through which the pipeline reaches its platform, filled at start
 * with defaults that report nothing available. Callers can therefore use an entry without a null
 * check. pipelineSeams gives out the table itself, so assignments through it take effect at once.
 * The table has no lock, so entries must be in place before other threads call them.
 */
#include "PipelineSeams.h"

#include "LMVLibraryEntries.h"

namespace {

LMVPlatformImpl* noPlatform(PrecalcParams*) { return nullptr; }
LMVPROFILE* noProfile(PrecalcParams*) { return nullptr; }
// Each output is optional, and those given are cleared so that the caller does not read an unset
// pointer.
void noTables(PrecalcParams*, const int32_t** g, const int32_t** l, const int32_t** f) {
    if (g)
        *g = nullptr;
    if (l)
        *l = nullptr;
    if (f)
        *f = nullptr;
}
ILMVAIEngine* noDynamicEngine(PrecalcParams*) { return nullptr; }
PrecalcParams* noFreshPrecalc(PrecalcParams*, const LumoraImageTransfer*, void*, bool,
                              ILMVAIEngine*) {
    return nullptr;
}
void noRelease(PrecalcParams*) {}
bool noRedEyes(PrecalcParams*) { return false; }
void* noList(PrecalcParams*, int) { return nullptr; }
// Agrees with noList: a null list counts as empty.
bool listEmpty(void*) { return true; }
void* noRetouchProfile(PrecalcParams*) { return nullptr; }
const LMVLibraryEntries* noLibrary(LMVPlatformImpl*) { return nullptr; }
ILMVProcessingDelegate* noDelegate(LMVPlatformImpl*) { return nullptr; }
FaceMeshData noFaces(LMVPlatformImpl*) { return FaceMeshData(); }
ILMVAIEngine* noSkinSegmentation(LMVPlatformImpl*) { return nullptr; }
uint32_t noRedEyeLibrary(LMVPlatformImpl*, RedEyeImageDesc*, void*) { return 0xC0000005u; }
bool noProperties(LMVPlatformImpl*, int* w, int* h) {
    if (w)
        *w = 0;
    if (h)
        *h = 0;
    return false;
}
bool noImage(LMVPlatformImpl*, LMVImageTransfer*, bool, bool) { return false; }
const uint8_t* noCustomMask(LMVPlatformImpl*, int, int) { return nullptr; }
const uint8_t* noBGMask(LMVPlatformImpl*, LMVParams*, bool) { return nullptr; }
void noHostProgress(void*, int, int) {}
void* noHostBuffer(void*, size_t) { return nullptr; }
void noHostRelease(void*, void*) {}
bool noFaceKit(ParametersLM*, const LumoraImageTransfer*, bool, bool, bool, PrecalcParams*) {
    return false;
}

// Serves both the first fill and the reset. A seam added to the struct needs a default here,
// because entries are called unchecked.
PipelineSeams defaults() {
    PipelineSeams s;
    s.precalcPlatform = noPlatform;
    s.precalcProfile = noProfile;
    s.precalcDynamicTables = noTables;
    s.precalcDynamicEngine = noDynamicEngine;
    s.freshPrecalc = noFreshPrecalc;
    s.releasePrecalc = noRelease;
    s.redeyeDetected = noRedEyes;
    s.redEyeList = noList;
    s.redEyeListEmpty = listEmpty;
    s.retouchProfile = noRetouchProfile;
    s.library = noLibrary;
    s.processingDelegate = noDelegate;
    s.faceMesh = noFaces;
    s.skinSegmentation = noSkinSegmentation;
    s.reCorrectRegions = noRedEyeLibrary;
    s.imageProperties = noProperties;
    s.getImage = noImage;
    s.customMask = noCustomMask;
    s.loadedBGMask = noBGMask;
    s.hostProgress = noHostProgress;
    s.hostAllocate = noHostBuffer;
    s.hostRelease = noHostRelease;
    s.sfbProcess = noFaceKit;
    return s;
}

// Filled during static initialisation, so entries set from another file's static initialiser may
// be overwritten.
PipelineSeams gSeams = defaults();

}  // namespace

PipelineSeams& pipelineSeams() { return gSeams; }

void resetPipelineSeams() { gSeams = defaults(); }

// Falls back to one shared empty set, so the result is always a valid reference. Otherwise it
// refers to the platform's own entries and must not outlive them.
const LMVLibraryEntries& libraryOfPlatform(LMVPlatformImpl* platform) {
    static const LMVLibraryEntries empty;
    const LMVLibraryEntries* entries = gSeams.library(platform);
    return entries ? *entries : empty;
}

// A null pre-calculation is passed on as it is; the installed hooks turn it into a null platform,
// and so into the empty set.
const LMVLibraryEntries& libraryOf(PrecalcParams* precalc) {
    return libraryOfPlatform(gSeams.precalcPlatform(precalc));
}
