#include "ParamFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Environment.h"
#include "UberSettings.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

LMV_GUID zeroGuid() {
    LMV_GUID guid;
    std::memset(&guid, 0, sizeof guid);
    return guid;
}

std::string stringFromGuid(LMV_GUID guid) {
    static const char digits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = digits[guid.bytes[i] >> 4];
        text[2 * i + 1] = digits[guid.bytes[i] & 0xF];
    }
    return text;
}

LMV_GUID guidFromString(const std::string& text) {
    LMV_GUID guid = zeroGuid();
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        int value = -1;
        for (int digits = 0; digits < 2 && at < text.size(); ++digits, ++at) {
            const int digit = hexDigit(text[at]);
            if (digit < 0) break;
            value = (value < 0 ? 0 : value * 16) + digit;
        }
        if (value < 0) return zeroGuid();
        guid.bytes[i] = static_cast<uint8_t>(value);
    }
    return guid;
}

bool operator==(const LMV_GUID& a, const LMV_GUID& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

bool operator!=(const LMV_GUID& a, const LMV_GUID& b) {
    return !(a == b);
}

bool isZeroGuid(const LMV_GUID& guid) {
    return guid == zeroGuid();
}

bool groupIsOn(const char* name, const LMVParams* p) {
    if (!name || !p) return false;
    const std::string group = name;
    if (group == "Tone")
        return p->contrastOn || p->exposureOn || p->lightDiffusionOn ||
               p->bFinishPositiveContrast || p->bHighlightPreservation || p->bLocalContrast;
    if (group == "Color")
        return p->DCFOn || p->TCCOn || p->tintOn || p->bBuiltinOutLutVibrancy ||
               p->bBuiltinInLutSky || p->bBuiltinInLutFoliage;
    if (group == "Details") return p->noiseRemovalOn || p->sharpenOn;
    if (group == "Face")
        return p->fbTeethOn || p->fbFaceSlimOn || p->fbLipSharpOn || p->bPortraitLight;
    if (group == "Eyes")
        return p->redeye == 1 || p->fbEyeEnhanceOn || p->fbEyeEnlargeOn || p->fbEyeCirclesOn ||
               p->fbCatchlightOn;
    if (group == "Skin") return p->fbBlemishOn || p->fbSmoothOn || p->fbDeflashOn;
    if (group == "Makeup") return p->fbBlushOn || p->fbSkinToningOn;
    if (group == "Looks") return p->boutLUT;
    if (group == "Preprocess") return p->binLUT || p->bPreprocessEV || p->bNeutralDensity;
    if (group == "QuickCorrect") return p->iDeltaR != 0 || p->iDeltaG != 0 || p->iDeltaB != 0;
    if (group == "Skintone")
        return !p->bSkintoneAuto || p->iSkintoneAutoStrength != 0 || p->iSkintoneStrengthLut != 0 ||
               p->iSkintoneStrengthExposure != 0;
    return false;
}

// Group switches and the switches each one governs.
// clang-format off
#define LMV_GROUP_SWITCHES(X)                                                                   \
    X(bGroupTone, exposureOn) X(bGroupTone, contrastOn) X(bGroupTone, lightDiffusionOn)         \
    X(bGroupTone, bHighlightPreservation) X(bGroupTone, bLocalContrast)                         \
    X(bGroupColor, tintOn) X(bGroupColor, TCCOn) X(bGroupColor, DCFOn)                          \
    X(bGroupColor, bBuiltinOutLutVibrancy) X(bGroupColor, bBuiltinInLutSky)                     \
    X(bGroupColor, bBuiltinInLutFoliage) X(bGroupDetails, sharpenOn)                            \
    X(bGroupDetails, noiseRemovalOn) X(bGroupSkintone, skinToneCorrectionOn)                    \
    X(bGroupSkintone, skinDepthOn) X(bGroupSkin, fbSmoothOn) X(bGroupSkin, fbBlemishOn)         \
    X(bGroupSkin, fbDeflashOn) X(bGroupFace, fbTeethOn) X(bGroupFace, fbFaceSlimOn)             \
    X(bGroupFace, fbLipSharpOn) X(bGroupFace, fbDepthVolumeOn) X(bGroupEyes, fbEyeEnhanceOn)    \
    X(bGroupEyes, fbEyeEnlargeOn) X(bGroupEyes, fbEyeCirclesOn) X(bGroupEyes, fbCatchlightOn)   \
    X(bGroupMakeup, fbSkinToningOn) X(bGroupMakeup, fbBlushOn) X(bGroupLooks, boutLUT)          \
    X(bGroupPreprocess, binLUT) X(bGroupPreprocess, bPreprocessEV)                              \
    X(bGroupPreprocess, bNeutralDensity)
// clang-format on

// clang-format off
#define LMV_GROUPS_BUT_QUICK(X)                                                                 \
    X(bGroupTone) X(bGroupColor) X(bGroupDetails) X(bGroupFace) X(bGroupEyes) X(bGroupSkin)     \
    X(bGroupMakeup) X(bGroupLooks) X(bGroupPreprocess) X(bGroupFinishing) X(bGroupSkintone)     \
    X(bGroupSelectiveColor) X(bGroupBlackWhite)
// clang-format on

// Values compared whatever the switches say.
// clang-format off
#define LMV_PLAIN_VALUES(X)                                                                     \
    X(tintMethod) X(tintScale) X(TCC) X(contrast) X(shrp_scal_1) X(skinToneScale) X(DCF)        \
    X(presetNumber) X(noiseStrength) X(noiseDetail) X(contrastMode) X(skinDepth)                \
    X(skinDepthBias) X(fbSmooth) X(fbSmoothMode) X(fbTeeth) X(fbFaceSlim) X(fbEyeEnhance)       \
    X(fbEyeEnlarge) X(fbEyeCircles) X(fbCatchlight) X(fbBlemish) X(fbDeflash)                   \
    X(fbCatchlightMode) X(fbSmoothType) X(fbSkinToning) X(fbSkinToningMode)                     \
    X(fbSkinToningType) X(fbBlush) X(fbLipSharp) X(fbLipSharpType) X(bComplexionAdjustment)     \
    X(fbDepthVolume) X(iDynamicRangeMode) X(inLUT) X(iInLUTstrength) X(colorSkinToning)         \
    X(colorBlush) X(iBlackEnhance) X(fbMascaraOn) X(fbMascara) X(fbEyeshadowOn)                 \
    X(fbEyeshadow) X(fbEyelinerOn) X(fbEyeliner) X(fbLipstickOn) X(fbLipstick)                  \
    X(fbLiplinerON) X(fbLipliner) X(fbMascaraBottomType) X(fbMascaraTopType)                    \
    X(fbEyeshadowType) X(fbEyelinerType) X(colorEyeshadowHi) X(colorEyeshadowMed)               \
    X(colorEyeshadowLo) X(colorLipstick) X(colorLipLiner) X(bFAE) X(iPreprocessEV)              \
    X(iBuiltinOutLutVibrancy) X(guidBuiltinInlutSky) X(iBuiltinInLutSky)                        \
    X(iBuiltinInLutFoliageGreen) X(iBuiltinInLutFoliageBrown) X(iNeutralDensity)                \
    X(iLightDiffusion) X(iFidelity) X(bFinishTemp) X(iFinishTemp) X(bFinishTint)                \
    X(iFinishTint) X(bFinishExposure) X(iFinishExposure) X(bFinishBlacks) X(iFinishBlacks)      \
    X(bFinishShadows) X(iFinishShadows) X(bFinishHighlights) X(iFinishHighlights)               \
    X(bFinishWhites) X(iFinishWhites) X(bFinishSaturation) X(iFinishSaturation)                 \
    X(bFinishVibrancy) X(iFinishVibrancy) X(bFinishContrast) X(iFinishContrast)                 \
    X(iFinishPositiveContrast) X(bFinishPositiveContrast) X(iHighlightPreservation)             \
    X(iLocalContrast) X(iDynamic) X(bDynamic) X(iDynamicWB) X(bDarkSkin) X(iDarkSkin)           \
    X(bSkipped) X(iOutLUTcontrast) X(iOutLUTsaturation) X(fSharpenRadius)                       \
    X(iSharpenThreshold) X(bToneWhitePoint) X(iToneWhitePoint) X(bToneBlackPoint)               \
    X(iToneBlackPoint) X(bSkintone) X(bSkintoneAuto) X(iSkintoneAutoStrength)                   \
    X(bSelectiveColor) X(bSelectiveColor2) X(bSplitColor) X(iSplitColorCold)                    \
    X(iSplitColorWarm) X(dp2_bEnable) X(dp2_bAuto) X(bPortraitLight) X(iPortraitLight)          \
    X(iPortraitLightDepth) X(iPortraitLightFeather)
// clang-format on

// clang-format off
#define LMV_DP2_VALUES(X)                                                                       \
    X(dp2_iDensity) X(dp2_iDeltaR) X(dp2_iDeltaG) X(dp2_iDeltaB) X(dp2_fGamma)                  \
    X(dp2_iContrast) X(dp2_iSaturation) X(dp2_mode)
// clang-format on

#define LMV_SAME(x) \
    if (!(a.x == b.x)) return false;

bool operator==(const LMVParams& a, const LMVParams& b) {
    LMV_GROUPS_BUT_QUICK(LMV_SAME)
    LMV_SAME(ASSOn)
#define LMV_SAME_EFFECTIVE(group, x) \
    if ((a.group && a.x) != (b.group && b.x)) return false;
    LMV_GROUP_SWITCHES(LMV_SAME_EFFECTIVE)
#undef LMV_SAME_EFFECTIVE
    if (a.bGroupEyes && (a.redeye == 1) != (b.redeye == 1)) return false;
    if (a.ASSOn) {
        LMV_SAME(aggressive)
        LMV_SAME(governor)
        LMV_SAME(MinStrength)
    } else {
        LMV_SAME(strength)
    }
    LMV_PLAIN_VALUES(LMV_SAME)
    if (std::memcmp(a.selectiveColor, b.selectiveColor, sizeof a.selectiveColor) != 0 ||
        std::memcmp(a.selectiveColor2, b.selectiveColor2, sizeof a.selectiveColor2) != 0)
        return false;
    if (b.bGroupLooks && b.boutLUT) {
        LMV_SAME(outLUT)
        LMV_SAME(iOutLUTstrength)
    }
    if (a.bBuiltinInLutFoliage) {
        LMV_SAME(guidBuiltinInlutFoliageGreen)
        LMV_SAME(guidBuiltinInlutFoliageBrown)
    }
    if (!a.bSkintoneAuto) {
        LMV_SAME(iSkintoneType)
        LMV_SAME(iSkintoneStrengthLut)
        LMV_SAME(iSkintoneStrengthExposure)
    }
    if (!a.dp2_bAuto) {
        LMV_DP2_VALUES(LMV_SAME)
    }
    if (!Environment::isPhotoshopPlugin()) {
        LMV_SAME(bgm_bEnable)
        LMV_SAME(bgm_rgbBG)
        LMV_SAME(bgm_iBG)
        LMV_SAME(bgm_iFG)
        LMV_SAME(bgm_iTolerance)
        LMV_SAME(bgm_iExposure)
    }
    if (groupIsOn("QuickCorrect", &a) || groupIsOn("QuickCorrect", &b)) {
        LMV_SAME(bGroupQuickCorrect)
        LMV_SAME(iDeltaR)
        LMV_SAME(iDeltaG)
        LMV_SAME(iDeltaB)
    }
    return true;
}

bool operator!=(const LMVParams& a, const LMVParams& b) {
    return !(a == b);
}

bool operator==(const LMVRAWParams& a, const LMVRAWParams& b) {
    LMV_SAME(bEnabled)
    LMV_SAME(bLensCorrection)
    LMV_SAME(dBlacks)
    LMV_SAME(bExposure)
    LMV_SAME(fExposure)
    LMV_SAME(bHighlights)
    LMV_SAME(iHighlights)
    LMV_SAME(iHighlightRange)
    LMV_SAME(bFillLight)
    LMV_SAME(dFillLight)
    LMV_SAME(dFillRange)
    LMV_SAME(iContrast)
    LMV_SAME(iSharpen)
    LMV_SAME(bWhiteBalance)
    LMV_SAME(iWhiteBalance)
    LMV_SAME(iProfile)
    if (a.iWhiteBalance == 128) {
        LMV_SAME(iCustomWB1)
        LMV_SAME(iCustomWB2)
    }
    if (a.iWhiteBalance == 129) {
        LMV_SAME(iTint)
        LMV_SAME(iTemperature)
    }
    LMV_SAME(bPreviewQuality)
    return true;
}

bool operator!=(const LMVRAWParams& a, const LMVRAWParams& b) {
    return !(a == b);
}

void disableAllProcessingGroups(LMVParams* p) {
    if (!p) return;
    p->bGroupTone = p->bGroupColor = p->bGroupDetails = p->bGroupFace = p->bGroupEyes = false;
    p->bGroupSkin = p->bGroupMakeup = p->bGroupLooks = p->bGroupPreprocess = false;
    p->bGroupQuickCorrect = p->bGroupFinishing = false;
}

float paramMax(const char* key) {
    struct Limit {
        const char* key;
        float max;
    };
    static const Limit limits[] = {
        {"iStrength", 150.0f},       {"iTCC", 200.0f},         {"fTintScale", 1.5f},
        {"iNoiseSensitivity", 6.0f}, {"fSkinToneScale", 1.0f}, {"fContrast", 1.0f},
        {"shrp_scal_1", 2.0f},       {"iBlackEnhance", 25.0f}, {"iFinishPositiveContrast", 200.0f},
        {"iLocalContrast", 50.0f},   {"iSkinDepth", 200.0f},
    };
    if (key) {
        for (const Limit& limit : limits) {
            if (std::strcmp(key, limit.key) == 0) return limit.max;
        }
    }
    return 100.0f;
}

float uber(float value, float min, float max, int strength) {
    const int s = std::clamp(strength, -100, 100);
    if (s > 0) return (max - value) * static_cast<float>(s) / 100.0f + value;
    return (value - min) * static_cast<float>(s + 100) / 100.0f + min;
}

int uberWithOffset(int strength, int offset) {
    if (offset == 100)
        offset = 99;
    else if (offset == -100)
        offset = -99;
    const int d = strength - 100 - offset;
    if (d > 0) return 100 + d * 100 / (100 - offset);
    return 100 + strength * 100 / (offset + 100) - 100;
}

bool dependsOnFacelist(const LMVParams* p) {
    if (!p) return false;
    auto on = [](bool active, int32_t amount) { return active && amount > 0; };
    if (p->bGroupSkin && (on(p->fbSmoothOn, p->fbSmooth) || on(p->fbBlemishOn, p->fbBlemish) ||
                          on(p->fbDeflashOn, p->fbDeflash)))
        return true;
    if (p->bGroupMakeup && (on(p->fbSkinToningOn, p->fbSkinToning) || on(p->fbBlushOn, p->fbBlush)))
        return true;
    if (p->bGroupFace &&
        (on(p->fbLipSharpOn, p->fbLipSharp) || on(p->fbTeethOn, p->fbTeeth) ||
         on(p->fbDepthVolumeOn, p->fbDepthVolume) || on(p->fbFaceSlimOn, p->fbFaceSlim)))
        return true;
    if (p->bGroupEyes &&
        (on(p->fbEyeEnhanceOn, p->fbEyeEnhance) || on(p->fbEyeEnlargeOn, p->fbEyeEnlarge) ||
         on(p->fbEyeCirclesOn, p->fbEyeCircles) || on(p->fbCatchlightOn, p->fbCatchlight)))
        return true;
    return on(p->fbMascaraOn, p->fbMascara) || on(p->fbEyeshadowOn, p->fbEyeshadow) ||
           on(p->fbEyelinerOn, p->fbEyeliner) || on(p->fbLipstickOn, p->fbLipstick) ||
           on(p->fbLiplinerON, p->fbLipliner);
}

bool getAPIParams(LMVParams* out, const LMVParams* in) {
    if (!out || !in) return false;
    *out = *in;
    // The effective switches, with the positive contrast added to the tone group; the depth
    // volume and the neutral density pass as they are.
#define LMV_API_SWITCH(group, x) \
    if (!in->group) out->x = false;
    LMV_GROUP_SWITCHES(LMV_API_SWITCH)
    LMV_API_SWITCH(bGroupTone, bFinishPositiveContrast)
#undef LMV_API_SWITCH
    out->fbDepthVolumeOn = in->fbDepthVolumeOn;
    out->bNeutralDensity = in->bNeutralDensity;
    out->redeye = in->bGroupEyes && in->redeye == 1 ? 1 : 0;
#define LMV_FINISH_VALUE(name) \
    if (!out->bFinish##name) out->iFinish##name = 0
    LMV_FINISH_VALUE(Temp);
    LMV_FINISH_VALUE(Tint);
    LMV_FINISH_VALUE(Exposure);
    LMV_FINISH_VALUE(Blacks);
    LMV_FINISH_VALUE(Shadows);
    LMV_FINISH_VALUE(Highlights);
    LMV_FINISH_VALUE(Whites);
    LMV_FINISH_VALUE(Saturation);
    LMV_FINISH_VALUE(Vibrancy);
    LMV_FINISH_VALUE(Contrast);
#undef LMV_FINISH_VALUE
    if (!in->bGroupQuickCorrect) out->iDeltaR = out->iDeltaG = out->iDeltaB = 0;
    if (!in->bDynamic) {
        out->iDynamic = 0;
        out->iDynamicWB = 0;
    }
    return !in->bDynamic;
}

std::string getBucketFromValue(float value, bool enabled, float max) {
    if (value == 0.0f || !enabled) return "off";
    const float ratio = value / max;
    if (static_cast<double>(ratio) < 0.33) return "1-32";
    if (static_cast<double>(ratio) < 0.67) return "33-66";
    if (ratio < 1.0f) return "67-99";
    return "100";
}

void uberParams(LMVParams* out, const UberSettings& settings) {
    if (!out) return;
    const int c = uberWithOffset(settings.strength, settings.offset);
    const int s = std::clamp(c - 100, -100, 100);
    const int reversed = std::clamp(100 - c, -100, 100);
    *out = settings.params;
    if (out->bGroupTone && out->exposureOn && c != 100) out->ASSOn = false;
    auto scaleFloat = [s](float& field, const char* key) {
        field = uber(field, 0.0f, paramMax(key), s);
    };
    auto scaleInt = [](int32_t& field, float min, float max, int strength) {
        field = static_cast<int32_t>(uber(static_cast<float>(field), min, max, strength));
    };
    auto scale = [&](int32_t& field, const char* key) { scaleInt(field, 0.0f, paramMax(key), s); };
    scaleFloat(out->tintScale, "fTintScale");
    scale(out->TCC, "iTCC");
    scale(out->strength, "iStrength");
    scaleFloat(out->contrast, "fContrast");
    scaleFloat(out->shrp_scal_1, "shrp_scal_1");
    scaleFloat(out->skinToneScale, "fSkinToneScale");
    scaleInt(out->noiseStrength, -30.0f, 30.0f, s);
    scaleInt(out->noiseDetail, -5.0f, 5.0f, reversed);
    if (!Environment::isSorvel()) {
        scale(out->skinDepth, "iSkinDepth");
        scale(out->fbSmooth, "iBrivosmooth");
        scale(out->fbTeeth, "iTeeth");
        scale(out->fbFaceSlim, "iFaceslim");
        scale(out->fbEyeEnhance, "iEyeenh");
        scale(out->fbEyeEnlarge, "iEyeenl");
        scale(out->fbEyeCircles, "iEyecirc");
        scale(out->fbCatchlight, "iCatchlight");
        scale(out->fbBlemish, "iBlemish");
        scale(out->fbDeflash, "iDeflash");
        scale(out->fbDepthVolume, "iDepthVolume");
        scale(out->fbSkinToning, "iSkinToning");
        scale(out->fbBlush, "iBlush");
        scale(out->fbLipSharp, "iLipSharpen");
    }
    scale(out->iBlackEnhance, "iBlackEnhance");
    scale(out->iHighlightPreservation, "iHighlightPreservation");
    scale(out->iFidelity, "iFidelity");
    scale(out->iLightDiffusion, "iLightDiffusion");
    scale(out->iBuiltinInLutSky, "iBuiltinInLutSky");
    scale(out->iBuiltinInLutFoliageGreen, "iBuiltinInLutFoliageGreen");
    scale(out->iBuiltinInLutFoliageBrown, "iBuiltinInLutFoliageBrown");
    scale(out->iFinishPositiveContrast, "iFinishPositiveContrast");
    scale(out->iLocalContrast, "iLocalContrast");
}
