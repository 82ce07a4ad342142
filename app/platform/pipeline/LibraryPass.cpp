/*
 * Translates the user's settings into the library's parameter block and runs the correction over
 * an image in place. passOnce does the work: it needs a profile from the pre-calculation and a
 * bound LMV_Apply, and skips the pass when either is absent. DoLumora and libraryPass both wrap it
 * and differ in how they report a skipped pass. Sharpening and resizing are forwarded to
 * OutputBitmaps with the function pointers the platform bound.
 */
#include "LibraryPass.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LMVCoreFields.h"
#include "LMVLibraryEntries.h"
#include "OutputBitmaps.h"
#include "PipelineFormats.h"
#include "PipelineSeams.h"
#include "PixelFormats.h"
#include "PlatformNumeric.h"

namespace {

int32_t flag(bool on) {
    return on ? 1 : 0;
}

void copyRanges(SELECTIVECOLOR* to, const LMVP_SELECTIVECOLOR* from) {
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i) {
        to[i].r = from[i].r;
        to[i].a = from[i].a;
        to[i].m = from[i].m;
        to[i].p = from[i].p;
        to[i].H = from[i].H;
        to[i].S = from[i].S;
        to[i].L = from[i].L;
    }
}

}  // namespace

// Clears the whole block first, so fields that no rule sets are zero, and null settings give an
// all-zero block.
void setLMV7Param(LMVPARAM* block, const ParametersLM* s) {
    if (!block) return;
    std::memset(block, 0, sizeof *block);
    if (!s) return;
    LMVCOREPARAM& c = block->core;
    // The fields of the table, each from its key; then the rules by hand.
#define LMV_HANDOVER_Copy(member, key) c.member = s->key;
#define LMV_HANDOVER_Flag(member, key) c.member = flag(s->key);
#define LMV_HANDOVER_Per100(member, key) c.member = static_cast<float>(s->key) / 100.0f;
// Rounds down, also below zero: 0.125 becomes 12 and -0.125 becomes -13.
#define LMV_HANDOVER_Pct(member, key) \
    c.member = truncToInt(std::floor(static_cast<double>(s->key * 100.0f)));
// Hand and None expand to nothing, so such fields stay zero unless a line below the table sets
// them.
#define LMV_HANDOVER_Hand(member, key)
#define LMV_HANDOVER_None(member, key)
// Pastes the handover word into a macro name, so a new kind of handover in the field table needs
// its own LMV_HANDOVER_ macro here.
#define LMV_HANDOVER(type, member, key, preset, handover, ...) LMV_HANDOVER_##handover(member, key)
    LMV_CORE_FIELDS(LMV_HANDOVER)
#undef LMV_HANDOVER
    c.bEnabled = flag(s->doLM() && s->lmOpacity > 0);
    // The manual strength is passed on only while automatic selection is off; with both exposureOn
    // and ASSOn set, the block gets strength 0 and the automatic flag.
    c.iStrength = (s->exposureOn && !s->ASSOn) ? s->strength : 0;
    c.eBiasMode = s->skinDepthOn ? s->skinDepthBias : 0;
    c.fBiasScale = s->skinDepthOn ? static_cast<float>(s->skinDepth) / 100.0f : 0.0f;
    c.bUseAutomaticStrengthSelection = flag(s->exposureOn && s->ASSOn);
    // Mode 2 turns the field off, mode 1 ties it to exposure or contrast being on, and other
    // values turn it on.
    if (s->iDynamicRangeMode == 2)
        c.bDynamicRange = 0;
    else if (s->iDynamicRangeMode == 1)
        c.bDynamicRange = flag(s->exposureOn || s->contrastOn);
    else
        c.bDynamicRange = 1;
    copyRanges(c.selectiveColor, s->selectiveColor);
    c.bSelectiveColor2 = flag(s->bSelectiveColor2);
    copyRanges(c.selectiveColor2, s->selectiveColor2);

    block->nr.bEnabled = flag(s->noiseRemovalOn);
    block->nr.iPreset = s->presetNumber;
    block->nr.iStrengthOffset = s->noiseStrength;
    block->nr.iDetailOffset = s->noiseDetail;

    DP2Param& d = block->dp2;
    d.iDensity = s->dp2_iDensity;
    d.iDeltaR = s->dp2_iDeltaR;
    d.iDeltaG = s->dp2_iDeltaG;
    d.iDeltaB = s->dp2_iDeltaB;
    d.fGamma = s->dp2_fGamma;
    d.iContrast = s->dp2_iContrast;
    d.iSaturation = s->dp2_iSaturation;
    d.mode = s->dp2_mode;
    d.bAuto = flag(s->dp2_bAuto);
    d.bEnabled = flag(s->dp2_bEnable);
}

namespace {

// LMV_Apply's result; `ran` false (and LMV_OK) when the pass was skipped.
int passOnce(ParametersLM* set, const LumoraImageTransfer& image, PrecalcParams* precalc,
             bool autoExposure, int* exposure, bool isBGR, bool* ran) {
    *ran = false;
    LMVPROFILE* profile = pipelineSeams().precalcProfile(precalc);
    if (!profile || !set) return LMV_OK;
    const LMVLibraryEntries& lib = libraryOf(precalc);
    if (!lib.LMV_Apply) return LMV_OK;
    *ran = true;
    LMVIMAGE view = lmvImageOf(image, isBGR);
    LMVPARAM block;
    setLMV7Param(&block, set);
    const int rc = lib.LMV_Apply(&view, lib.engine, profile, &block, nullptr, 100, nullptr);
    // Read from the block after the call, not from the settings: under automatic strength
    // setLMV7Param put 0 there, so a different number comes from the library.
    if (rc == 0 && autoExposure && exposure) *exposure = block.core.iStrength;
    return rc;
}

}  // namespace

// True only if the library ran and returned 0; a skipped pass counts as false.
bool DoLumora(ParametersLM* set, const LumoraImageTransfer& image, PrecalcParams* precalc,
              bool autoExposure, int* exposure, bool isBGR) {
    bool ran = false;
    return passOnce(set, image, precalc, autoExposure, exposure, isBGR, &ran) == 0 && ran;
}

// Returns the library's code. A skipped pass gives LMV_OK as well, so callers that must tell the
// two apart need DoLumora.
int libraryPass(ParametersLM* set, const LumoraImageTransfer& image, PrecalcParams* precalc,
                bool autoExposure, int* exposure, bool isBGR) {
    bool ran = false;
    return passOnce(set, image, precalc, autoExposure, exposure, isBGR, &ran);
}

namespace {

// The library's image functions as the platform bound them.
LibraryImageFunctions imageFunctionsOf(LMVPlatformImpl* platform) {
    const LMVLibraryEntries& lib = libraryOfPlatform(platform);
    LibraryImageFunctions f;
    f.resize = lib.LMV_Resize;
    f.sharpen = lib.LMV_Sharpen;
    f.cropToFill = lib.LMV_CropToFill;
    f.calcAutoSharpness = lib.LMV_CalcAutoSharpness;
    return f;
}

}  // namespace

bool lmvSharpen(LMVIMAGE* image, bool enabled, bool automatic, int amount,
                LMVPlatformImpl* platform, float radius, int threshold) {
    return OutputBitmaps::lmvSharpen(image, enabled, automatic, amount, imageFunctionsOf(platform),
                                     radius, threshold);
}

bool allocLmvResized(const LMVIMAGE* source, LMVIMAGE* target, int width, int height,
                     bool cropToFill, LMVPlatformImpl* platform) {
    return OutputBitmaps::allocLmvResized(source, target, width, height, cropToFill,
                                          imageFunctionsOf(platform));
}

// Collects the answers in locals first so that callers may pass null for those they do not need.
void lmvimagePropertiesFromFormat(int format, bool* is16, bool* isBGR, bool* hasAlpha) {
    bool s = false, b = false, a = false;
    lmvFormatProperties(format, &s, &b, &a);
    if (is16) *is16 = s;
    if (isBGR) *isBGR = b;
    if (hasAlpha) *hasAlpha = a;
}

// Writes stride * height bytes, row padding included, so the buffer must be readable over that
// length. Prefix "a", name "b", 640 x 480 and stride 1920 give the file
// a_b_640x480_stride_1920.raw, replacing an existing one. Null pixels or a stride or height that
// is not positive leave an empty file.
void dump_data(const char* prefix, const uint8_t* pixels, const char* name, int width, int height,
               int stride) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s_%s_%dx%d_stride_%d.raw", prefix ? prefix : "",
                  name ? name : "", width, height, stride);
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::printf("ERR: File not found: %s\n", prefix ? prefix : "");
        return;
    }
    if (pixels && stride > 0 && height > 0)
        std::fwrite(pixels, 1, static_cast<size_t>(stride) * static_cast<size_t>(height), f);
    std::fclose(f);
}
