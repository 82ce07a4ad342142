// Correction entry: one correction layer (density and colour balance, noise removal, the
// unified correction, opacity blend, selective colour) from a parameter block and a profile.
//
// The profile's status words record the analysis; a correction never writes them. Each call
// works on its own copies and reports its outcome only in the packed word it returns.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "auto_strength.h"
#include "background.h"
#include "density_balance.h"
#include "image_views.h"
#include "lmv_internal.h"
#include "noise_remove.h"
#include "selectivecolor.h"
#include "unified_correction.h"

namespace {

// The codes belong to one stage each: 4 means a failed core but a cancelled fb stage, so a number
// can only be read together with its byte in the packed word.
enum { CORE_DONE = 0, CORE_FAILED = 4, NOISE_CANCELLED = 3, FB_CANCELLED = 4, RE_CANCELLED = 7 };

int32_t clampTo(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

// Truncates a double into an int; values that are not numbers give 0, values beyond the
// range its nearest end.
int32_t truncDouble(double v) {
    // NaN has to be caught first: it compares false with both limits below and would reach the
    // cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    // Casting a double outside the int range is undefined behaviour, so both ends are cut off
    // before the cast.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Skin-tone (LUT, exposure) strengths by skin-tone type 1 to 11.
const int32_t kSkintonePairs[12][2] = {{0, 0},   {20, 10},  {15, 10},  {10, 15},
                                       {0, 15},  {10, 10},  {15, 5},   {10, 0},
                                       {20, -5}, {30, -15}, {35, -20}, {40, -20}};

// Progress reports of one layer: first, then one step more each time, the last on its own.
struct LayerProgress {
    // May be null; a layer then runs without reports and cannot be cancelled. A non-zero return
    // asks the layer to stop.
    LMVPercentCallback callback;
    int32_t next;
    int32_t step;
    int32_t last;
    // Moves on even without a callback. Layer 1 of 2 starts at 51 with step 12 and reports 51, 63,
    // 75, 87, and then 100 through reportLast.
    bool report() {
        const int32_t v = next;
        next += step;
        return callback && callback(v) != 0;
    }
    bool reportLast() { return callback && callback(last) != 0; }
};

// Blends every colour sample: (1 - o) x before + o x after; alpha untouched.
void blendOpacity(const LMVIMAGE* image, const uint8_t* before, int32_t opacity) {
    // The snapshot must have the same stride and format as the image, since one row offset serves
    // both. Results are truncated: at opacity 25 a sample that went from 100 to 200 becomes 0.75 x
    // 100 + 0.25 x 200 = 125.
    PixelLayout l{};
    pixelLayoutOf(image->format, &l);
    // Opacities below 0 keep the uncorrected pixels (no extrapolation beyond the sample range).
    const float o = static_cast<float>(opacity < 0 ? 0 : opacity) / 100.0f;
    auto* pixels = static_cast<uint8_t*>(image->data);
    const int32_t sample = l.is16bit ? 2 : 1;
    for (int32_t y = 0; y < image->height; ++y) {
        // Widened before the multiplication, because height times stride can exceed 32 bits in a
        // large image.
        const int64_t row = static_cast<int64_t>(y) * image->stride;
        uint8_t* a = pixels + row;
        const uint8_t* b = before + row;
        for (int32_t x = 0; x < image->width; ++x, a += l.bytesPerPixel, b += l.bytesPerPixel) {
            for (int32_t c = 0; c < 3; ++c) {
                if (l.is16bit) {
                    uint16_t now, was;
                    // Copied through memcpy so that 16-bit samples may start at any byte address.
                    std::memcpy(&now, a + c * sample, 2);
                    std::memcpy(&was, b + c * sample, 2);
                    const auto v = static_cast<uint16_t>((1.0f - o) * was + o * now);
                    std::memcpy(a + c * sample, &v, 2);
                } else {
                    a[c] = static_cast<uint8_t>((1.0f - o) * b[c] + o * a[c]);
                }
            }
        }
    }
}

}  // namespace

// Noise fills the lowest byte, then core, fb and redEye. Statuses 3, 4, 4, 7 give 0x07040403. A
// stage that was not requested becomes 0, the same as a finished core. A redEye code below 128
// keeps the word non-negative and so apart from the negative error codes.
int32_t PackStageStatus(int32_t noise, int32_t core, int32_t fb, int32_t redEye) {
    const auto field = [](int32_t v) {
        return v == LMV_STATUS_NOT_REQUESTED ? 0u : uint32_t(v) & 0xFFu;
    };
    return static_cast<int32_t>(field(noise) | field(core) << 8 | field(fb) << 16 |
                                field(redEye) << 24);
}

extern "C" {

// The core step of a layer: automatic strength and bias, then the unified correction.
// Writes the chosen strength into core->iStrength. 0 done, 4 the correction failed.
int32_t ApplyLMV(LumoraImageTransfer* transfer, LMVPROFILE* profile, LMVCOREPARAM* core,
                 float scale, int32_t threads) {
    LMIMAGEPARAM* record = profile->imageParams;
    // Tint removal needs both the parameter and an analysis that was not run with
    // LMV_CALC_NO_TINT.
    const int32_t tint =
        core->bAbnormalTintRemoval && !(profile->requestedFeatures & LMV_CALC_NO_TINT) ? 1 : 0;
    // Modes that index tables or pick stages are brought into their ranges.
    const int32_t tintMode =
        clampTo(core->eTintMode, TINTCORRECT_AGGRESSIVE, TINTCORRECT_STRONGEST);
    const int32_t aggressiveness = clampTo(core->eAggressiveness, CONSERVATIVE, AGGRESSIVE);
    const int32_t contrastMode = clampTo(core->eContrastMode, 0, 1);
    const int32_t dcfMode = clampTo(core->eDCFMode, 0, 1);
    // An unknown bias mode turns bias off instead of being clamped, because the upper end of the
    // range is BIAS_AUTO and would start the automatic choice.
    BIASCURVE biasMode =
        core->eBiasMode >= BIAS_NONE && core->eBiasMode <= BIAS_AUTO ? core->eBiasMode : BIAS_NONE;

    int32_t strength = core->iStrength;
    if (core->bUseAutomaticStrengthSelection)
        strength = getAutoStrength(record, core->bUseFAE, aggressiveness, tint, tintMode,
                                   core->fTintScale, core->iMaxStrength, core->iMinStrength);
    // The caller gets the strength without the skin-tone exposure. With strength 80 and exposure
    // -15, 80 is stored here and 65 goes to the correction.
    core->iStrength = strength;
    // Added in 64 bits, since the sum of two 32-bit values can overflow; the result is then
    // limited to the int range.
    const int64_t handed = int64_t{strength} + core->iSkintoneStrengthExposure;
    const int32_t handedStrength = static_cast<int32_t>(
        handed > INT32_MAX ? INT32_MAX : (handed < INT32_MIN ? INT32_MIN : handed));

    // Mode and scale are local copies whose addresses go to getAutoBias, so an automatic choice
    // reaches the settings but is not written back to core.
    float biasScale = core->fBiasScale;
    if (biasMode == BIAS_AUTO)
        getAutoBias(record, core->bUseFAE, aggressiveness, tint, tintMode, core->fTintScale,
                    core->iMaxStrength, &biasMode, &biasScale, core->iMinStrength);

    // Starts from the caller's parameters; the assignments that follow must come after it, or the
    // raw modes and strength would replace the resolved ones.
    CorrectionSettings settings = settingsOfRecord(*core);
    settings.bAbnormalTintRemoval = tint;
    settings.eTintMode = tintMode;
    settings.iStrength = handedStrength;
    settings.eContrastMode = contrastMode;
    settings.eBiasMode = biasMode;
    settings.fBiasScale = biasScale;
    settings.eDCFMode = dcfMode;
    const int32_t r = ApplyImageParamMT(transfer, record, scale, settings, threads);
    return r != 0 ? CORE_FAILED : CORE_DONE;
}

// One layer of a layered correction. A negative code, or the packed stage statuses.
int ApplySingleLayer(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
                     LMVPercentCallback progress, int useNoisePreset, int opacity, int layer,
                     int layerCount) {
    // The checks run from the outside in, and the first failure decides the code. The engine data
    // is read right after them, so a missing engine must be rejected here.
    if (!profile || !param) return LMV_ERR_PROFILE;
    if (!engine || !engine->data) return LMV_ERR_ENGINE;
    if (!image || !image->data) return LMV_ERR_IMAGE;
    if (!imageIsUsable(image)) return LMV_ERR_FORMAT;
    if (layerCount < 1 || layer < 0 || layer >= layerCount) return LMV_ERR_PROFILE;
    const int32_t threads = engine->data->threadCount;
    PixelLayout l{};
    pixelLayoutOf(image->format, &l);

    LayerProgress report{progress, layer * 100 / layerCount + 1, 25 / layerCount,
                         (layer * 100 + 100) / layerCount};
    // Covers whole rows including their padding, so the snapshot can be addressed with the image's
    // own stride.
    const size_t bytes = static_cast<size_t>(image->height) * static_cast<size_t>(image->stride);
    uint8_t* before = nullptr;
    // At opacity 100 or more the corrected pixels stand as they are, and neither the copy nor the
    // blend is needed.
    if (opacity <= 99) {
        before = static_cast<uint8_t*>(std::malloc(bytes));
        if (!before) return LMV_ERR_PROFILE;
        std::memcpy(before, image->data, bytes);
    }
    // Frees the snapshot on each early exit up to the blend. Pixels already corrected are not
    // restored, so a cancelled layer can leave the image partly processed.
    const auto stop = [&]() {
        std::free(before);
        return LMV_ERR_CANCELLED;
    };
    if (report.report()) return stop();

    if (param->dp2.bEnabled)
        dp2_apply(param->dp2, static_cast<unsigned char*>(image->data), image->width, image->height,
                  image->stride, l.is16bit, l.hasAlpha, l.isBGR, false);

    // Only a cancelled analysis is passed through. Any other status is replaced by the outcome of
    // the removal, or by "not requested" when it is disabled or the profile has no noise block.
    int32_t noise = profile->noiseStatus;
    if (noise != NOISE_CANCELLED) {
        noise = LMV_STATUS_NOT_REQUESTED;
        if (param->nr.bEnabled && profile->noiseBlock)
            noise =
                useNoisePreset
                    ? RemoveNoisePreset(image, profile->noiseBlock, param->nr.iPreset,
                                        param->nr.iStrengthOffset, param->nr.iDetailOffset, threads)
                    : RemoveNoise(image, profile->noiseBlock, param->nr.iPreset,
                                  param->nr.iStrengthOffset, param->nr.iDetailOffset, threads);
    }
    if (report.report()) return stop();

    int32_t core = profile->coreStatus;
    // Any status besides done and not requested skips the correction and goes into the packed word
    // unchanged.
    if (core == CORE_DONE || core == LMV_STATUS_NOT_REQUESTED) {
        // Taken before core is overwritten on the next line, which would lose the analysis status.
        const bool analysed = core == CORE_DONE;
        core = LMV_STATUS_NOT_REQUESTED;
        LMIMAGEPARAM* record = profile->imageParams;
        if (param->core.bEnabled && analysed && record) {
            LumoraImageTransfer view{};
            planarViewOf(image, &view);
            // Becomes 0 without a recorded size; the test below then reports a failed core instead
            // of dividing by zero. An image 6000 wide that was analysed at 1500 gets scale 4.
            const int32_t analysedWidth = profile->analysedSize ? profile->analysedSize[0] : 0;
            // Only a finished analysis with its local-contrast cache can drive the correction.
            if (!record->localContrastValid || analysedWidth <= 0)
                core = CORE_FAILED;
            else
                core = ApplyLMV(
                    &view, profile, &param->core,
                    static_cast<float>(image->width) / static_cast<float>(analysedWidth), threads);
        }
    }
    if (report.report()) return stop();

    // Opacity covers density, noise and core only; selective colour runs later and takes effect in
    // full.
    if (before) {
        blendOpacity(image, before, opacity);
        std::free(before);
        // Later calls of stop() free this pointer again, so it must be null from here on.
        before = nullptr;
    }

    int32_t fb = profile->fbStatus;
    // No pixels are changed for fb or red eye in this function; the two stages only hand on a
    // cancelled analysis.
    if (fb != FB_CANCELLED) fb = LMV_STATUS_NOT_REQUESTED;
    if (report.report()) return stop();
    int32_t redEye = profile->redEyeStatus;
    if (redEye != RE_CANCELLED) redEye = LMV_STATUS_NOT_REQUESTED;

    applySelectiveColor(image, param);
    if (param->core.bSelectiveColor2) {
        // The second set is moved into the fields of the first within a copy, so one function
        // serves both and the caller's parameters stay as they were. It works on the result of the
        // first pass.
        LMVPARAM second = *param;
        second.core.bSelectiveColor = param->core.bSelectiveColor2;
        std::memcpy(second.core.selectiveColor, param->core.selectiveColor2,
                    sizeof(second.core.selectiveColor));
        applySelectiveColor(image, &second);
    }
    // The snapshot is already freed, so a plain return is enough. By now the image is fully
    // corrected even if the callback cancels.
    if (report.reportLast()) return LMV_ERR_CANCELLED;
    return PackStageStatus(noise, core, fb, redEye);
}

// Replaces automatic settings by values from the analysis and clears their flags, so a second call
// changes nothing more. An error in the skin-tone part can leave dp2 already filled; Apply and
// AutoCorrect therefore pass a working copy.
int LMV_FillAiAutoValues(LMVPARAM* param, LMVPROFILE* profile) {
    if (!param || !profile || !profile->imageParams) return LMV_ERR_PROFILE;
    const LMIMAGEPARAM* r = profile->imageParams;
    DP2Param& dp2 = param->dp2;
    if (dp2.bAuto) {
        // Without valid values an enabled dp2 is an error, while a disabled one is left alone with
        // its flag still set.
        if (r->aicolorValid) {
            dp2.bAuto = 0;
            // The fraction is dropped toward zero: 12.9 gives 12 and -3.7 gives -3.
            dp2.iDensity = truncDouble(r->aicolorDensity);
            dp2.iDeltaR = truncDouble(r->aicolorRed);
            dp2.iDeltaG = truncDouble(r->aicolorGreen);
            dp2.iDeltaB = truncDouble(r->aicolorBlue);
            dp2.iContrast = truncDouble(r->aicolorContrast);
            // Gamma falls back to the neutral 1.0 when it is not a number and is otherwise held
            // between 0.3 and 4.0.
            const double g = std::isnan(r->aicolorGamma) ? 1.0 : r->aicolorGamma;
            dp2.fGamma = static_cast<float>(g < 0.3 ? 0.3 : (g > 4.0 ? 4.0 : g));
            dp2.iSaturation = truncDouble(r->aicolorSaturation);
        } else if (dp2.bEnabled) {
            return LMV_ERR_NO_AI;
        }
    }
    LMVCOREPARAM& core = param->core;
    if (core.bSkintoneAuto) {
        const int32_t type = r->skintoneType;
        if (type < 0) return LMV_ERR_NO_AI;
        core.bSkintoneAuto = 0;
        core.iSkintoneType = type;
        // Type 0 keeps these strengths from the parameters, types above 11 clear them, and the
        // rest take their pair from the table. Type 9 at automatic strength 50 gives 30 x 0.5 = 15
        // and -15 x 0.5 = -7.5, truncated to -7.
        int32_t lut = core.iSkintoneStrengthLut, exposure = core.iSkintoneStrengthExposure;
        if (type > 11) {
            lut = exposure = 0;
        } else if (type > 0) {
            lut = kSkintonePairs[type][0];
            exposure = kSkintonePairs[type][1];
        }
        const double share = core.iSkintoneAutoStrength / 100.0;
        core.iSkintoneStrengthLut = truncDouble(lut * share);
        core.iSkintoneStrengthExposure = truncDouble(exposure * share);
    }
    return 0;
}

// LMV_Apply without the image checks and without the background.
int Apply(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
          LMVPercentCallback progress) {
    if (!param) return LMV_ERR_PROFILE;
    // Automatic values are resolved in a copy so that the caller's automatic flags survive and the
    // same parameters can serve the next image. Only the chosen strength is copied back.
    LMVPARAM working = *param;
    int result = LMV_FillAiAutoValues(&working, profile);
    if (result == 0) {
        result = ApplySingleLayer(image, engine, profile, &working, progress, 1, 100, 0, 1);
        param->core.iStrength = working.core.iStrength;
    }
    return result;
}

int LMV_Apply(LMVIMAGE* image, LMVENGINE* engine, LMVPROFILE* profile, LMVPARAM* param,
              LMVPercentCallback progress, int reserved, LMVBGPROFILE* background) {
    (void)reserved;
    if (!image || !image->data) return LMV_ERR_IMAGE;
    if (!imageIsUsable(image)) return LMV_ERR_FORMAT;
    if (!param) return LMV_ERR_PROFILE;
    const int result = Apply(image, engine, profile, param, progress);
    // Measured after the correction, so the profile collects corrected colours, and done whatever
    // result Apply gave. The last argument 0 leaves the face list with the profile that owns it.
    if (background && engine && engine->data && profile && profile->imageParams) {
        const uint32_t colour =
            FindBGColor(image, 0, engine->data->threadCount, profile->imageParams->faceList, 0);
        AccumulateBGColor(background, colour);
    }
    return result;
}

}  // extern "C"
