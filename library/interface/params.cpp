// Built-in parameter sets and the overall strength rule of the parameter block.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "LumoraPro.h"
#include "auto_strength.h"

namespace {

// Columns of the built-in table: sets 0 to 6, 8, 9, then the default set.
constexpr int kColumns = 10;

int columnOf(int set) {
    if (set >= 0 && set <= 6) return set;
    if (set == 8) return 7;
    if (set == 9) return 8;
    return 9;
}

#define CORE_I(f) offsetof(LMVPARAM, core) + offsetof(LMVCOREPARAM, f)
#define FB_I(f) offsetof(LMVPARAM, fb) + offsetof(LMVFBPARAM, f)

struct Row {
    size_t offset;
    bool isFloat;
    float values[kColumns];
};

const Row kSets[] = {
    {CORE_I(bEnabled), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE_I(eTintMode), false, {1, 1, 1, 1, 3, 3, 3, 3, 1, 3}},
    {CORE_I(fTintScale), true, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.49f, 0.49f, 0.49f, 0.49f, 0.49f}},
    {CORE_I(iBlackEnhancement), false, {12, 12, 12, 12, 12, 12, 12, 12, 12, 12}},
    {CORE_I(bVibrancy), false, {0, 0, 1, 1, 1, 1, 1, 1, 0, 1}},
    {CORE_I(iVibrancy), false, {13, 13, 5, 5, 0, 0, 0, 0, 0, 0}},
    {CORE_I(iStrength), false, {20, 20, 100, 100, 100, 71, 71, 60, 19, 60}},
    {CORE_I(bContrast), false, {1, 0, 1, 1, 1, 1, 1, 1, 0, 1}},
    {CORE_I(eContrastMode), false, {0, 0, 1, 0, 1, 1, 1, 1, 0, 1}},
    {CORE_I(iContrast), false, {42, 35, 93, 93, 93, 87, 87, 87, 70, 87}},
    {CORE_I(eBiasMode), false, {0, 0, 2, 0, 2, 2, 2, 3, 0, 5}},
    {CORE_I(fBiasScale), true, {0.5f, 0.5f, 0.3f, 0.5f, 0.3f, 0.09f, 0.09f, 1.05f, 0, 0.76f}},
    {CORE_I(iHighlightPreservation), false, {0, 0, 0, 0, 0, 66, 66, 50, 50, 50}},
    {CORE_I(bHighlightPreservation), false, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
    {CORE_I(bSharpen), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE_I(fSharpenScale), true, {0.5f, 0.5f, 0.6f, 0.5f, 0.6f, 1, 1, 1, 0.7f, 1}},
    {CORE_I(bUseAutomaticStrengthSelection), false, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE_I(bUseFAE), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE_I(eAggressiveness), false, {1, 1, 1, 1, 1, 2, 2, 2, 0, 2}},
    {CORE_I(iMaxStrength), false, {100, 100, 100, 100, 100, 125, 125, 125, 25, 125}},
    {CORE_I(bInfrared), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE_I(fInfrared), true, {0.71f, 0.71f, 0.75f, 0.75f, 0.75f, 1, 1, 1, 0.8f, 1}},
    {CORE_I(fLightDiffusion), true, {0.5f, 0.5f, 0, 0.5f, 0.5f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}},
    {CORE_I(bDynamicRange), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE_I(eDCFMode), false, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {CORE_I(fDCF), true, {0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    {CORE_I(iLocalContrast), false, {0, 0, 0, 0, 0, 0, 0, 15, 7, 15}},
    {CORE_I(bLocalContrast), false, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
    {CORE_I(iMinStrength), false, {0, 0, 0, 0, 0, 0, 0, 0, 10, 0}},
    {FB_I(bEnabled), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(bSmooth), false, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iSmoothLevel), false, {36, 53, 36, 36, 36, 36, 36, 0, 0, 0}},
    {FB_I(eSmoothMode), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(eSmoothType), false, {2, 2, 2, 2, 1, 1, 1, 1, 1, 1}},
    {FB_I(bEnlarge), false, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iEnlargeLevel), false, {22, 22, 25, 25, 25, 25, 25, 0, 0, 0}},
    {FB_I(bEnhance), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iEnhanceLevel), false, {57, 57, 50, 50, 50, 50, 50, 50, 50, 50}},
    {FB_I(bEyeCirc), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iEyeCirc), false, {28, 63, 28, 28, 28, 28, 28, 28, 28, 28}},
    {FB_I(bTeeth), false, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iTeethLevel), false, {20, 45, 20, 20, 20, 20, 20, 0, 0, 0}},
    {FB_I(bBlemish), false, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iBlemish), false, {39, 48, 25, 25, 25, 25, 25, 0, 0, 0}},
    {FB_I(bSlim), false, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {FB_I(iSlim), false, {50, 50, 50, 50, 50, 50, 50, 0, 0, 0}},
    {FB_I(bDeFlash), false, {0, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
    {FB_I(iDeFlash), false, {8, 25, 8, 8, 8, 8, 8, 0, 0, 0}},
    {FB_I(iCatchLight), false, {75, 75, 25, 25, 25, 25, 25, 0, 0, 0}},
    {FB_I(iCatchLightMode), false, {0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iSkinToning), false, {25, 25, 25, 25, 25, 25, 25, 25, 0, 25}},
    {FB_I(eSkinToningMode), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(eSkinToningType), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iLipSharpen), false, {20, 20, 20, 20, 20, 20, 20, 20, 0, 20}},
    {FB_I(eLipSharpenType), false, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB_I(iBlush), false, {15, 15, 15, 15, 15, 15, 15, 15, 0, 15}},
    {offsetof(LMVPARAM, re) + offsetof(LMVREPARAM, bEnabled),
     false,
     {1, 1, 1, 1, 1, 0, 1, 0, 0, 0}},
};

#undef CORE_I
#undef FB_I

// Float-to-int truncation toward zero, guarded against values outside int32.
int32_t truncToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void uberInt(int percent, int32_t& field, float low, float high) {
    field = truncToInt(uber(percent, static_cast<float>(field), low, high));
}

void uberFloat(int percent, float& field, float low, float high) {
    field = uber(percent, field, low, high);
}

}  // namespace

extern "C" {

void LMV_SetParam(LMVPARAM* param, int set) {
    if (!param) return;
    std::memset(param, 0, sizeof *param);
    param->dp2.fGamma = 1.0f;
    if (set == -1) return;
    const int column = columnOf(set);
    auto* base = reinterpret_cast<unsigned char*>(param);
    for (const Row& row : kSets) {
        if (row.isFloat) {
            std::memcpy(base + row.offset, &row.values[column], sizeof(float));
        } else {
            const int32_t v = static_cast<int32_t>(row.values[column]);
            std::memcpy(base + row.offset, &v, sizeof v);
        }
    }
}

float uber(int percent, float value, float low, float high) {
    int d = (percent < 0 ? 0 : percent) - 100;
    if (d > 100) d = 100;
    if (d <= 0) return low + (value - low) * static_cast<float>(d + 100) / 100.0f;
    return value + (high - value) * static_cast<float>(d) / 100.0f;
}

void LMV_ApplyStrengthToParam(LMVPARAM* param, int percent) {
    if (!param) return;
    LMVCOREPARAM& c = param->core;
    if (c.bEnabled && c.iStrength > 0 && percent != 0) c.bUseAutomaticStrengthSelection = 0;
    uberFloat(percent, c.fTintScale, 0, 1.5f);
    uberInt(percent, c.iVibrancy, 0, 200);
    uberInt(percent, c.iStrength, 0, 150);
    uberInt(percent, c.iContrast, 0, 100);
    uberFloat(percent, c.fSharpenScale, 0, 2);
    uberFloat(percent, c.fInfrared, 0, 1);
    uberFloat(percent, c.fBiasScale, 0, 2);
    uberInt(percent, c.iHighlightPreservation, 0, 100);
    uberInt(percent, param->nr.iStrengthOffset, -30, 30);
    // The detail offset follows the same rule between its bounds.
    uberInt(percent, param->nr.iDetailOffset, -5, 5);
    LMVFBPARAM& fb = param->fb;
    for (int32_t* level : {&fb.iSmoothLevel, &fb.iTeethLevel, &fb.iSlim, &fb.iEnhanceLevel,
                           &fb.iEnlargeLevel, &fb.iEyeCirc, &fb.iCatchLight, &fb.iBlemish,
                           &fb.iDeFlash, &fb.iSkinToning, &fb.iBlush, &fb.iLipSharpen})
        uberInt(percent, *level, 0, 100);
    uberInt(percent, c.iBlackEnhancement, 0, 25);
    uberFloat(percent, c.fDCF, 0, 1);
    uberFloat(percent, c.fLightDiffusion, 0, 1);
    uberInt(percent, c.iLocalContrast, 0, 50);
}

void LMV_GetRecommendedParam(LMVPROFILE* profile, LMVPARAM* out, const LMVPARAM* in) {
    if (!out || !in) return;
    const LMVCOREPARAM c = in->core;
    out->core = c;
    if (!profile || !profile->imageParams) return;
    const LMIMAGEPARAM* record = profile->imageParams;
    const int32_t strength =
        getAutoStrength(record, c.bUseFAE, c.eAggressiveness, c.bAbnormalTintRemoval, c.eTintMode,
                        c.fTintScale, c.iMaxStrength, c.iMinStrength);
    if (c.bUseAutomaticStrengthSelection) {
        out->core.iStrength = strength;
        out->core.bUseAutomaticStrengthSelection = 0;
    }
    getAutoBias(record, c.bUseFAE, c.eAggressiveness, c.bAbnormalTintRemoval, c.eTintMode,
                c.fTintScale, c.iMaxStrength, &out->core.eBiasMode, &out->core.fBiasScale,
                c.iMinStrength);
}

}  // extern "C"
