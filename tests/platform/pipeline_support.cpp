/*
 * Replaces the correction library and the pipeline's seams with spies, so that tests can follow
 * the pipeline without real processing. install() creates one World, fills its library table and
 * points the seams at the functions here; these take their answers from World fields the test sets
 * and log many of the calls as text, in call order. The World must exist while the pipeline runs,
 * since the spies use it unchecked, and uninstall() removes it. The helpers at the end build plain
 * inputs: tables, pixels and a run with nothing switched on.
 */
#include "pipeline_support.h"

#include <algorithm>
#include <mutex>

#include "LMVParams.h"

namespace spy {

namespace {

World* gWorld = nullptr;
// Only the addresses matter: they give three distinct non-null handles that are compared but never
// read as the types they are cast to.
int gPrecalc = 0, gFresh = 0, gPlatform = 0;

// The fresh analysis may run on a thread of its own beside noise removal.
std::mutex gRecordMutex;

void record(const std::string& s) {
    std::lock_guard<std::mutex> lock(gRecordMutex);
    gWorld->log.push_back(s);
}

bool isFresh(PrecalcParams* p) {
    return p == freshPrecalcHandle();
}

// Library spies.
int spyApply(LMVIMAGE* image, LMVENGINE*, LMVPROFILE*, LMVPARAM* param, LMVPercentCallback, int,
             LMVBGPROFILE*) {
    // The block is copied before anything below changes it, so blocks holds what the pipeline
    // sent, not the strength written back. The call index counts from 0: failApplyAt = 1 fails the
    // second call, which is still logged but leaves strength and pixels alone.
    World& w = *gWorld;
    const int call = static_cast<int>(w.blocks.size());
    w.blocks.push_back(*param);
    // dp2 wins over the rest, and noise counts as its own pass only while core is off; a block
    // with both nr and core enabled is logged as the main pass.
    std::string what = param->dp2.bEnabled                             ? "apply dp2"
                       : (param->nr.bEnabled && !param->core.bEnabled) ? "apply noise"
                                                                       : "apply main";
    record(what);
    if (call == w.failApplyAt) return w.failApplyCode;
    if (param->core.bUseAutomaticStrengthSelection) param->core.iStrength = w.autoStrength;
    // Brightens so that tests can see whether a later stage received changed pixels. Sums are
    // capped at 255 (250 + 10 stays 255), the alpha byte of RGBA8 is untouched, and other formats
    // are left as they are.
    if (w.applyDelta && image &&
        (image->format == LMV_FMT_RGB8 || image->format == LMV_FMT_RGBA8)) {
        const int step = image->format == LMV_FMT_RGBA8 ? 4 : 3;
        for (int y = 0; y < image->height; ++y) {
            uint8_t* p =
                static_cast<uint8_t*>(image->data) + static_cast<size_t>(y) * image->stride;
            for (int x = 0; x < image->width; ++x, p += step)
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>(std::min(255, p[k] + w.applyDelta));
        }
    }
    return w.applyResult;
}

int spySharpen(LMVIMAGE*, int amount, int, float radius) {
    gWorld->sharpenAmount = amount;
    gWorld->sharpenRadius = radius;
    // The log truncates the radius, so 1.9 appears as 1; the exact value is in sharpenRadius.
    record("sharpen " + std::to_string(amount) + " " + std::to_string(static_cast<int>(radius)));
    return gWorld->sharpenResult;
}

// Writes just the amount; the other outputs keep whatever the caller put there.
int spyAutoSharpness(LMVIMAGE*, LMVPROFILE*, float* amount, float*, float*, uint8_t*) {
    *amount = gWorld->autoSharpness;
    return 0;
}

int spyResize(const LMVIMAGE*, LMVIMAGE*) {
    ++gWorld->resizeCalls;
    return 0;
}

void spyCropToFill(const LMVIMAGE*, LMVIMAGE*, int*, int*) {}

LMVBGPROFILE* spyCreateBG() {
    record("bg profile");
    // Allocated as an array of doubles because spyReleaseBG frees it with delete[] on that same
    // type; the two must change together.
    return reinterpret_cast<LMVBGPROFILE*>(new double[4]());
}
void spyReleaseBG(LMVBGPROFILE* p) {
    delete[] reinterpret_cast<double*>(p);
}
int spyBGCalc(const LMVIMAGE*, LMVENGINE*, LMVBGPROFILE*, int) {
    record("bg calc");
    return 0;
}
void spyRGB(const LMVBGPROFILE*, double* r, double* g, double* b) {
    *r = gWorld->bgR;
    *g = gWorld->bgG;
    *b = gWorld->bgB;
}
int spyBGApply(LMVIMAGE*, const uint8_t* mask, LMVENGINE*, const LMVBGPROFILE*, int, int, double,
               double, double, double, double, double, int, int) {
    record(mask ? "bg apply" : "bg apply without mask");
    return 0;
}
int spyFillMask(const LMVIMAGE* image, LMVENGINE*, const LMVPROFILE*, uint8_t* mask,
                const LMVBGMASKPARAM* settings) {
    ++gWorld->fillMaskCalls;
    gWorld->lastMaskSettings = *settings;
    // The pattern depends on position, so a shifted or transposed mask shows up. Pixel (10, 5)
    // gets 70 + 65 = 135, and (40, 0) gets 280, whose low byte is 24. Rows are packed at the image
    // width, without stride padding.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            mask[static_cast<size_t>(y) * image->width + x] =
                static_cast<uint8_t>((x * 7 + y * 13) & 255);
    return 0;
}

// Seams.
LMVPlatformImpl* sPlatform(PrecalcParams*) {
    return platform();
}
// The main and fresh handles share one profile record, so the returned pointer does not tell which
// analysis was used; the log does. Other handles get null.
LMVPROFILE* sProfile(PrecalcParams* p) {
    if (!gWorld->hasProfile) return nullptr;
    return (p == precalc() || isFresh(p)) ? &gWorld->profileRecord : nullptr;
}
void sTables(PrecalcParams*, const int32_t** g, const int32_t** l, const int32_t** f) {
    const bool on = gWorld->hasTables;
    *g = on ? gWorld->global.data() : nullptr;
    *l = on ? gWorld->local.data() : nullptr;
    *f = on ? gWorld->fusion.data() : nullptr;
}
PrecalcParams* sFresh(PrecalcParams*, const LumoraImageTransfer* image, void*, bool doLM,
                      ILMVAIEngine*) {
    if (image && image->red) {
        // Keeps the first red byte the analysis saw, which reveals whether an earlier stage had
        // already changed the pixels. The lock ends with this block because record() takes the
        // same non-recursive mutex.
        std::lock_guard<std::mutex> lock(gRecordMutex);
        gWorld->freshSaw.push_back(image->red[0]);
    }
    record(doLM ? "fresh analysis" : "fresh dynamic analysis");
    return freshPrecalcHandle();
}
void sRelease(PrecalcParams*) {
    record("release fresh");
}
bool sRedEyes(PrecalcParams*) {
    return gWorld->redEyes;
}
int gList = 0;
void* sList(PrecalcParams*, int) {
    return &gList;
}
bool sListEmpty(void*) {
    return false;
}
const LMVLibraryEntries* sLibrary(LMVPlatformImpl*) {
    return &gWorld->library;
}
ILMVProcessingDelegate* sDelegate(LMVPlatformImpl*) {
    return gWorld->delegate;
}
FaceMeshData sFaces(LMVPlatformImpl*) {
    return gWorld->faces;
}
uint32_t sReCorrect(PrecalcParams*, RE_IMAGE* d, void*) {
    record("red-eye " + std::to_string(d->format));
    return gWorld->redEyeResult;
}
// The size is written even when imageLoaded is false, so only the return value says whether an
// image is present.
bool sProperties(LMVPlatformImpl*, int* w, int* h) {
    *w = gWorld->fullWidth;
    *h = gWorld->fullHeight;
    return gWorld->imageLoaded;
}
bool sImage(LMVPlatformImpl*, LMVImageTransfer* image, bool, bool full) {
    if (full ? !gWorld->hasFullImage : !gWorld->hasPreviewImage) return false;
    *image = full ? gWorld->fullImage : gWorld->previewImage;
    return true;
}
const uint8_t* sCustom(LMVPlatformImpl*, int, int) {
    record("custom mask");
    return nullptr;
}
bool sSfb(ParametersLM*, const LumoraImageTransfer*, bool, bool, bool, PrecalcParams*) {
    record("face kit");
    return gWorld->faceKitResult;
}

}  // namespace

World& world() {
    return *gWorld;
}
PrecalcParams* precalc() {
    return reinterpret_cast<PrecalcParams*>(&gPrecalc);
}
PrecalcParams* freshPrecalcHandle() {
    return reinterpret_cast<PrecalcParams*>(&gFresh);
}
LMVPlatformImpl* platform() {
    return reinterpret_cast<LMVPlatformImpl*>(&gPlatform);
}

// Can be called again without uninstall(): the previous World is deleted first, which leaves
// references from earlier install() or world() calls dangling.
World& install() {
    delete gWorld;
    gWorld = new World();
    LMVLibraryEntries& lib = gWorld->library;
    lib.LMV_Apply = spyApply;
    lib.LMV_Sharpen = spySharpen;
    lib.LMV_CalcAutoSharpness = spyAutoSharpness;
    lib.LMV_Resize = spyResize;
    lib.LMV_CropToFill = spyCropToFill;
    lib.LMV_CreateBGProfile = spyCreateBG;
    lib.LMV_ReleaseBGProfile = spyReleaseBG;
    lib.LMV_BGSyncCalc = spyBGCalc;
    lib.LMV_RGBFromBGProfile = spyRGB;
    lib.LMV_BGSyncApply = spyBGApply;
    lib.LMV_FillBGMask = spyFillMask;
    // Has to come before the assignments below, which it would otherwise undo.
    resetPipelineSeams();
    PipelineSeams& s = pipelineSeams();
    s.precalcPlatform = sPlatform;
    s.precalcProfile = sProfile;
    s.precalcDynamicTables = sTables;
    s.precalcDynamicEngine = [](PrecalcParams*) -> ILMVAIEngine* { return nullptr; };
    s.retouchProfile = [](PrecalcParams*) -> void* { return nullptr; };
    s.freshPrecalc = sFresh;
    s.releasePrecalc = sRelease;
    s.redeyeDetected = sRedEyes;
    s.redEyeList = sList;
    s.redEyeListEmpty = sListEmpty;
    s.library = sLibrary;
    s.processingDelegate = sDelegate;
    s.faceMesh = sFaces;
    s.reCorrectRegions = sReCorrect;
    s.imageProperties = sProperties;
    s.getImage = sImage;
    s.customMask = sCustom;
    s.sfbProcess = sSfb;
    return *gWorld;
}

// The seams are reset before the World goes, because the spies dereference it. Clearing the
// pointer makes a second call, or a later install(), harmless.
void uninstall() {
    resetPipelineSeams();
    delete gWorld;
    gWorld = nullptr;
}

// Each of 9 knots holds 3 channels of 2 values, 54 in all; the first of each pair is 65025 and the
// second 0, so knot 2, channel 1 sets index 14. The local table repeats the finished global one
// for 256 nodes, and fusion is all zero.
void identityTables(std::vector<int32_t>* global, std::vector<int32_t>* local,
                    std::vector<int32_t>* fusion) {
    global->assign(54, 0);
    for (int knot = 0; knot < 9; ++knot)
        for (int ch = 0; ch < 3; ++ch) (*global)[knot * 6 + ch * 2] = 65025;
    local->assign(16 * 16 * 54, 0);
    for (int node = 0; node < 256; ++node)
        std::copy(global->begin(), global->end(), local->begin() + node * 54);
    fusion->assign(256, 0);
}

// Takes the low byte of raw mt19937 output, whose sequence the standard fixes, so a seed gives the
// same pixels on every platform.
std::vector<uint8_t> randomPixels(size_t bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(bytes);
    for (auto& b : v) b = static_cast<uint8_t>(rng() & 255);
    return v;
}

// Loads a zeroed layer first and sets opacity and fresh afterwards, so the load cannot overwrite
// them. Tests then switch on just what they need.
ParametersLM quietRun() {
    LMVParams zero;
    std::memset(&zero, 0, sizeof zero);
    ParametersLM run;
    run.FromLMVParams(&zero);
    run.lmOpacity = 100;
    run.fresh = false;
    return run;
}

}  // namespace spy
