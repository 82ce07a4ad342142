// Image analysis entry: measures a photograph for the requested features into a profile, and
// the queries that read a profile.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "background.h"
#include "clipart.h"
#include "facebeauty.h"
#include "faceexposure.h"
#include "image_views.h"
#include "lmv_internal.h"
#include "noise_detect.h"
#include "scenes.h"
#include "vibrancy.h"
#include "workers.h"

namespace {

enum {
    CORE_DONE = 0,
    CORE_CANCELLED = 2,
    CORE_FAILED = 4,
    CORE_REFUSED = 5,
    CORE_TOO_SMALL = 6,
    CORE_CLIPART = 7,
    NOISE_DONE = 0,
    NOISE_NO_IMAGE = 2,
    NOISE_CANCELLED = 3,
    NOISE_FAILED = 5,
    NOISE_NO_BLOCK = 7,
    FB_NO_IMAGE = 3,
    FB_CANCELLED = 4,
    FB_NO_BLOCK = 6,
    RE_DONE = 0,
    RE_NO_IMAGE = 2,
    RE_CANCELLED = 7
};

void setStopped(LMVPROFILE* p, int32_t core) {
    p->coreStatus = core;
    p->noiseStatus = NOISE_CANCELLED;
    p->fbStatus = FB_CANCELLED;
    p->redEyeStatus = RE_CANCELLED;
}

bool cancelled(LMVPercentCallback progress, int percent) {
    return progress && progress(percent) != 0;
}

bool shorterSideTooSmall(const LMVIMAGE* image) {
    return image && (image->width <= 31 || image->height <= 31);
}

bool elongated(const LMVIMAGE* image) {
    return image && (image->width / image->height > 20 || image->height / image->width > 20);
}

// The feature flags of the classifying models: scene, composite, skin tone, AI colour.
constexpr unsigned kClassifyFlags =
    LMV_CALC_SCENE | LMV_CALC_COMPOSITE | LMV_CALC_SKINTONE | LMV_CALC_AICOLOR;

LMVPROFILE* newProfile() {
    auto* p = static_cast<LMVPROFILE*>(std::calloc(1, sizeof(LMVPROFILE)));
    if (!p) return nullptr;
    p->analysedSize = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
    if (!p->analysedSize) {
        std::free(p);
        return nullptr;
    }
    p->coreStatus = p->noiseStatus = p->fbStatus = p->redEyeStatus = LMV_STATUS_NOT_REQUESTED;
    return p;
}

// Status of a noise block: automatic detection looks at both levels, detection for a preset
// at level 0 only. A block that could not be made at all counts as a failed detection.
int32_t noiseStatusOf(const LMVNBLOCK* block, bool automatic) {
    if (!block) return NOISE_FAILED;
    if (automatic) {
        if (block->iStatus0 == LMVN_NO_TEST_BLOCK && block->iStatus5 == LMVN_NO_TEST_BLOCK)
            return NOISE_NO_BLOCK;
        if (block->iStatus0 == LMVN_BAD_PARAMS || block->iStatus5 == LMVN_BAD_PARAMS)
            return NOISE_FAILED;
        return NOISE_DONE;
    }
    if (block->iStatus0 == LMVN_BAD_PARAMS) return NOISE_FAILED;
    if (block->iStatus0 == LMVN_NO_TEST_BLOCK) return NOISE_NO_BLOCK;
    return NOISE_DONE;
}

// Every scale-th pixel of every scale-th row of an 8-bit image.
LumoraImageTransfer analysedView(const LMVIMAGE* image, int32_t scale) {
    PixelLayout l{};
    pixelLayoutOf(image->format, &l);
    auto* base = static_cast<uint8_t*>(image->data);
    LumoraImageTransfer t{};
    t.depth = 0;
    t.width = (image->width + scale - 1) / scale;
    t.height = (image->height + scale - 1) / scale;
    t.stride = image->stride * scale;
    t.bytesPerPixel = l.bytesPerPixel * scale;
    t.red = base + l.redOffset;
    t.green = base + l.greenOffset;
    t.blue = base + l.blueOffset;
    return t;
}

int32_t analysisScale(const LMVIMAGE* image) {
    const int32_t longer = image->width > image->height ? image->width : image->height;
    return longer < 2048 ? 1 : (longer < 3072 ? 2 : 3);
}

LMIMAGEPARAM* PrecalcLMV(LumoraImageTransfer* transfer, int32_t mode, int32_t tintAnalysis,
                         int32_t faceMode, int32_t clipartCheck, int32_t threads,
                         LMVENGINE* aiEngines) {
    // The faces of the picture do not depend on its analysis: with threads to spare they are
    // searched while it runs, and the face-aware exposure takes them when it is done.
    const int32_t fast = faceMode == 2 ? 1 : 0;
    ExposureFaces found;
    struct Unused {
        ExposureFaces& found;
        ~Unused() { ReleaseExposureFaces(&found); }
    } unused{found};
    const bool beside = faceMode != 0 && threads >= 2;
    LMIMAGEPARAM* record = nullptr;
    const auto analyse = [&] {
        LUMORAIMAGEBLOB* blob = AllocImageBlobMT(transfer, threads);
        if (blob) record = CalcImageBlobParamFreeing(blob, transfer, mode, tintAnalysis, threads);
    };
    if (beside)
        runJobs(2, 2, [&](int32_t i) {
            if (i == 0)
                analyse();
            else
                SearchExposureFaces(transfer, fast, aiEngines, &found);
        });
    else
        analyse();
    if (!record || IsAnalysisFailure(record)) return record;
    if (faceMode == 0) {
        FaceAwareExposure(transfer, record, fast, 1, aiEngines);
    } else {
        if (!beside) SearchExposureFaces(transfer, fast, aiEngines, &found);
        ApplyExposureFaces(record, &found);
    }
    PrecalcQuessilVibDr(transfer, record);
    if (clipartCheck) detectCartoonInFaceCrop(record, transfer, threads);
    return record;
}

// The analysis of the picture, as a worker's job.
struct CoreAnalysis {
    LumoraImageTransfer view;
    int32_t mode, tintAnalysis, faceMode, clipartCheck, threads;
    LMVENGINE* aiEngines;
    LMIMAGEPARAM* record;
};

void* runCoreAnalysis(void* argument) {
    auto* a = static_cast<CoreAnalysis*>(argument);
    a->record = PrecalcLMV(&a->view, a->mode, a->tintAnalysis, a->faceMode, a->clipartCheck,
                           a->threads, a->aiEngines);
    return nullptr;
}

// Releases an analysis record that is not one of the failure codes.
void releaseRecord(LMIMAGEPARAM* record) {
    const uintptr_t code = reinterpret_cast<uintptr_t>(record);
    if (record && code != LMV_ANALYSIS_FAILED && code != LMV_ANALYSIS_FEW_TONES &&
        code != LMV_ANALYSIS_CLIPART)
        ReleaseLMVBlock(record);
}

LumoraImageAlphaTransfer alphaViewOf(const LMVIMAGE* image) {
    PixelLayout l{};
    pixelLayoutOf(image->format, &l);
    auto* base = static_cast<uint8_t*>(image->data);
    LumoraImageAlphaTransfer t{};
    t.depth = 0;
    t.width = image->width;
    t.height = image->height;
    t.stride = image->stride;
    t.bytesPerPixel = l.bytesPerPixel;
    t.red = base + l.redOffset;
    t.green = base + l.greenOffset;
    t.blue = base + l.blueOffset;
    t.alpha = l.hasAlpha ? base + 3 : nullptr;
    return t;
}

// The profile the measurement fills: the given one with the flags added, or a new one.
LMVPROFILE* profileFor(LMVPROFILE* profile, unsigned flags) {
    LMVPROFILE* p = profile;
    if (p) {
        if (!p->analysedSize) {
            p->analysedSize = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
            if (!p->analysedSize) return nullptr;
        }
        p->requestedFeatures |= flags;
    } else {
        p = newProfile();
        if (!p) return nullptr;
        p->requestedFeatures = flags;
    }
    p->failedFeatures = 0;
    return p;
}

// The features that are measured: a very elongated picture gets no face work.
unsigned workOf(unsigned flags, const LMVIMAGE* image, const LMVIMAGE* smallImage) {
    if (elongated(image) || elongated(smallImage))
        return (flags & ~unsigned{LMV_CALC_FB | LMV_CALC_RE | LMV_CALC_NO_FAE}) | LMV_CALC_NO_FAE;
    return flags;
}

int32_t faceModeOf(unsigned work) {
    if (work & LMV_CALC_NO_FAE) return 0;
    return (work & LMV_CALC_FAST_FAE) ? 2 : 1;
}

CoreAnalysis coreAnalysisOf(LMVIMAGE* image, LMVIMAGE* smallImage, unsigned work, int mode,
                            int32_t threads, LMVENGINE* aiEngines) {
    CoreAnalysis analysis{};
    LMVIMAGE* picture = smallImage ? smallImage : image;
    analysis.view = analysedView(picture, smallImage ? 1 : analysisScale(image));
    analysis.mode = mode | static_cast<int32_t>(work & LMV_CALC_CLIPART);
    analysis.tintAnalysis = (work & LMV_CALC_NO_TINT) ? 0 : 1;
    analysis.faceMode = faceModeOf(work);
    analysis.clipartCheck = static_cast<int32_t>(work & LMV_CALC_CLIPART);
    analysis.threads = threads;
    analysis.aiEngines = aiEngines;
    return analysis;
}

// What the noise measurement reads, and the threads it may take.
struct NoiseRequest {
    LMVIMAGE* image;
    int noisePreset, iso;
    char* cameraModel;
    int32_t threads;
    bool besideAnalysis;
};

void measureNoise(LMVPROFILE* p, const NoiseRequest& r) {
    p->noiseStatus = LMV_STATUS_NOT_REQUESTED;
    if (!r.image) {
        p->noiseStatus = NOISE_NO_IMAGE;
    } else {
        if (p->noiseBlock) FreeNoiseBlock(p->noiseBlock);
        // Beside the analysis, the measurement takes the threads that the analysis's
        // bands leave (but no fewer than they are); its result does not depend on them.
        const int32_t bands = analysisThreads(r.threads);
        const int32_t noiseThreads =
            r.besideAnalysis ? std::max(r.threads - bands, bands) : r.threads;
        p->noiseBlock =
            r.noisePreset == -1
                ? PrecalcNoiseMT(r.image, r.iso, r.cameraModel, noiseThreads)
                : PrecalcNoisePresetMT(r.image, r.noisePreset, r.iso, r.cameraModel, noiseThreads);
        p->noiseStatus = noiseStatusOf(p->noiseBlock, r.noisePreset == -1);
    }
    if (p->noiseStatus == NOISE_NO_IMAGE || p->noiseStatus == NOISE_FAILED)
        p->failedFeatures |= LMV_FEATURE_NOISE;
}

// The classifying models read the pixels only: beside the analysis they take a thread of
// their own, and their results go into the record where they would have been found.
struct Classification {
    LMVENGINE* aiEngines;
    LMVIMAGE* image;
    unsigned features;
    ImageClasses classes;
    bool done = false;

    void run() {
        classes = ClassifyPixels(aiEngines, image, features);
        done = true;
    }
};

bool classifiesBeside(bool coreWork, const LMVIMAGE* image, int32_t threads,
                      const LMVENGINE* aiEngines, unsigned classifying) {
    return coreWork && image && threads >= 2 && aiEngines && aiEngines->data &&
           (classifying & kClassifyFlags) != 0;
}

// Runs the analysis beside the noise measurement (and the classification, when it is beside).
void runBeside(bool classifyBeside, CoreAnalysis& analysis, LMVPROFILE* p,
               const NoiseRequest& noise, Classification& classification) {
    runJobs(classifyBeside ? 3 : 2, 3, [&](int32_t i) {
        if (i == 0)
            runCoreAnalysis(&analysis);
        else if (i == 1)
            measureNoise(p, noise);
        else
            classification.run();
    });
}

int32_t coreStatusOf(const LMIMAGEPARAM* record) {
    const uintptr_t code = reinterpret_cast<uintptr_t>(record);
    if (!record || code == LMV_ANALYSIS_FAILED) return CORE_FAILED;
    if (code == LMV_ANALYSIS_FEW_TONES) return CORE_REFUSED;
    if (code == LMV_ANALYSIS_CLIPART) return CORE_CLIPART;
    return CORE_DONE;
}

// Takes the analysis's record into the profile (with the automatic sharpness when asked).
void storeCoreAnalysis(LMVPROFILE* p, LMIMAGEPARAM* record, unsigned work, LMVIMAGE* image) {
    p->coreStatus = coreStatusOf(record);
    if (p->coreStatus == CORE_DONE) {
        p->imageParams = record;
        if ((work & LMV_CALC_SHARPNESS) && image) {
            float amount = -1.0f, measure = -1.0f, noise = -1.0f;
            CalcAutoSharpness(image, &amount, &measure, &noise, nullptr);
            record->autoSharpness = amount;
        }
    }
    if (p->coreStatus != CORE_DONE) p->failedFeatures |= LMV_FEATURE_CORE;
}

void runCoreWork(LMVPROFILE* p, CoreAnalysis& analysis, bool early, bool classifyBeside,
                 Classification& classification, unsigned work, LMVIMAGE* image) {
    if (p->imageParams) ReleaseLMVBlock(p->imageParams);
    p->imageParams = nullptr;
    p->analysedSize[0] = analysis.view.width;
    p->analysedSize[1] = analysis.view.height;
    if (!early && classifyBeside)
        runJobs(2, 2, [&](int32_t i) {
            if (i == 0)
                runCoreAnalysis(&analysis);
            else
                classification.run();
        });
    else if (!early)
        runCoreAnalysis(&analysis);
    storeCoreAnalysis(p, analysis.record, work, image);
}

void measureFaceBeauty(LMVPROFILE* p, LMVIMAGE* image, LMVENGINE* engine) {
    if (!image) {
        p->fbStatus = FB_NO_IMAGE;
    } else {
        if (p->fbBlock) ReleaseDOCFBBLOCK(p->fbBlock);
        LumoraImageAlphaTransfer view = alphaViewOf(image);
        p->fbBlock = PrecalcSFB(&view, engine);
        p->fbStatus = p->fbBlock ? p->fbBlock->status : FB_NO_BLOCK;
    }
    if (p->fbStatus == FB_NO_IMAGE || p->fbStatus == FB_NO_BLOCK ||
        (p->fbBlock && p->fbBlock->status != 0 && p->fbBlock->status != 8))
        p->failedFeatures |= LMV_FEATURE_FB;
}

void findRedEyes(LMVPROFILE* p, LMVIMAGE* image, LMVENGINE* engine) {
    ReleaseDOCREBLOCK(p->redEyeBlock);
    p->redEyeBlock = nullptr;
    if (!image) {
        p->redEyeStatus = RE_NO_IMAGE;
        p->failedFeatures |= LMV_FEATURE_REDEYE;
    } else {
        p->redEyeBlock = PrecalcRedEye(engine, image);
        p->redEyeStatus = RE_DONE;
    }
}

// Stops the measurement when the caller cancels at `percent`.
bool stoppedAt(LMVPercentCallback progress, int percent, LMVPROFILE* p) {
    if (!cancelled(progress, percent)) return false;
    setStopped(p, CORE_CANCELLED);
    return true;
}

// Every profile carries an image record with the classes of the picture.
void storeClasses(LMVPROFILE* p, LMVENGINE* aiEngines, Classification& classification) {
    if (!p->imageParams) p->imageParams = NewImageParam();
    if (LMIMAGEPARAM* record = p->imageParams) {
        if (!classification.done) classification.run();
        StoreImageClasses(record, aiEngines, classification.classes);
    }
}

// A picture with a side of 31 pixels or less is not measured at all.
bool refusedTooSmall(LMVPROFILE* p, const LMVIMAGE* image, const LMVIMAGE* smallImage) {
    if (!shorterSideTooSmall(image) && !shorterSideTooSmall(smallImage)) return false;
    setStopped(p, CORE_TOO_SMALL);
    p->failedFeatures = LMV_FEATURE_CORE | LMV_FEATURE_NOISE | LMV_FEATURE_FB | LMV_FEATURE_REDEYE;
    return true;
}

int32_t threadsOf(const LMVENGINE* engine) {
    return engine && engine->data ? engine->data->threadCount : 4;
}

bool faceEngineReady(const LMVENGINE* engine) {
    return engine && (engine->status & 3u) == 0;
}

bool imagesUsable(const LMVIMAGE* image, const LMVIMAGE* smallImage) {
    if (!image && !smallImage) return false;
    return !((image && !imageIsUsable(image)) || (smallImage && !imageIsUsable(smallImage)));
}

}  // namespace

extern "C" LMVPROFILE* Calc(LMVIMAGE* image, LMVIMAGE* smallImage, LMVENGINE* engine,
                            unsigned flags, int noisePreset, int iso, char* cameraModel,
                            LMVPROFILE* profile, LMVPercentCallback progress, int mode,
                            LMVENGINE* aiEngines) {
    if (!imagesUsable(image, smallImage)) return nullptr;
    if (cancelled(progress, 0)) return nullptr;

    LMVPROFILE* p = profileFor(profile, flags);
    if (!p) return nullptr;

    if (refusedTooSmall(p, image, smallImage)) return p;
    const unsigned work = workOf(flags, image, smallImage);
    const int32_t threads = threadsOf(engine);

    // The analysis of the (reduced) picture does not depend on the noise measurement: with
    // threads to spare it runs on a worker while the noise of the whole image is measured.
    const bool coreWork = (work & (LMV_CALC_CORE | LMV_CALC_CLIPART | LMV_CALC_SHARPNESS)) != 0;
    CoreAnalysis analysis{};
    if (coreWork) analysis = coreAnalysisOf(image, smallImage, work, mode, threads, aiEngines);
    const bool early = coreWork && (work & LMV_CALC_NOISE) && image && threads >= 2;

    const NoiseRequest noise{image, noisePreset, iso, cameraModel, threads, early};
    const unsigned classifying = image ? work : 0;
    const bool classifyBeside = classifiesBeside(coreWork, image, threads, aiEngines, classifying);
    Classification classification{aiEngines, image, classifying, {}};
    if (early)
        runBeside(classifyBeside, analysis, p, noise, classification);
    else if (work & LMV_CALC_NOISE)
        measureNoise(p, noise);
    if (stoppedAt(progress, 25, p)) {
        if (early) releaseRecord(analysis.record);
        return p;
    }

    if (coreWork) runCoreWork(p, analysis, early, classifyBeside, classification, work, image);
    if (stoppedAt(progress, 50, p)) return p;

    if ((work & LMV_CALC_FB) && faceEngineReady(engine)) measureFaceBeauty(p, image, engine);
    if (stoppedAt(progress, 75, p)) return p;

    if (work & LMV_CALC_RE) findRedEyes(p, image, engine);

    storeClasses(p, aiEngines, classification);
    if (progress) progress(100);
    return p;
}

extern "C" {

LMVPROFILE* LMV_Calc(LMVIMAGE* image, LMVIMAGE* smallImage, LMVENGINE* engine, unsigned flags,
                     int iso, char* cameraModel, LMVPROFILE* profile, LMVPercentCallback progress,
                     int mode, LMVENGINE* aiEngines) {
    const LMVIMAGE* decides = image ? image : smallImage;
    if (!decides) return nullptr;
    PixelLayout l{};
    if (!pixelLayoutOf(decides->format, &l)) return nullptr;
    if ((image && !imageIsUsable(image)) || (smallImage && !imageIsUsable(smallImage)))
        return nullptr;

    // 16-bit images are analysed from 8-bit copies of their high bytes.
    LMVIMAGE copies[2] = {};
    LMVIMAGE* given[2] = {image, smallImage};
    LMVIMAGE* used[2] = {image, smallImage};
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        PixelLayout own{};
        if (!given[i] || !pixelLayoutOf(given[i]->format, &own) || !own.is16bit) continue;
        ok = copyTo8Bit(given[i], &copies[i]);
        used[i] = &copies[i];
    }
    LMVPROFILE* result = ok ? Calc(used[0], used[1], engine, flags, -1, iso, cameraModel, profile,
                                   progress, mode, aiEngines)
                            : nullptr;
    for (LMVIMAGE& c : copies) std::free(c.data);
    return result;
}

bool LMV_AbnormalTintDetected(LMVPROFILE* profile, int kind) {
    if (!profile || !profile->imageParams || kind < 0 || kind > 3) return false;
    return NeedTintCorrection(reinterpret_cast<const int32_t*>(profile->imageParams->tintDetected),
                              kind) != 0;
}

int LMV_HasFaceBeautification(LMVENGINE* engine) {
    return engine && (engine->status & 3u) == 0 ? 1 : 0;
}

int LMV_FBFaceCount(LMVPROFILE* profile) {
    return profile && profile->fbBlock ? GetFaceCount(profile->fbBlock) : 0;
}

int LMV_GetFaceInfo(LMVPROFILE* profile, LMVFBFACEINFO* info, int index) {
    if (!profile || !info || !profile->fbBlock) return 0;
    return GetFaceInfo(profile->fbBlock, info, index) ? 1 : 0;
}

}  // extern "C"
