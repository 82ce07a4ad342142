/*
 * Corrects an image buffer in place, layer by layer. applyCorrectionToBufferStacked runs layer 0
 * on the image itself, runs each masked layer on a working copy that is blended back through its
 * mask, and ends with local contrast, sharpening and background steps. Each layer goes through
 * applyCorrectionToBuffer, which walks the kRunStages table over one shared RunState; a failure
 * ends the run and a stop skips the remaining work. makeDynamicAhead can do the early stages
 * beforehand on a copy, which a run takes over only when servesRun accepts it. The table's order
 * matters, because stages hand pixels, switches and the fresh analysis to later ones.
 */
#include "CorrectionPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "BGMaskManager.h"
#include "CropGeometry.h"
#include "DynamicTone.h"
#include "FinishingCurves.h"
#include "ILMVProcessingDelegate.h"
#include "LMVLibraryEntries.h"
#include "LayerMasks.h"
#include "LibraryPass.h"
#include "LutContext.h"
#include "PipelineFormats.h"
#include "PipelineSeams.h"
#include "PlatformNumeric.h"
#include "PrecalcParams.h"
#include "RetouchRoad.h"
#include "StageResult.h"
#include "StageTimes.h"
#include "engine/thread_bank.h"

namespace {

// Both factors are widened before the product: a stride of 60000 with 40000 rows is 2.4 billion
// bytes, more than an int holds. Stride and height must not be negative.
size_t bufferBytes(const LumoraImageTransfer& image) {
    return static_cast<size_t>(image.stride) * static_cast<size_t>(image.height);
}

// Describes another buffer with the geometry of `image`. The buffer must have the same stride and
// height, since the stages step through it with these values.
LumoraImageTransfer withPixels(const LumoraImageTransfer& image, uint8_t* pixels) {
    return makeLumoraImageTransfer(pixels, image.depth, image.width, image.height, image.stride,
                                   image.bytesPerPixel);
}

// A parameter set with every member off (all groups closed).
ParametersLM emptySet() {
    // Starting from a zeroed record lets a caller switch on one group and get a library pass that
    // does that one job; runWhiteBalance and removeNoise are built this way.
    LMVParams zero;
    std::memset(&zero, 0, sizeof zero);
    ParametersLM set;
    set.FromLMVParams(&zero);
    return set;
}

// Progress reports 1..6 of a run.
struct Reporter {
    void* host;
    // Added to the report number, so that the runs of a stack share one progress scale: with base
    // 6, report 3 is sent as 9.
    int base;
    int total;
    LMVStopCallback callback;
    void* user;
    // True when the report asks the run to stop (never with a host record).
    bool report(int k) const {
        if (host) {
            pipelineSeams().hostProgress(host, base + k, total);
            return false;
        }
        return callback && callback(base + k, total, user);
    }
};

// The original copy of stage 2, released on every path.
struct OriginalCopy {
    void* host = nullptr;
    uint8_t* pixels = nullptr;
    bool fromHost = false;
    ~OriginalCopy() { release(); }
    void release() {
        // A second call does nothing, because the pointer is cleared below. The stage "report 4"
        // releases the copy early and the destructor calls this again. Memory must go back to
        // where it came from, which fromHost records.
        if (!pixels) return;
        if (fromHost)
            pipelineSeams().hostRelease(host, pixels);
        else
            std::free(pixels);
        pixels = nullptr;
    }
};

// The two members a run changes while it works, put back on every return path.
struct RunRestore {
    // The run is the caller's own layer, not a copy. Stages clear these switches once their work
    // is done, so without the restore the next correction with the same layer would leave out
    // white balance and noise removal.
    ParametersLM* run;
    bool dp2;
    int noise;
    ~RunRestore() {
        run->dp2_bEnable = dp2;
        // The value comes back as 0 or 1: a noiseRemovalOn of 2 is restored as 1.
        run->noiseRemovalOn = noise ? 1 : 0;
    }
};

// The result may be null, and callers then fall back to the given analysis. Otherwise the caller
// owns it and hands it back through releasePrecalc.
PrecalcParams* makeFreshPrecalc(PrecalcParams* given, const LumoraImageTransfer& image, void* host,
                                bool doLM, ILMVAIEngine* dynamicEngine) {
    return pipelineSeams().freshPrecalc(given, &image, host, doLM, dynamicEngine);
}

// Applies the dynamic tone with an analysis that fits the present pixels. If an earlier stage
// changed them, a fresh analysis is made for this stage alone; if that yields nothing, the given
// one serves. The platform's delegate gets the first try, and DoDynamic does the work when there
// is no delegate or it returns false.
void runDynamicStage(ParametersLM* run, const LumoraImageTransfer& image, PrecalcParams* precalc,
                     bool changed, void* host) {
    PipelineSeams& seams = pipelineSeams();
    PrecalcParams* fresh = nullptr;
    if (changed)
        fresh = makeFreshPrecalc(precalc, image, host, false, seams.precalcDynamicEngine(precalc));
    PrecalcParams* chosen = fresh ? fresh : precalc;
    bool done = false;
    if (ILMVProcessingDelegate* delegate =
            seams.processingDelegate(seams.precalcPlatform(precalc))) {
        const int32_t *global = nullptr, *local = nullptr, *fusion = nullptr;
        // The three tables are looked up in the chosen analysis, so that analysis is released only
        // after the delegate or DoDynamic has finished.
        seams.precalcDynamicTables(chosen, &global, &local, &fusion);
        done = delegate->processDynamic(
            image.red, image.depth == 1, false, hasAlphaByPixelSize(image), image.width,
            image.height, image.stride, global, local, fusion, run->iDynamic, run->iDynamicWB);
    }
    if (!done) DoDynamic(image, chosen, run->iDynamic, false, run->iDynamicWB);
    if (fresh) seams.releasePrecalc(fresh);
}

// Applies the finishing sliders in one call. The parameters are converted to a local LMVParams
// record first, so the changes made to whites and blacks below stay out of the run.
void applyFinishingStage(const ParametersLM* run, const LumoraImageTransfer& image) {
    if (!(run->bFinishExposure || run->bFinishContrast || run->bFinishShadows ||
          run->bFinishBlacks || run->bFinishWhites || run->bFinishHighlights ||
          run->bFinishPositiveContrast || run->bToneWhitePoint || run->bToneBlackPoint))
        return;
    LMVParams p;
    std::memset(&p, 0, sizeof p);
    run->ToLMVParams(&p);
    // The white point is folded into the whites slider with its sign reversed. Whites 10 and white
    // point 4 give 6; with the whites switch off, its value is not counted and the result is -4.
    // The switch is then set, or the value would be passed on as 0.
    if (p.bToneWhitePoint) {
        p.iFinishWhites = (p.bFinishWhites ? p.iFinishWhites : 0) - p.iToneWhitePoint;
        p.bFinishWhites = true;
    }
    // The black point is added instead: blacks switched off and a black point of 5 give 5.
    if (p.bToneBlackPoint) {
        p.iFinishBlacks = (p.bFinishBlacks ? p.iFinishBlacks : 0) + p.iToneBlackPoint;
        p.bFinishBlacks = true;
    }
    applyFinishingCurves(
        image.red, image.stride, image.width, image.height, image.depth == 1, false,
        hasAlphaByPixelSize(image), p.bFinishExposure ? p.iFinishExposure : 0,
        p.bFinishContrast ? p.iFinishContrast : 0, p.bFinishShadows ? p.iFinishShadows : 0,
        p.bFinishBlacks ? p.iFinishBlacks : 0, p.bFinishWhites ? p.iFinishWhites : 0,
        p.bFinishHighlights ? p.iFinishHighlights : 0,
        p.bFinishPositiveContrast ? p.iFinishPositiveContrast : 0);
}

// Contrast and saturation alter a lookup context in place, so they go into a copy of the output
// look. Changing the run's own context would add them again at each correction. Without an output
// look the copy is null, which both helpers skip.
void applyOutputLooks(const ParametersLM* run, const LumoraImageTransfer& image) {
    LutContext* output = run->lutContexts[LUT_OUTPUT];
    LutContext* copy = output ? createLutContext(output) : nullptr;
    applyContrastSaturationToLutContext(copy, run->iOutLUTcontrast, run->iOutLUTsaturation);
    // The split colours may have negative values. Their sign is dropped here, because
    // applyLookGroup leaves out strengths below 1.
    applyLookGroup({{run->lutContexts[LUT_VIBRANCY], run->iBuiltinOutLutVibrancy},
                    {run->lutContexts[LUT_DARK_SKIN], run->iDarkSkin},
                    {copy, run->iOutLUTstrength},
                    {run->lutContexts[LUT_SPLIT_WARM], std::abs(run->iSplitColorWarm)},
                    {run->lutContexts[LUT_SPLIT_COLD], std::abs(run->iSplitColorCold)}},
                   image);
    deleteLutContext(copy);
}

// One slider drives two looks: 30 picks `plus` at 30, -30 picks `minus` at 30. Zero gives strength
// 0, which applyLookGroup skips.
std::pair<LutContext*, int> signedLook(const ParametersLM* run, int minus, int plus, int v) {
    if (v > 0) return {run->lutContexts[plus], v};
    return {run->lutContexts[minus], -v};
}

// Measures the background colour and, if the layer asks for it, changes the background towards the
// wanted colour. A detector can ask for the measurement alone. Nothing happens unless the library
// offers the three profile entries; the apply entry is checked separately, so detection works
// without it.
void backgroundSync(const ParametersLM* run0, const LumoraImageTransfer& image,
                    PrecalcParams* precalc, LMVDetector* detector, LMVIMAGE* view) {
    const LMVLibraryEntries& lib = libraryOf(precalc);
    const bool detect = detector && detector->bDoBGDetection;
    if (!lib.LMV_CreateBGProfile || !lib.LMV_BGSyncCalc || !lib.LMV_RGBFromBGProfile ||
        !(detect || run0->bgm_bEnable))
        return;
    LMVBGPROFILE* profile = lib.LMV_CreateBGProfile();
    if (!profile) return;
    lib.LMV_BGSyncCalc(view, lib.engine, profile, 1);
    double r = 0, g = 0, b = 0;
    lib.LMV_RGBFromBGProfile(profile, &r, &g, &b);
    if (detect) {
        detector->bDoneBGDetection = true;
        detector->rgbBG = packBackgroundColour(r, g, b);
    }
    if (run0->bgm_bEnable && lib.LMV_BGSyncApply) {
        LMVParams params;
        std::memset(&params, 0, sizeof params);
        run0->ToLMVParams(&params);
        const uint32_t target = params.bgm_rgbBG;
        PipelineSeams& seams = pipelineSeams();
        LMVPlatformImpl* platform = seams.precalcPlatform(precalc);
        int fullWidth = 0, fullHeight = 0;
        const uint8_t* mask = nullptr;
        BGMaskManager* local = nullptr;
        // When the platform knows its full size, its own mask is used, in full or preview size
        // depending on whether the buffer has the full width. Otherwise a mask is made from the
        // buffer itself.
        if (seams.imageProperties(platform, &fullWidth, &fullHeight)) {
            mask = seams.loadedBGMask(platform, &params, image.width == fullWidth);
        } else {
            // calcBGMaskFull remembers the settings, so getBGMask finds them current and returns
            // the mask just made. That mask belongs to `local`, which therefore has to live until
            // LMV_BGSyncApply has returned.
            local = new BGMaskManager(platform, precalc);
            if (local->calcBGMaskFull(&params, image.red, image.width, image.height, image.stride,
                                      image.depth == 1, false, hasAlpha(image)))
                mask = local->getBGMask(&params, true);
        }
        // The target colour is unpacked from 0xRRGGBB: 0x102030 is passed as 16, 32, 48.
        if (mask)
            lib.LMV_BGSyncApply(view, mask, lib.engine, nullptr, params.bgm_iExposure,
                                params.bgm_iTolerance, (target >> 16) & 0xFF, (target >> 8) & 0xFF,
                                target & 0xFF, r, g, b, params.bgm_iBG, params.bgm_iFG);
        delete local;
    }
    if (lib.LMV_ReleaseBGProfile) lib.LMV_ReleaseBGProfile(profile);
}

// Wraps the buffer without copying it, so what the library writes through the view lands in the
// image. The pixels are described in RGB order.
LMVIMAGE postStepView(const LumoraImageTransfer& image) {
    LMVIMAGE view;
    view.width = image.width;
    view.height = image.height;
    view.stride = image.stride;
    view.data = image.red;
    const bool alpha = hasAlpha(image);
    if (image.depth == 0)
        view.format = alpha ? LMV_FMT_RGBA8 : LMV_FMT_RGB8;
    else if (image.depth == 1)
        view.format = alpha ? LMV_FMT_RGBA16 : LMV_FMT_RGB16;
    else
        view.format = LMV_FMT_RGB8;
    return view;
}

// The blend mask of a masked run, the size of the buffer; null when it cannot be made.
struct RunMask {
    uint8_t* pixels = nullptr;
    // False for a custom mask, which stays the platform's and must not be freed here.
    bool owned = true;
    LMVImageTransfer view;
    ~RunMask() {
        if (owned) std::free(pixels);
    }
};

// Makes the mask through which a layer is blended. A custom mask is asked for at the buffer's
// size, and an all-zero one takes its place if the platform has none. Other masks are drawn from
// their geometry and the crop. False means that an allocation or a drawing step failed.
bool buildRunMask(RunMask* out, const LMVMask& mask, const LMVCropSettings& crop,
                  const LumoraImageTransfer& image, PrecalcParams* precalc) {
    if (mask.type == MASK_CUSTOM) {
        PipelineSeams& seams = pipelineSeams();
        const uint8_t* custom =
            seams.customMask(seams.precalcPlatform(precalc), image.width, image.height);
        if (custom) {
            out->pixels = const_cast<uint8_t*>(custom);
            out->owned = false;
        } else {
            out->pixels = static_cast<uint8_t*>(
                std::calloc(static_cast<size_t>(image.width) * image.height, 1));
        }
        out->view = maskTransfer(out->pixels, image.width, image.height, image.width, false);
    } else {
        float aspect = (static_cast<float>(image.width) * crop.crop_w / crop.crop_h) /
                       static_cast<float>(image.height);
        if (needSwapWH(crop.crop_alpha)) aspect = 1.0f / aspect;
        // Tested after the inversion, because an aspect of 0 turns into infinity there. The
        // negated comparison also catches NaN, which a crop width and height of 0 produce; the
        // buffer's own aspect is used then.
        if (!(aspect > 0.0f) || !std::isfinite(aspect))  // a degenerate crop record
            aspect = static_cast<float>(image.width) / static_cast<float>(image.height);
        float scale = 1.0f;
        // The mask is made in three steps, each from the one before: primitive, unit, buffer size.
        // A step that fails leaves null and the later ones are passed over. Both intermediates are
        // freed here on every outcome, since free accepts null.
        uint8_t* primitive = allocPrimitiveMask(&mask, aspect, &scale, 1024);
        int w = 1024, h = 1024;
        uint8_t* unit = primitive
                            ? allocUnitMask(&mask, primitive, aspect, scale, &crop, &w, &h, 1024, 2)
                            : nullptr;
        int stride = 0;
        out->pixels = unit ? allocFullMask(image.width, image.height, &crop, &mask, unit, w, h,
                                           &stride, nullptr, true)
                           : nullptr;
        std::free(primitive);
        std::free(unit);
        out->view = maskTransfer(out->pixels, image.width, image.height, stride, true);
    }
    return out->pixels != nullptr;
}

}  // namespace

// The radius follows the square root of the pixel count between two fixed ends. A 1000 by 1000
// image has t = 1000 and gets floor(35.7) = 35; 600 by 600 gets 25, and 4000 by 3000, with t near
// 3464, gets 50.
int localContrastRadius(int width, int height) {
    const double t = std::sqrt(static_cast<double>(width) * static_cast<double>(height));
    if (t < 800.0) return 25;
    if (t < 1360.0) return truncToInt(std::floor(0.0357 * t));
    return 50;
}

// Packs as 0xRRGGBB after rounding down: 16.9, 32, 48 becomes 0x102030. Components wrap instead of
// being clamped, so 256 becomes 0.
uint32_t packBackgroundColour(double red, double green, double blue) {
    auto component = [](double v) -> uint32_t {
        const int32_t i = truncToInt(std::floor(v));
        // The remainder of a negative number is negative or zero in C++, so 256 is added before
        // the second remainder: -1 becomes 255. NaN arrives as 0 through truncToInt.
        return static_cast<uint32_t>(((i % 256) + 256) % 256);
    };
    return component(red) * 65536u + component(green) * 256u + component(blue);
}

// Merges the looks into one table and passes over the pixels once. Pairs without a context or with
// a strength below 1 are left out. The merge works on tables alone, so if it fails the pixels are
// still untouched and the looks can be applied one by one in the group's order.
void applyLookGroup(const LookGroup& group, const LumoraImageTransfer& image) {
    const bool is16 = image.depth == 1;
    const bool alpha = hasAlphaByPixelSize(image);
    LutContext* combined = createLutContext(nullptr);
    bool all = combined != nullptr;
    if (combined) {
        for (const auto& pair : group) {
            if (!pair.first || pair.second < 1) continue;
            // A return of 1 means the look was merged. After one failure the combined table is no
            // longer used, since it would lack a look.
            if (combineWithLutContext(combined, pair.first, pair.second) != 1) all = false;
        }
    }
    if (all) {
        // The strengths went in during the merge, so the combined table is applied at 100.
        apply_lut_lmv(combined, image.red, image.stride, image.width, image.height, is16, false,
                      alpha, 2, 100);
    } else {
        for (const auto& pair : group) {
            if (pair.first && pair.second >= 1)
                apply_lut_lmv(pair.first, image.red, image.stride, image.width, image.height, is16,
                              false, alpha, 2, pair.second);
        }
    }
    deleteLutContext(combined);
}

namespace {

// The red-eye library's result of correcting the regions the pre-calculation found: 0 when
// corrected or when the list is empty; `found` whether red eyes were found at all.
uint32_t correctRedEyes(PrecalcParams* precalc, const LumoraImageTransfer& image, bool isBGR,
                        bool* found) {
    PipelineSeams& seams = pipelineSeams();
    *found = seams.redeyeDetected(precalc);
    // No red eyes counts as success, and so does an empty list below; the caller tells the cases
    // apart by `found`.
    if (!*found) return 0;
    RE_IMAGE desc;
    std::memset(&desc, 0, sizeof desc);
    desc.size = 96;
    desc.width = image.width;
    desc.height = image.height;
    desc.format = static_cast<uint32_t>(getReFmt(image, isBGR));
    desc.stride = image.stride;
    desc.pixels = image.red;
    void* list = seams.redEyeList(precalc, image.width);
    if (!list || seams.redEyeListEmpty(list)) return 0;
    // 16-bit BGRA pixels have red and blue exchanged for the library call. The second swap runs
    // whatever the call returned, so a failed correction still leaves the channels in their old
    // order.
    const bool swap = image.depth == 1 && hasAlpha(image) && isBGR;
    if (swap) swapRBinBGRA16(image, isBGR);
    const uint32_t rc = seams.reCorrectRegions(precalc, &desc, list);
    if (swap) swapRBinBGRA16(image, isBGR);
    return rc;
}

}  // namespace

// False both when nothing was found and when the library failed. It is true when red eyes were
// found but the region list is empty, because correctRedEyes returns 0 then.
bool DoRedEye(PrecalcParams* precalc, const LumoraImageTransfer& image, bool isBGR) {
    bool found = false;
    const uint32_t rc = correctRedEyes(precalc, image, isBGR, &found);
    return found && rc == 0;
}

// Adds a fixed amount to each colour channel; the amounts are in 8-bit steps. For BGR pixels the
// red and blue amounts change places, so the loops need no second form. A fourth sample is stepped
// over and keeps its value.
void DoDeltaCorrection(const LumoraImageTransfer& image, int deltaR, int deltaG, int deltaB,
                       bool isBGR) {
    if ((deltaR == 0 && deltaG == 0 && deltaB == 0) || !image.red) return;
    if (isBGR) std::swap(deltaR, deltaB);
    const int delta[3] = {deltaR, deltaG, deltaB};
    if (image.depth == 1) {
        // Counted in 16-bit samples: 6 bytes per pixel give 3, 8 bytes give 4.
        const int step = image.bytesPerPixel < 7 ? 3 : 4;
        for (int y = 0; y < image.height; ++y) {
            uint16_t* p =
                reinterpret_cast<uint16_t*>(image.red + static_cast<size_t>(y) * image.stride);
            for (int x = 0; x < image.width; ++x, p += step)
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint16_t>(std::clamp(p[k] + delta[k] * 256, 0, 65535));
        }
    } else {
        const int step = image.bytesPerPixel > 3 ? 4 : 3;
        for (int y = 0; y < image.height; ++y) {
            uint8_t* p = image.red + static_cast<size_t>(y) * image.stride;
            for (int x = 0; x < image.width; ++x, p += step)
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>(std::clamp(p[k] + delta[k], 0, 255));
        }
    }
}

namespace {

// The stage table uses this list both to decide whether the input looks run and to apply them, so
// a look added here is covered in both places and in the stages made ahead.
LookGroup inputLooksOf(const ParametersLM& run) {
    return {{run.lutContexts[LUT_NEUTRAL_DENSITY], run.iNeutralDensity},
            {run.lutContexts[LUT_INPUT], run.iInLUTstrength},
            {run.lutContexts[LUT_SKY], run.iBuiltinInLutSky},
            {run.lutContexts[LUT_FOLIAGE_GREEN], run.iBuiltinInLutFoliageGreen},
            {run.lutContexts[LUT_FOLIAGE_BROWN], run.iBuiltinInLutFoliageBrown},
            {run.lutContexts[LUT_SKINTONE_TYPE], run.iSkintoneStrengthLut}};
}

// Whether the input looks change the pixels (as far as the fresh analysis is concerned).
bool inputLooksRun(const LookGroup& looks) {
    bool run = false;
    for (const auto& pair : looks) run = run || (pair.first && pair.second != 0);
    return run;
}

bool dynamicToneWanted(const ParametersLM& run) {
    return run.bDynamic && run.iDynamic > 0;
}

// Names the same switches as the early return of applyFinishingStage. A new finishing switch has
// to be added to both, or the stage is skipped or returns without doing anything.
bool finishingWanted(const ParametersLM& run) {
    return run.bFinishExposure || run.bFinishContrast || run.bFinishShadows || run.bFinishBlacks ||
           run.bFinishWhites || run.bFinishHighlights || run.bFinishPositiveContrast ||
           run.bToneWhitePoint || run.bToneBlackPoint;
}

// Stage 3: the AI white-balance pass, after which the run's switch stays off.
StageResult runWhiteBalance(ParametersLM* run, const LumoraImageTransfer& image,
                            PrecalcParams* precalc) {
    // Only the dp2 members are carried over, so that this pass does nothing but white balance
    // while the run's other settings wait for the main library pass.
    ParametersLM wb = emptySet();
    wb.dp2_bEnable = true;
    wb.dp2_bAuto = run->dp2_bAuto;
    wb.dp2_iDensity = run->dp2_iDensity;
    wb.dp2_iDeltaR = run->dp2_iDeltaR;
    wb.dp2_iDeltaG = run->dp2_iDeltaG;
    wb.dp2_iDeltaB = run->dp2_iDeltaB;
    wb.dp2_fGamma = run->dp2_fGamma;
    wb.dp2_iContrast = run->dp2_iContrast;
    wb.dp2_iSaturation = run->dp2_iSaturation;
    int rc = libraryPass(&wb, image, precalc, false, nullptr, false);
    // The main library pass uses the same run, so a switch left on would balance the pixels a
    // second time. Within a correction RunRestore turns it on again at the end.
    run->dp2_bEnable = false;
    // Automatic values without the AI detection to take them from: the pass is skipped, as a
    // pass without a profile is, and the rest of the correction goes on.
    if (rc == LMV_ERR_NO_AI) rc = LMV_OK;
    return StageResult::library("white balance", rc);
}

// Stages 3 to 5 of a run over image, as the stages made ahead make them; `failure` receives
// the white-balance pass's failure (the later stages do not run then).
LeadingStages runLeadingStages(ParametersLM* run, const LumoraImageTransfer& image,
                               PrecalcParams* precalc, bool is16, bool alpha,
                               StageResult* failure) {
    LeadingStages done;
    // Noted before the pass, because runWhiteBalance clears the switch.
    done.whiteBalanceRan = run->dp2_bEnable;
    if (run->dp2_bEnable) {
        *failure = runWhiteBalance(run, image, precalc);
        if (failure->failed()) return done;
    }
    const bool evRan = run->bPreprocessEV;
    if (evRan)
        applyEV(image.red, image.stride, image.width, image.height, is16, false, alpha,
                run->iPreprocessEV);
    const LookGroup inputLooks = inputLooksOf(*run);
    const bool looksRan = inputLooksRun(inputLooks);
    if (looksRan) applyLookGroup(inputLooks, image);
    // White balance is left out of `changed` and has a flag of its own: it calls for the fresh
    // analysis of stage 9, but the dynamic stage keeps using the given analysis after it.
    done.changed = evRan || looksRan;
    return done;
}

// Noise removal of stage 9, with the pre-calculation's noise analysis.
StageResult removeNoise(ParametersLM* run, const LumoraImageTransfer& image,
                        PrecalcParams* precalc) {
    ParametersLM noise = emptySet();
    noise.noiseRemovalOn = run->noiseRemovalOn;
    noise.presetNumber = run->presetNumber;
    noise.noiseStrength = run->noiseStrength;
    noise.noiseDetail = run->noiseDetail;
    const int rc = libraryPass(&noise, image, precalc, false, nullptr, false);
    // Cleared so that the main library pass does not remove noise again from pixels that have
    // already been through it.
    run->noiseRemovalOn = 0;
    return StageResult::library("noise removal", rc);
}

// Stage 9: the fresh analysis of the pixels and noise removal. The analysis reads the pixels as
// noise removal finds them: without a host it reads a copy of them (kept in before while its
// result is used) while noise removal runs beside it. `noise` receives noise removal's result.
PrecalcParams* runFreshAnalysisStage(ParametersLM* run, const LumoraImageTransfer& image,
                                     PrecalcParams* precalc, void* host,
                                     std::vector<uint8_t>* before, StageResult* noise) {
    PrecalcParams* fresh = nullptr;
    const bool noiseOn = run->noiseRemovalOn != 0;
    bool beside = false;
    // Working side by side needs noise removal to be on, no host, and room for a second buffer.
    // Otherwise the two steps run one after the other with the analysis first, so it sees the same
    // pixels either way.
    if (noiseOn && !host && PrecalcParams::stepsSideBySide()) {
        try {
            // Noise removal overwrites the image while the analysis is still reading, hence the
            // copy. It lives in the caller's vector because it must last as long as the analysis
            // is in use.
            before->assign(image.red, image.red + bufferBytes(image));
            beside = true;
        } catch (const std::exception&) {
            // No memory for the copy: the analysis runs first, as below.
        }
    }
    if (beside) {
        // The two jobs write to different results, `fresh` and `noise`, and work on different
        // pixel buffers, so they need no lock between them.
        lmvbank::runBankJobs(2, 2, [&](int32_t i) {
            if (i == 0)
                fresh = makeFreshPrecalc(precalc, withPixels(image, before->data()), host, true,
                                         nullptr);
            else
                *noise = removeNoise(run, image, precalc);
        });
        return fresh;
    }
    fresh = makeFreshPrecalc(precalc, image, host, true, nullptr);
    if (noiseOn) *noise = removeNoise(run, image, precalc);
    return fresh;
}

}  // namespace

// The analysis belongs to this object even after a run has borrowed it, so the object must outlive
// that run.
DynamicAhead::~DynamicAhead() {
    if (fresh) pipelineSeams().releasePrecalc(fresh);
}

// Decides whether stages made beforehand fit this run: same pre-calculation object, same buffer
// layout, same parameters. The pixel values themselves are not compared, so the caller must offer
// the object only for the image it was made from.
bool DynamicAhead::servesRun(const ParametersLM& run, const LumoraImageTransfer& image,
                             const PrecalcParams* given) const {
    if (given != precalc || image.width != width || image.height != height ||
        image.stride != stride || image.bytesPerPixel != bytesPerPixel || image.depth != depth ||
        pixels.size() != bufferBytes(image) || !asked.IsEqual(&run))
        return false;
    // What the stages read, compared whatever the comparison above leaves out.
    const ParametersLM& a = asked;
    // Lists the switches and amounts that the early stages and noise removal read. A member newly
    // read by one of those stages belongs here too, or a result made with its old value could be
    // taken over.
    return a.dp2_bEnable == run.dp2_bEnable && a.dp2_bAuto == run.dp2_bAuto &&
           a.dp2_iDensity == run.dp2_iDensity && a.dp2_iDeltaR == run.dp2_iDeltaR &&
           a.dp2_iDeltaG == run.dp2_iDeltaG && a.dp2_iDeltaB == run.dp2_iDeltaB &&
           a.dp2_fGamma == run.dp2_fGamma && a.dp2_iContrast == run.dp2_iContrast &&
           a.dp2_iSaturation == run.dp2_iSaturation && a.bPreprocessEV == run.bPreprocessEV &&
           a.iPreprocessEV == run.iPreprocessEV && a.iNeutralDensity == run.iNeutralDensity &&
           a.iInLUTstrength == run.iInLUTstrength && a.iBuiltinInLutSky == run.iBuiltinInLutSky &&
           a.iBuiltinInLutFoliageGreen == run.iBuiltinInLutFoliageGreen &&
           a.iBuiltinInLutFoliageBrown == run.iBuiltinInLutFoliageBrown &&
           a.iSkintoneStrengthLut == run.iSkintoneStrengthLut && a.bDynamic == run.bDynamic &&
           a.iDynamic == run.iDynamic && a.iDynamicWB == run.iDynamicWB &&
           a.noiseRemovalOn == run.noiseRemovalOn && a.presetNumber == run.presetNumber &&
           a.noiseStrength == run.noiseStrength && a.noiseDetail == run.noiseDetail;
}

// Runs the early stages on a private copy of the pixels, in the order of the stage table, and
// keeps the result with the parameters it was made for. Null means there is nothing to take over,
// and the run then does the stages itself. The image and `given` are not changed.
std::unique_ptr<DynamicAhead> makeDynamicAhead(const ParametersLM& given,
                                               const LumoraImageTransfer& image,
                                               PrecalcParams* precalc) {
    if (!precalc || !image.red) return nullptr;
    StageTimes::mark("preview stages ahead");
    auto ahead = std::make_unique<DynamicAhead>();
    try {
        ahead->pixels.assign(image.red, image.red + bufferBytes(image));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Keeps the parameters as they were asked for. The local `run` below has switches cleared by
    // the stages, so it would no longer compare equal to a later run.
    ahead->asked.CopyParams(&given);
    ahead->precalc = precalc;
    ahead->width = image.width;
    ahead->height = image.height;
    ahead->stride = image.stride;
    ahead->bytesPerPixel = image.bytesPerPixel;
    ahead->depth = image.depth;
    // As a run without a host makes them from the pixels as they are. A stage that fails leaves
    // nothing made ahead: the run does it again and reports the failure.
    const LumoraImageTransfer copy = withPixels(image, ahead->pixels.data());
    ParametersLM run(&given);
    StageResult failed;
    ahead->stages =
        runLeadingStages(&run, copy, precalc, image.depth == 1, hasAlphaByPixelSize(copy), &failed);
    if (failed.failed()) return nullptr;
    const bool dynamicRan = dynamicToneWanted(run);
    if (dynamicRan) runDynamicStage(&run, copy, precalc, ahead->stages.changed, nullptr);
    // If none of the early stages ran, the stage table would not ask for a fresh analysis either,
    // so there is nothing worth keeping.
    if (!dynamicRan && !ahead->stages.whiteBalanceRan && !ahead->stages.changed) return nullptr;
    // The copy that the analysis may have read goes into `analysed`, so both stay together for the
    // life of the object. If noise removal fails, the destructor releases the analysis.
    ahead->fresh = runFreshAnalysisStage(&run, copy, precalc, nullptr, &ahead->analysed, &failed);
    if (failed.failed()) return nullptr;
    StageTimes::mark("preview stages made ahead");
    return ahead;
}

namespace {

// What the stages of one run share.
struct RunState {
    LumoraImageTransfer image;
    uint8_t* original = nullptr;  // the caller's original pixels, or null
    ParametersLM* run = nullptr;
    PrecalcParams* precalc = nullptr;
    LMVDetector* detector = nullptr;
    void* host = nullptr;
    Reporter reporter;
    const DynamicAhead* ahead = nullptr;
    bool madeAhead = false;  // stages 3 to 9 are taken from ahead
    bool is16 = false;
    bool alpha = false;
    int opacity = 0;
    bool redEyeWanted = false;
    bool libraryWanted = false;
    bool facesWanted = false;
    int noise = 0;  // the run's noiseRemovalOn as it came
    bool autoExposure = false;
    int exposure = 0;  // the library pass's strength

    OriginalCopy copy;
    LeadingStages leading;
    bool stopped = false;
    PrecalcParams* fresh = nullptr;  // stage 9's analysis; owned unless made ahead
    std::vector<uint8_t> before;     // what it read, kept while its result is used

    RunState(const Reporter& r) : reporter(r) {}
    // Covers a run that ends early on a failure, before the stage "analysis released" has been
    // reached.
    ~RunState() { releaseFresh(); }
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // An analysis taken from `ahead` is only let go of, since DynamicAhead releases it. The
    // analysis goes before the pixels it read, and the swap with an empty vector gives the memory
    // back, which clear() would not do.
    void releaseFresh() {
        if (fresh && !madeAhead) pipelineSeams().releasePrecalc(fresh);
        fresh = nullptr;
        std::vector<uint8_t>().swap(before);
    }
    // Stages between the fresh analysis and its release use it if there is one; red-eye and face
    // work come later and use the given analysis.
    PrecalcParams* passPrecalc() const { return fresh ? fresh : precalc; }
    uint8_t* originalPixels() const { return original ? original : copy.pixels; }
    // From 1 to 99 the result has to be mixed with the original. At 0 the library pass and red-eye
    // are not wanted, and at 100 there is nothing to mix.
    bool partialOpacity() const { return opacity >= 1 && opacity <= 99; }
};

// One stage of a run: its name, the group of the field table whose switch turns it on (null
// when no one group does), when it runs and what it does.
struct RunStage {
    const char* name;
    const char* group;
    // Plain function pointers: the table's lambdas capture nothing, so whatever one stage leaves
    // for another has to go through RunState.
    bool (*wanted)(const RunState&);
    StageResult (*run)(RunState&);
};

// The stage name is left empty for endStage to fill in.
StageResult pixelsFailed() {
    return StageResult::failure("", StageResult::Source::Pixels, 0);
}

// The stages of a run in their order; the reports between them ask the stop callback.
// A stop skips every later stage but the reports; the run then ends false after report 6.
const RunStage kRunStages[] = {
    {"original copy", nullptr, [](const RunState&) { return true; },
     [](RunState& s) {
         // Stage 2: the original for a partial opacity; without one the blend is skipped.
         s.copy.host = s.host;
         // The copy has to be taken before the stages below write into the image. A failed
         // allocation is not an error here, because the blend checks for the pixels itself.
         if (!s.original && s.partialOpacity()) {
             PipelineSeams& seams = pipelineSeams();
             const size_t bytes = bufferBytes(s.image);
             if (s.host) {
                 s.copy.pixels = static_cast<uint8_t*>(seams.hostAllocate(s.host, bytes));
                 s.copy.fromHost = true;
             } else {
                 s.copy.pixels = static_cast<uint8_t*>(std::malloc(bytes));
             }
             if (s.copy.pixels) std::memcpy(s.copy.pixels, s.image.red, bytes);
         }
         // Report 1 goes to a host only; the stop callback is first asked at report 2.
         if (s.host) pipelineSeams().hostProgress(s.host, s.reporter.base + 1, s.reporter.total);
         return StageResult::ok();
     }},
    {"stages made ahead", nullptr, [](const RunState& s) { return s.madeAhead; },
     [](RunState& s) {
         s.ahead->taken = true;
         s.leading = s.ahead->stages;
         // The pixels made ahead are balanced already, so the switch is cleared just as
         // runWhiteBalance would have done.
         if (s.leading.whiteBalanceRan) s.run->dp2_bEnable = false;
         return StageResult::ok();
     }},
    {"white balance", nullptr, [](const RunState& s) { return !s.madeAhead && s.run->dp2_bEnable; },
     [](RunState& s) {
         s.leading.whiteBalanceRan = true;
         return runWhiteBalance(s.run, s.image, s.precalc);
     }},
    {"exposure pre-step", "Preprocess",
     [](const RunState& s) { return !s.madeAhead && s.run->bPreprocessEV; },
     [](RunState& s) {
         applyEV(s.image.red, s.image.stride, s.image.width, s.image.height, s.is16, false, s.alpha,
                 s.run->iPreprocessEV);
         s.leading.changed = true;
         return StageResult::ok();
     }},
    {"input looks", "Looks",
     [](const RunState& s) { return !s.madeAhead && inputLooksRun(inputLooksOf(*s.run)); },
     [](RunState& s) {
         applyLookGroup(inputLooksOf(*s.run), s.image);
         s.leading.changed = true;
         return StageResult::ok();
     }},
    {"report 2", nullptr, [](const RunState&) { return true; },
     [](RunState& s) {
         s.stopped = s.reporter.report(2);
         return StageResult::ok();
     }},
    {"dynamic tone", nullptr,
     [](const RunState& s) { return !s.stopped && (s.madeAhead || dynamicToneWanted(*s.run)); },
     [](RunState& s) {
         // The finished pixels are copied in only now, so a stop at report 2 leaves the image as
         // it came. servesRun has checked that the sizes agree.
         if (s.madeAhead)  // the pixels as noise removal left them
             std::memcpy(s.image.red, s.ahead->pixels.data(), s.ahead->pixels.size());
         else
             runDynamicStage(s.run, s.image, s.precalc, s.leading.changed, s.host);
         return StageResult::ok();
     }},
    {"fresh analysis", "Details",
     [](const RunState& s) {
         // When an earlier stage changed the pixels; noise removal runs with it.
         return !s.stopped && (s.madeAhead || dynamicToneWanted(*s.run) ||
                               s.leading.whiteBalanceRan || s.leading.changed);
     },
     [](RunState& s) {
         StageResult noise;
         if (s.madeAhead) {
             s.fresh = s.ahead->fresh;
             // The pixels from ahead have had noise removal if it was on. When this stage does not
             // run, the switch stays as it is and the library pass receives it.
             s.run->noiseRemovalOn = 0;
         } else {
             s.fresh = runFreshAnalysisStage(s.run, s.image, s.precalc, s.host, &s.before, &noise);
         }
         return noise;
     }},
    {"library pass", nullptr, [](const RunState& s) { return !s.stopped && s.libraryWanted; },
     [](RunState& s) {
         // `exposure` goes in as the chosen strength and is handed over by address; with automatic
         // exposure its value afterwards is what the detector is told.
         return StageResult::library(
             "", libraryPass(s.run, s.image, s.passPrecalc(), s.autoExposure, &s.exposure, false));
     }},
    {"portrait light", "Face",
     [](const RunState& s) { return !s.stopped && s.libraryWanted && s.run->bPortraitLight; },
     [](RunState& s) {
         return DoPortraitLight(s.image, false, s.passPrecalc(), s.run->iPortraitLight,
                                s.run->iPortraitLightDepth, s.run->iPortraitLightFeather,
                                s.detector != nullptr, false);
     }},
    {"analysis released", nullptr, [](const RunState& s) { return !s.stopped; },
     [](RunState& s) {
         // From here on the stages use the given pre-calculation. Portrait light still needs the
         // fresh one, so it has to stay above this entry.
         s.releaseFresh();
         if (s.detector && s.autoExposure) {
             s.detector->bAutoExposureDone = true;
             s.detector->iAutoexposure = s.exposure;
         }
         // Stage 11.
         s.run->noiseRemovalOn = s.noise ? 1 : 0;
         return StageResult::ok();
     }},
    {"report 3", nullptr, [](const RunState&) { return true; },
     [](RunState& s) {
         // The report comes first in the expression: the other way round, a run already stopped
         // would skip it and its progress would have a gap.
         s.stopped = s.reporter.report(3) || s.stopped;
         return StageResult::ok();
     }},
    {"opacity blend", nullptr,
     [](const RunState& s) { return !s.stopped && s.partialOpacity() && s.originalPixels(); },
     [](RunState& s) {
         return DoBlend(toPlatformTransfer(withPixels(s.image, s.originalPixels())),
                        toPlatformTransfer(s.image), s.opacity, nullptr, false)
                    ? StageResult::ok()
                    : pixelsFailed();
     }},
    {"report 4", nullptr, [](const RunState&) { return true; },
     [](RunState& s) {
         // Frees a buffer as large as the image before the red-eye and face stages start.
         s.copy.release();  // the blend is past
         s.stopped = s.reporter.report(4) || s.stopped;
         return StageResult::ok();
     }},
    {"red-eye", "Eyes", [](const RunState& s) { return !s.stopped && s.redEyeWanted; },
     [](RunState& s) {
         // correctRedEyes is used rather than DoRedEye, which also returns false when there are
         // simply no red eyes; that must not end the run.
         bool found = false;
         const uint32_t rc = correctRedEyes(s.precalc, s.image, false, &found);
         return rc == 0
                    ? StageResult::ok()
                    : StageResult::failure("", StageResult::Source::RedEye, static_cast<int>(rc));
     }},
    {"report 5", nullptr, [](const RunState&) { return true; },
     [](RunState& s) {
         s.stopped = s.reporter.report(5) || s.stopped;
         return StageResult::ok();
     }},
    {"faces", "Skin", [](const RunState& s) { return !s.stopped && s.facesWanted; },
     [](RunState& s) {
         const LumoraImageTransfer& image = s.image;
         // Complexion adjustment and the face kit are alternatives: with the first switched on,
         // DoSFB is not called in this run.
         if (s.run->bComplexionAdjustment) {
             const int rc =
                 runRetouchRoad(s.run, image.red, image.depth, image.width, image.height,
                                image.stride, hasAlphaByPixelSize(image) ? 4 : 3, s.precalc);
             return rc == 0 ? StageResult::ok()
                            : StageResult::failure("", StageResult::Source::Retouch, rc);
         }
         // DoSFB takes the parameters by a pointer it may write through, so it gets a copy and the
         // run stays as it is for the looks and curves that follow.
         ParametersLM faces(s.run);
         return DoSFB(&faces, image, false, true, true, s.precalc)
                    ? StageResult::ok()
                    : StageResult::failure("", StageResult::Source::FaceKit, 0);
     }},
    {"report 6", nullptr, [](const RunState&) { return true; },
     [](RunState& s) {
         s.stopped = s.reporter.report(6) || s.stopped;
         return StageResult::ok();
     }},
    {"output looks", "Looks", [](const RunState& s) { return !s.stopped; },
     [](RunState& s) {
         applyOutputLooks(s.run, s.image);
         return StageResult::ok();
     }},
    {"colour delta", "QuickCorrect",
     [](const RunState& s) {
         return !s.stopped && (s.run->iDeltaR || s.run->iDeltaG || s.run->iDeltaB);
     },
     [](RunState& s) {
         DoDeltaCorrection(s.image, s.run->iDeltaR, s.run->iDeltaG, s.run->iDeltaB, false);
         return StageResult::ok();
     }},
    {"finishing curves", "Finishing",
     [](const RunState& s) { return !s.stopped && finishingWanted(*s.run); },
     [](RunState& s) {
         applyFinishingStage(s.run, s.image);
         return StageResult::ok();
     }},
    {"finishing looks", "Finishing", [](const RunState& s) { return !s.stopped; },
     [](RunState& s) {
         const ParametersLM* run = s.run;
         // Four signed sliders become four pairs, each with the look for its direction. Sliders at
         // 0 have strength 0 and are left out of the merge.
         applyLookGroup(
             {signedLook(run, LUT_FINISH_SATURATION_MINUS, LUT_FINISH_SATURATION_PLUS,
                         run->iFinishSaturation),
              signedLook(run, LUT_FINISH_TEMP_MINUS, LUT_FINISH_TEMP_PLUS, run->iFinishTemp),
              signedLook(run, LUT_FINISH_TINT_MINUS, LUT_FINISH_TINT_PLUS, run->iFinishTint),
              signedLook(run, LUT_FINISH_VIBRANCE_MINUS, LUT_FINISH_VIBRANCE_PLUS,
                         run->iFinishVibrancy)},
             s.image);
         return StageResult::ok();
     }},
};

// A stage's result handed through the seam; a failure that names no stage of its own is the
// stage's.
StageResult endStage(const char* name, StageResult result) {
    // The name is filled in before the seam, so that it sees which stage failed, and again
    // afterwards, because the seam's answer replaces the result and may carry a failure without a
    // name.
    if (result.failed() && !*result.stage) result.stage = name;
    result = pipelineSeams().stageEnded(name, result);
    if (result.failed() && !*result.stage) result.stage = name;
    return result;
}

}  // namespace

// Runs one layer over the buffer. False has two meanings: with a failure set in `failure` a stage
// broke off the run, and with none there the run was stopped or the input was unusable. The pixels
// may be partly corrected in either case.
bool applyCorrectionToBuffer(LumoraImageTransfer image, uint8_t* original, ParametersLM* run,
                             PrecalcParams* precalc, LMVDetector* detector, void* host,
                             int progressBase, int progressTotal, LMVStopCallback stopCallback,
                             void* userData, const DynamicAhead* ahead, StageResult* failure) {
    if (failure) *failure = StageResult::ok();
    if (!run || !image.red || image.width <= 0 || image.height <= 0) return false;
    // Created before the first stage can clear a switch, so it holds the values the caller passed
    // in.
    RunRestore restore{run, run->dp2_bEnable, run->noiseRemovalOn};
    RunState s(Reporter{host, progressBase, progressTotal, stopCallback, userData});
    s.image = image;
    s.original = original;
    s.run = run;
    s.precalc = precalc;
    s.detector = detector;
    s.host = host;
    s.ahead = ahead;
    // Results made ahead come from a run without a host, so a run with a host does its own stages.
    s.madeAhead = ahead && !host && ahead->servesRun(*run, image, precalc);
    s.is16 = image.depth == 1;
    s.alpha = hasAlphaByPixelSize(image);
    s.noise = run->noiseRemovalOn;
    // Stage 1: what the run wants.
    s.opacity = run->lmOpacity;
    // An opacity of 0 turns off red-eye and the library pass, but not the face stage.
    s.redEyeWanted = run->redeye && s.opacity > 0;
    s.libraryWanted = run->doLM() && s.opacity > 0;
    s.facesWanted = run->doFB();
    // Automatic exposure starts from strength 0; a fixed strength is used only when exposure is on
    // and ASSOn is off.
    s.autoExposure = run->exposureOn && run->ASSOn;
    s.exposure = (run->exposureOn && !run->ASSOn) ? run->strength : 0;

    for (const RunStage& stage : kRunStages) {
        // Asked right before each stage rather than all at once, because earlier stages set the
        // stop flag and change the switches that the later conditions read.
        if (!stage.wanted(s)) continue;
        StageResult result;
        {
            // The inner block ends the timing before the result goes through the seam, so the
            // seam's work is not counted.
            StageTimes::Span timing(stage.name);
            result = stage.run(s);
        }
        result = endStage(stage.name, result);
        if (result.failed()) {
            if (failure) *failure = result;
            return false;
        }
    }
    // A stop is not a failure: `failure` stays ok and only the return value tells of it.
    return !s.stopped;
}

// Tells whether the stages made ahead are of use for a stack: it must not be skipped, and layer 0
// has to be the only one that runs. Mask 0 is not looked at, since layer 0 covers the whole image.
bool freshAnalysisServesStack(const ParametersLMStack& stack) {
    const int layers = std::min<int>(stack.count, static_cast<int>(stack.layers.size()));
    if (stack.skip || layers < 1) return false;
    for (int i = 1; i < layers && i < static_cast<int>(stack.masks.size()); ++i)
        if (stack.masks[static_cast<size_t>(i)].type != MASK_NONE) return false;
    // As run 0 decides below: stages 3 to 8 that change its pixels call for a fresh analysis.
    const ParametersLM& run = stack.layers[0];
    // The same conditions under which the stage table runs "fresh analysis"; the two have to be
    // changed together.
    return run.dp2_bEnable || run.bPreprocessEV || dynamicToneWanted(run) ||
           inputLooksRun(inputLooksOf(run));
}

bool applyCorrectionToBufferStacked(LumoraImageTransfer image, uint8_t* original,
                                    ParametersLMStack* stack, PrecalcParams* precalc,
                                    LMVDetector* detector, void* host, int progressBase,
                                    int progressTotal, LMVStopCallback stopCallback, void* userData,
                                    const DynamicAhead* ahead, StageResult* failure) {
    StageResult ignored;
    StageResult& failed = failure ? *failure : ignored;
    failed = StageResult::ok();
    if (!stack) return false;
    // A skipped image counts as done, with its pixels untouched.
    if (stack->skip) return true;
    // The smaller of the two counts is used, so a count larger than the vector cannot index past
    // its end.
    const int layers = std::min<int>(stack->count, static_cast<int>(stack->layers.size()));
    const int runs = stack->numStackRuns();
    const size_t bytes = bufferBytes(image);
    bool result = false;

    if (layers >= 1 && image.red) {
        // Layer 0 works directly in the image, and it alone receives the detector and the stages
        // made ahead. The masked layers get null for both.
        result = applyCorrectionToBuffer(image, original, &stack->layers[0], precalc, detector,
                                         host, progressBase, progressTotal, stopCallback, userData,
                                         ahead, &failed);
        if (failed.failed()) return false;
        uint8_t* working = nullptr;
        uint8_t* base = nullptr;
        // `working` holds the pixels a masked layer corrects and `base` keeps the result of layer
        // 0. Both are taken now, before a blend changes the image; `base` is needed only with more
        // than two runs.
        if (runs > 1) {
            working = static_cast<uint8_t*>(std::malloc(bytes));
            if (working) std::memcpy(working, image.red, bytes);
        }
        if (runs > 2) {
            base = static_cast<uint8_t*>(std::malloc(bytes));
            if (base) std::memcpy(base, image.red, bytes);
        }
        if ((runs > 1 && !working) || (runs > 2 && !base)) {
            // Without its copies no masked run can start from the right pixels.
            std::free(working);
            working = nullptr;
            result = false;
        }
        int done = 1;
        for (int i = 1; i < layers && working; ++i) {
            const LMVMask& mask = stack->masks[static_cast<size_t>(i)];
            if (mask.type == MASK_NONE) continue;
            // Layer 1 starts from the result of layer 0, which `working` already holds. Layer 2
            // starts from that same result through `base`, without what layer 1 left in `working`.
            // Layer 3 starts from the image with the earlier layers blended in.
            if (i == 2 && base)
                std::memcpy(working, base, bytes);
            else if (i == 3)
                std::memcpy(working, image.red, bytes);
            // Shares the progress scale among the runs: with a total of 18 and 3 runs, the second
            // starts at 6 and the third at 12.
            const int runBase = runs > 0 ? done * progressTotal / runs : 0;
            result = applyCorrectionToBuffer(withPixels(image, working), original,
                                             &stack->layers[static_cast<size_t>(i)], precalc,
                                             nullptr, host, runBase, progressTotal, stopCallback,
                                             userData, nullptr, &failed);
            ++done;
            if (!failed.failed()) {
                RunMask runMask;
                buildRunMask(&runMask, mask, stack->crop, image, precalc);
                StageResult blend;
                if (!runMask.pixels) {
                    blend = pixelsFailed();
                } else {
                    // A radial mask has its flag read the other way round: with invert off, the
                    // blend is told to invert.
                    const bool invert = mask.type == MASK_RADIAL ? !mask.invert : mask.invert;
                    // The blend is at 100 because the layer's own opacity has been dealt with
                    // inside its run.
                    if (!DoBlend(toPlatformTransfer(withPixels(image, working)),
                                 toPlatformTransfer(image), 100, &runMask.view, invert))
                        blend = pixelsFailed();
                }
                failed = endStage("layer blend", blend);
            }
            if (failed.failed()) {
                std::free(working);
                std::free(base);
                return false;
            }
        }
        std::free(working);
        std::free(base);
    }

    // Post steps with run 0's parameters.
    if (stack->layers.empty() || !image.red) return result;
    // By now RunRestore has put back the switches, so the copy has layer 0's settings as the
    // caller gave them.
    const ParametersLM run0(&stack->layers[0]);
    LMVIMAGE view = postStepView(image);
    const LMVLibraryEntries& lib = libraryOf(precalc);
    const bool sharpening = lib.LMV_Sharpen && lib.LMV_CalcAutoSharpness;
    // Local contrast is a sharpening with a wide radius that follows the image size and a
    // threshold of 0. It comes before the normal sharpening, which therefore works on its result.
    if (run0.bLocalContrast && sharpening) {
        failed = endStage(
            "local contrast",
            StageResult::library("", lib.LMV_Sharpen(&view, run0.iLocalContrast, 0,
                                                     static_cast<float>(localContrastRadius(
                                                         image.width, image.height)))));
        if (failed.failed()) return false;
    }
    // The factor is passed as a whole percentage, rounded down: 1.25 becomes 125.
    if (run0.sharpenOn && sharpening) {
        failed = endStage(
            "sharpening",
            StageResult::library(
                "", lib.LMV_Sharpen(&view, truncToInt(std::floor(run0.shrp_scal_1 * 100.0f)),
                                    run0.iSharpenThreshold, run0.fSharpenRadius)));
        if (failed.failed()) return false;
    }
    // Comes last, so the background is measured on the corrected and sharpened pixels.
    backgroundSync(&run0, image, precalc, detector, &view);
    return result;
}

// Takes the high byte of each sample, so 0x1234 becomes 0x12. Rows hold three samples per pixel
// without alpha, and both strides are in bytes, also for the 16-bit side.
void get8From16(const uint16_t* src16, uint8_t* dst8, int width, int height, int dstStride,
                int srcStride) {
    if (!src16 || !dst8) return;
    for (int y = 0; y < height; ++y) {
        const uint16_t* s = reinterpret_cast<const uint16_t*>(
            reinterpret_cast<const uint8_t*>(src16) + static_cast<size_t>(y) * srcStride);
        uint8_t* d = dst8 + static_cast<size_t>(y) * dstStride;
        for (int x = 0; x < width * 3; ++x) d[x] = static_cast<uint8_t>(s[x] >> 8);
    }
}

// Brings an 8-bit edit back into 16-bit pixels. Where the high byte still matches, the sample
// keeps its low bits: 0x1234 stays for 0x12, but becomes 0x1300 for 0x13. Rows have three samples
// per pixel.
void blend8on16ifChanged(uint16_t* dst16, const uint8_t* src8, int width, int height, int srcStride,
                         int dstStride) {
    if (!dst16 || !src8) return;
    for (int y = 0; y < height; ++y) {
        uint16_t* d = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dst16) +
                                                  static_cast<size_t>(y) * dstStride);
        const uint8_t* s = src8 + static_cast<size_t>(y) * srcStride;
        for (int x = 0; x < width * 3; ++x)
            if ((d[x] >> 8) != s[x]) d[x] = static_cast<uint16_t>(s[x] << 8);
    }
}

// Turns 8-bit RGB into BGR in place. The flag set at the end makes a second call do nothing, so
// the channels are not swapped back.
void BGR8from8(LMVImageTransfer* image) {
    if (!image || image->isBGR || image->format != 0 || !image->data[0]) return;
    const int step = image->bytesPerPixel > 3 ? 4 : 3;
    for (int y = 0; y < image->height; ++y) {
        uint8_t* p = image->data[0] + static_cast<size_t>(y) * image->stride;
        for (int x = 0; x < image->width; ++x, p += step) std::swap(p[0], p[2]);
    }
    image->isBGR = true;
}

// Makes a packed 8-bit copy of a 16-bit image, without alpha and in the same channel order. On
// success dst holds a malloc buffer that the caller must free; on failure dst is not touched.
bool create24from16bitLMITR(LMVImageTransfer* dst, const LMVImageTransfer* src) {
    if (!dst || !src || src->format != 1 || !src->data[0] || src->width <= 0 || src->height <= 0)
        return false;
    const int samples = src->bytesPerPixel >= 8 || src->hasAlpha ? 4 : 3;
    const size_t stride = static_cast<size_t>(src->width) * 3;
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(stride * src->height));
    if (!pixels) return false;
    for (int y = 0; y < src->height; ++y) {
        const uint16_t* s =
            reinterpret_cast<const uint16_t*>(src->data[0] + static_cast<size_t>(y) * src->stride);
        uint8_t* d = pixels + y * stride;
        for (int x = 0; x < src->width; ++x, s += samples, d += 3) {
            d[0] = static_cast<uint8_t>(s[0] >> 8);
            d[1] = static_cast<uint8_t>(s[1] >> 8);
            d[2] = static_cast<uint8_t>(s[2] >> 8);
        }
    }
    // Clears dst without freeing pixels it may hold. src is read again below, so the two must be
    // different records.
    std::memset(dst, 0, sizeof *dst);
    dst->format = 0;
    dst->width = src->width;
    dst->height = src->height;
    dst->stride = static_cast<int32_t>(stride);
    dst->bytesPerPixel = 3;
    dst->isBGR = src->isBGR;
    dst->data[0] = pixels;
    dst->data[1] = pixels + 1;
    dst->data[2] = pixels + 2;
    return true;
}

bool CombineLuts(LutContext* dst, const LutContext* src, int strength) {
    return combineWithLutContext(dst, src, strength) == 1;
}

// apply_lut_lmv reports success as 0, whereas the combining call above reports it as 1.
bool DoLUT(LutContext* context, const LumoraImageTransfer& image, bool isBGR, int strength) {
    return apply_lut_lmv(context, image.red, image.stride, image.width, image.height,
                         image.depth == 1, isBGR, hasAlphaByPixelSize(image), 2, strength) == 0;
}

void applyContrastSaturationToLutContext(LutContext* context, int contrast, int saturation) {
    if (!context || (contrast == 0 && saturation == 0)) return;
    // The curve is made only for a contrast other than 0; with saturation alone, null is passed in
    // its place.
    uint8_t* curve = contrast != 0 ? Alloc1DLut8(2, contrast, 0) : nullptr;
    modifyLutContext(context, curve, saturation);
    std::free(curve);
}

// Hands the work to the seam, which answers whether it succeeded; the face stage asks for both
// `first` and `second`.
bool DoSFB(ParametersLM* run, const LumoraImageTransfer& image, bool isBGR, bool first, bool second,
           PrecalcParams* precalc) {
    return pipelineSeams().sfbProcess(run, &image, isBGR, first, second, precalc);
}
