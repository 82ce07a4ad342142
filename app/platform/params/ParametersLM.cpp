#include "ParametersLM.h"

#include <cstring>

#include "ParamFunctions.h"
#include "PlatformNumeric.h"

// Member groups. Core switches are ints in this set and bools in the layer; the exposure
// values and the AI white-balance values are compared under conditions; every other scalar is
// copied and compared as it stands.
// clang-format off
#define PLM_CORE_SWITCHES(X)                                                                    \
    X(ASSOn) X(tintOn) X(TCCOn) X(exposureOn) X(contrastOn) X(sharpenOn)                        \
    X(skinToneCorrectionOn) X(DCFOn) X(lightDiffusionOn) X(noiseRemovalOn)
// clang-format on

// clang-format off
#define PLM_EXPOSURE_VALUES(X) X(aggressive) X(governor) X(strength)
// clang-format on

// clang-format off
#define PLM_DP2_VALUES(X)                                                                       \
    X(dp2_iDensity) X(dp2_iDeltaR) X(dp2_iDeltaG) X(dp2_iDeltaB) X(dp2_fGamma)                  \
    X(dp2_iContrast) X(dp2_iSaturation) X(dp2_mode)
// clang-format on

// clang-format off
#define PLM_OTHER_VALUES(X)                                                                     \
    X(tintMethod) X(tintScale) X(TCC) X(MinStrength) X(contrast) X(shrp_scal_1)                 \
    X(skinToneScale) X(DCF) X(presetNumber) X(noiseStrength) X(noiseDetail) X(redeye)           \
    X(lmOpacity) X(contrastMode) X(skinDepthOn) X(skinDepth) X(skinDepthBias) X(fbSmoothOn)     \
    X(fbSmooth) X(fbSmoothMode) X(fbSmoothType) X(fbTeethOn) X(fbTeeth) X(fbFaceSlimOn)         \
    X(fbFaceSlim) X(fbEyeEnhanceOn) X(fbEyeEnhance) X(fbEyeEnlargeOn) X(fbEyeEnlarge)           \
    X(fbEyeCirclesOn) X(fbEyeCircles) X(fbCatchlightOn) X(fbCatchlight)                         \
    X(bComplexionAdjustment) X(fbDepthVolumeOn) X(fbDepthVolume) X(fbBlemishOn) X(fbBlemish)    \
    X(fbDeflashOn) X(fbDeflash) X(fbCatchlightMode) X(iDynamicRangeMode) X(fbSkinToningOn)      \
    X(fbSkinToning) X(fbSkinToningMode) X(fbSkinToningType) X(fbBlushOn) X(fbBlush)             \
    X(fbLipSharpOn) X(fbLipSharp) X(fbLipSharpType) X(fbMascaraOn) X(fbMascara)                 \
    X(fbEyeshadowOn) X(fbEyeshadow) X(fbEyelinerOn) X(fbEyeliner) X(fbLipstickOn)               \
    X(fbLipstick) X(fbLiplinerON) X(fbLipliner) X(fbMascaraBottomType) X(fbMascaraTopType)      \
    X(fbEyeshadowType) X(fbEyelinerType) X(colorEyeshadowHi) X(colorEyeshadowMed)               \
    X(colorEyeshadowLo) X(colorLipstick) X(colorLipLiner) X(iOutLUTstrength)                    \
    X(iInLUTstrength) X(colorSkinToning) X(colorBlush) X(iBlackEnhance) X(bFAE)                 \
    X(bPreprocessEV) X(iPreprocessEV) X(bBuiltinOutLutVibrancy) X(iBuiltinOutLutVibrancy)       \
    X(bBuiltinInLutSky) X(iBuiltinInLutSky) X(bBuiltinInLutFoliage)                             \
    X(iBuiltinInLutFoliageGreen) X(iBuiltinInLutFoliageBrown) X(iLightDiffusion) X(iFidelity)   \
    X(bNeutralDensity) X(iNeutralDensity) X(iDeltaR) X(iDeltaG) X(iDeltaB) X(iFinishTemp)       \
    X(iFinishTint) X(iFinishExposure) X(iFinishBlacks) X(iFinishShadows) X(iFinishHighlights)   \
    X(iFinishWhites) X(iFinishSaturation) X(iFinishVibrancy) X(iFinishContrast) X(bgm_rgbBG)    \
    X(iFinishPositiveContrast) X(bFinishTemp) X(bFinishTint) X(bFinishExposure)                 \
    X(bFinishBlacks) X(bFinishShadows) X(bFinishHighlights) X(bFinishWhites)                    \
    X(bFinishSaturation) X(bFinishVibrancy) X(bFinishContrast) X(bgm_bEnable)                   \
    X(bFinishPositiveContrast) X(bgm_iBG) X(bgm_iFG) X(bgm_iTolerance) X(bgm_iMaskParam)        \
    X(bgm_iExposure) X(bgm_iMinArea) X(iHighlightPreservation) X(bHighlightPreservation)        \
    X(iLocalContrast) X(bLocalContrast) X(bDynamic) X(iDynamic) X(iDynamicWB) X(bDarkSkin)      \
    X(iDarkSkin) X(iOutLUTcontrast) X(iOutLUTsaturation) X(fSharpenRadius)                      \
    X(iSharpenThreshold) X(bToneWhitePoint) X(iToneWhitePoint) X(bToneBlackPoint)               \
    X(iToneBlackPoint) X(iSkintoneType) X(iSkintoneStrengthLut) X(iSkintoneStrengthExposure)    \
    X(dp2_bAuto) X(dp2_bEnable) X(bSplitColor) X(iSplitColorWarm) X(iSplitColorCold)            \
    X(bSelectiveColor) X(bSelectiveColor2) X(bPortraitLight) X(iPortraitLight)                  \
    X(iPortraitLightDepth) X(iPortraitLightFeather)
// clang-format on

// clang-format off
#define PLM_GUIDS(X)                                                                            \
    X(inLUT) X(outLUT) X(guidBuiltinInlutSky) X(guidBuiltinInlutFoliageGreen)                   \
    X(guidBuiltinInlutFoliageBrown)
// clang-format on

namespace {

bool sameRanges(const LMVP_SELECTIVECOLOR* a, const LMVP_SELECTIVECOLOR* b) {
    return std::memcmp(a, b, sizeof(LMVP_SELECTIVECOLOR) * LMV_SELECTIVE_COLOR_RANGES) == 0;
}

}  // namespace

ParametersLM::ParametersLM() {
    SetToDefault();
}

ParametersLM::ParametersLM(const ParametersLM* other) {
    SetToDefault();
    if (other) CopyParams(other);
}

void ParametersLM::SetToDefault() {
#define PLM_ZERO(x) x = {};
    PLM_CORE_SWITCHES(PLM_ZERO)
    PLM_EXPOSURE_VALUES(PLM_ZERO)
    PLM_DP2_VALUES(PLM_ZERO)
    PLM_OTHER_VALUES(PLM_ZERO)
    PLM_GUIDS(PLM_ZERO)
#undef PLM_ZERO
    std::memset(selectiveColor, 0, sizeof selectiveColor);
    std::memset(selectiveColor2, 0, sizeof selectiveColor2);
    for (LutContext*& context : lutContexts) context = nullptr;
    noFaceBeautification = false;

    TCCOn = exposureOn = contrastOn = sharpenOn = skinToneCorrectionOn = noiseRemovalOn = 1;
    redeye = 1;
    tintMethod = 1;
    tintScale = 1.0f;
    TCC = 5;
    aggressive = 1;
    governor = 100;
    shrp_scal_1 = 1.0f;
    skinToneScale = 1.0f;
    lmOpacity = 100;
    skinDepth = 50;
    skinDepthBias = 2;
    fbSmoothType = 2;
    fbSmooth = fbTeeth = fbFaceSlim = fbEyeEnhance = fbEyeEnlarge = fbEyeCircles = fbCatchlight =
        fbBlemish = fbDeflash = fbDepthVolume = 50;
    fbMascara = fbEyeshadow = fbEyeliner = fbLipstick = fbLipliner = 50;
    fbSkinToning = fbBlush = fbLipSharp = 20;
    fbCatchlightMode = 1;
    fbSkinToningType = 2;
    fbLipSharpType = 1;
    fbMascaraBottomType = fbMascaraTopType = fbEyeshadowType = fbEyelinerType = 1;
    colorSkinToning = 0xFFF5BCA9u;
    colorBlush = 0xFFFD7171u;
    colorEyeshadowHi = 0xFFFACBACu;
    colorEyeshadowMed = 0xFFFF8284u;
    colorEyeshadowLo = 0xFF401F1Au;
    colorLipstick = 0xFFFF5655u;
    colorLipLiner = 0xFF960000u;
    iOutLUTstrength = iInLUTstrength = 100;
    iBlackEnhance = 12;
    bgm_iBG = 100;
    bgm_iMaskParam = 32;
    bgm_iMinArea = 100;
    iDynamicWB = 100;
    fSharpenRadius = 1.0f;
    dp2_fGamma = 1.0f;
    fresh = true;
}

void ParametersLM::CopyParams(const ParametersLM* other) {
    if (!other || other == this) return;
    *this = *other;
    fresh = false;
}

void ParametersLM::FromLMVParams(const LMVParams* p) {
    if (!p) return;
#define PLM_FROM(x) x = p->x;
    PLM_CORE_SWITCHES(PLM_FROM)
    PLM_EXPOSURE_VALUES(PLM_FROM)
    PLM_DP2_VALUES(PLM_FROM)
    PLM_OTHER_VALUES(PLM_FROM)
    PLM_GUIDS(PLM_FROM)
#undef PLM_FROM
    std::memcpy(selectiveColor, p->selectiveColor, sizeof selectiveColor);
    std::memcpy(selectiveColor2, p->selectiveColor2, sizeof selectiveColor2);

    // Group gates: a switch stays on only when its group is on.
    const bool tone = p->bGroupTone, color = p->bGroupColor, details = p->bGroupDetails;
    const bool face = p->bGroupFace, eyes = p->bGroupEyes, skin = p->bGroupSkin;
    const bool makeup = p->bGroupMakeup, preprocess = p->bGroupPreprocess;
    const bool finishing = p->bGroupFinishing, skintone = p->bGroupSkintone;
    // Layers of the older format gate skin tone and skin depth by the skin and tone groups.
    const bool before6 = p->LMVersion < 6;

    tintOn = color && p->tintOn;
    TCCOn = color && p->TCCOn && p->TCC >= 0;
    exposureOn = tone && p->exposureOn;
    contrastOn = tone && p->contrastOn;
    sharpenOn = details && p->sharpenOn;
    skinToneCorrectionOn = (before6 ? skin : skintone) && p->skinToneCorrectionOn;
    DCFOn = color && p->DCFOn;
    lightDiffusionOn = tone && p->lightDiffusionOn;
    noiseRemovalOn = details && p->noiseRemovalOn;
    redeye = (eyes && p->redeye == 1) ? 1 : 0;
    skinDepthOn = (before6 ? tone : skintone) && p->skinDepthOn;
    fbSmoothOn = skin && p->fbSmoothOn;
    fbTeethOn = face && p->fbTeethOn;
    fbFaceSlimOn = face && p->fbFaceSlimOn;
    fbEyeEnhanceOn = eyes && p->fbEyeEnhanceOn;
    fbEyeEnlargeOn = eyes && p->fbEyeEnlargeOn;
    fbEyeCirclesOn = eyes && p->fbEyeCirclesOn;
    fbCatchlightOn = eyes && p->fbCatchlightOn;
    fbDepthVolumeOn = face && p->fbDepthVolumeOn;
    fbBlemishOn = skin && p->fbBlemishOn;
    fbDeflashOn = skin && p->fbDeflashOn;
    fbSkinToningOn = makeup && p->fbSkinToningOn;
    fbBlushOn = makeup && p->fbBlushOn;
    fbLipSharpOn = face && p->fbLipSharpOn;
    if (!(preprocess && p->binLUT)) inLUT = ::zeroGuid();
    if (!(p->bGroupLooks && p->boutLUT)) outLUT = ::zeroGuid();
    bPreprocessEV = preprocess && p->bPreprocessEV;
    bBuiltinOutLutVibrancy = color && p->bBuiltinOutLutVibrancy;
    bBuiltinInLutSky = color && p->bBuiltinInLutSky;
    bBuiltinInLutFoliage = color && p->bBuiltinInLutFoliage;
    bNeutralDensity = preprocess && p->bNeutralDensity;
    if (!p->bGroupQuickCorrect) iDeltaR = iDeltaG = iDeltaB = 0;
    if (!finishing) {
        iFinishTemp = iFinishTint = iFinishExposure = iFinishBlacks = iFinishShadows = 0;
        iFinishHighlights = iFinishWhites = iFinishSaturation = iFinishVibrancy = 0;
        iFinishContrast = 0;
        bFinishTemp = bFinishTint = bFinishExposure = bFinishBlacks = bFinishShadows = false;
        bFinishHighlights = bFinishWhites = bFinishSaturation = bFinishVibrancy = false;
        bFinishContrast = false;
    }
    if (!tone) iFinishPositiveContrast = 0;
    bFinishPositiveContrast = tone && p->bFinishPositiveContrast;
    bLocalContrast = tone && p->bLocalContrast;
    bToneWhitePoint = tone && p->bToneWhitePoint;
    bToneBlackPoint = tone && p->bToneBlackPoint;
    if (!(skintone && p->bSkintone)) iSkintoneStrengthLut = iSkintoneStrengthExposure = 0;
    bSplitColor = p->bGroupSelectiveColor && p->bSplitColor;
    bSelectiveColor = p->bGroupSelectiveColor && p->bSelectiveColor;
    bSelectiveColor2 = p->bGroupBlackWhite && p->bSelectiveColor2;
    bPortraitLight = face && p->bPortraitLight;
}

void ParametersLM::ToLMVParams(LMVParams* t) const {
    if (!t) return;
#define PLM_TO_SWITCH(x) t->x = (x == 1);
#define PLM_TO(x) t->x = x;
    PLM_CORE_SWITCHES(PLM_TO_SWITCH)
    PLM_EXPOSURE_VALUES(PLM_TO)
    PLM_DP2_VALUES(PLM_TO)
    PLM_OTHER_VALUES(PLM_TO)
    PLM_GUIDS(PLM_TO)
#undef PLM_TO
#undef PLM_TO_SWITCH
    std::memcpy(t->selectiveColor, selectiveColor, sizeof selectiveColor);
    std::memcpy(t->selectiveColor2, selectiveColor2, sizeof selectiveColor2);
    t->binLUT = !isZeroGuid(inLUT);
    t->boutLUT = !isZeroGuid(outLUT);
    t->bGroupTone = t->bGroupColor = t->bGroupDetails = t->bGroupFace = t->bGroupEyes = true;
    t->bGroupSkin = t->bGroupMakeup = t->bGroupLooks = t->bGroupPreprocess = true;
    t->bGroupQuickCorrect = t->bGroupFinishing = true;
    t->bSkintoneAuto = false;
    t->iSkintoneAutoStrength = 0;
}

bool ParametersLM::IsEqual(const ParametersLM* o) const {
    if (fresh || !o) return false;
    if (ASSOn != o->ASSOn) return false;
    if (ASSOn == 0) {
        if (governor != o->governor || strength != o->strength) return false;
    } else if (aggressive != o->aggressive) {
        return false;
    }
#define PLM_EQ(x) \
    if (!(x == o->x)) return false;
    PLM_CORE_SWITCHES(PLM_EQ)
    PLM_OTHER_VALUES(PLM_EQ)
    PLM_GUIDS(PLM_EQ)
    if (!dp2_bAuto && !o->dp2_bAuto) {
        PLM_DP2_VALUES(PLM_EQ)
    }
#undef PLM_EQ
    return sameRanges(selectiveColor, o->selectiveColor) &&
           sameRanges(selectiveColor2, o->selectiveColor2);
}

bool ParametersLM::doFB() const {
    if (noFaceBeautification) return false;
    return (fbSmoothOn && fbSmooth > 0) || (fbSkinToningOn && fbSkinToning > 0) ||
           (fbBlushOn && fbBlush > 0) || (fbLipSharpOn && fbLipSharp > 0) ||
           (fbTeethOn && fbTeeth > 0) || (fbFaceSlimOn && fbFaceSlim > 0) ||
           (fbEyeEnhanceOn && fbEyeEnhance > 0) || (fbEyeEnlargeOn && fbEyeEnlarge > 0) ||
           (fbEyeCirclesOn && fbEyeCircles > 0) || (fbCatchlightOn && fbCatchlight > 0) ||
           (fbBlemishOn && fbBlemish > 0) || (fbDeflashOn && fbDeflash > 0) ||
           (fbMascaraOn && fbMascara > 0) || (fbEyeshadowOn && fbEyeshadow > 0) ||
           (fbEyelinerOn && fbEyeliner > 0) || (fbLipstickOn && fbLipstick > 0) ||
           (fbLiplinerON && fbLipliner > 0) || (fbDepthVolumeOn && fbDepthVolume > 0);
}

bool ParametersLM::doLM() const {
    return tintOn || exposureOn || contrastOn || TCCOn || DCFOn || sharpenOn || lightDiffusionOn ||
           skinToneCorrectionOn || skinDepthOn || noiseRemovalOn || bSelectiveColor ||
           bSplitColor || bPortraitLight || iSkintoneStrengthExposure != 0;
}

bool ParametersLM::doLMVPlatform() const {
    return bPreprocessEV || bBuiltinInLutSky || bBuiltinInLutFoliage || bBuiltinOutLutVibrancy ||
           iDeltaR != 0 || iDeltaG != 0 || iDeltaB != 0;
}

float ParametersLM::GetMax(const char* name) {
    struct Limit {
        const char* key;
        float max;
    };
    static const Limit limits[] = {
        {"iStrength", 150.0f},       {"iTCC", 200.0f},         {"fTintScale", 1.5f},
        {"iNoiseSensitivity", 6.0f}, {"fSkinToneScale", 1.0f}, {"fContrast", 1.0f},
        {"iSkinDepth", 100.0f},      {"shrp_scal_1", 2.0f},
    };
    if (name) {
        for (const Limit& limit : limits) {
            if (std::strcmp(name, limit.key) == 0) return limit.max;
        }
    }
    return 100.0f;
}

float ParametersLM::Uber(float value, float min, float max, int strength) {
    if (strength > 0) return value + (max - value) * static_cast<float>(strength) / 100.0f;
    return min + (value - min) * static_cast<float>(strength + 100) / 100.0f;
}

void ParametersLM::CopyWithUberStrength(const ParametersLM* source, int s) {
    if (!source) return;
    CopyParams(source);
    if (exposureOn && s != 0) ASSOn = 0;
    auto scaleInt = [s](int& field, const char* key) {
        field = truncToInt(Uber(static_cast<float>(field), 0.0f, GetMax(key), s));
    };
    auto scaleFloat = [s](float& field, const char* key) {
        field = Uber(field, 0.0f, GetMax(key), s);
    };
    scaleFloat(tintScale, "fTintScale");
    scaleInt(TCC, "iTCC");
    scaleInt(strength, "iStrength");
    scaleFloat(contrast, "fContrast");
    scaleFloat(shrp_scal_1, "shrp_scal_1");
    scaleFloat(skinToneScale, "fSkinToneScale");
    scaleInt(skinDepth, "iSkinDepth");
    scaleInt(fbSmooth, "iBrivosmooth");
    scaleInt(fbTeeth, "iTeeth");
    scaleInt(fbFaceSlim, "iFaceslim");
    scaleInt(fbEyeEnhance, "iEyeenh");
    scaleInt(fbEyeEnlarge, "iEyeenl");
    scaleInt(fbEyeCircles, "iEyecirc");
    scaleInt(fbCatchlight, "iCatchlight");
    scaleInt(fbBlemish, "iBlemish");
    scaleInt(fbDeflash, "iDeflash");
    scaleInt(fbSkinToning, "iSkinToning");
    scaleInt(fbBlush, "iBlush");
    scaleInt(fbLipSharp, "iLipSharpen");
    scaleInt(fbMascara, "iMascara");
    scaleInt(fbEyeshadow, "iEyeshadow");
    scaleInt(fbEyeliner, "iEyeliner");
    scaleInt(fbLipstick, "iLipstick");
    scaleInt(fbLipliner, "iLipliner");
    noiseStrength = truncToInt(Uber(static_cast<float>(noiseStrength), -30.0f, 30.0f, s));
    // The reversed strength; negating the smallest int would overflow.
    const int reversed =
        s == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -s;
    noiseDetail = truncToInt(Uber(static_cast<float>(noiseDetail), -5.0f, 5.0f, reversed));
    if (s > 75)
        presetNumber = 4;
    else if (s < -25)
        presetNumber = 0;
    if (s != 0) lmOpacity = 100;
}

void ParametersLM::SetToDummy() {
    SetToDefault();
    TCCOn = exposureOn = contrastOn = sharpenOn = skinToneCorrectionOn = noiseRemovalOn = 0;
    contrast = 0.0f;
    shrp_scal_1 = 1.0f;
    redeye = 0;
}

LMV_GUID ParametersLM::zeroGuid() {
    return ::zeroGuid();
}

std::string ParametersLM::stringFromGuid(LMV_GUID guid) {
    return ::stringFromGuid(guid);
}

LMV_GUID ParametersLM::guidFromString(const std::string& text) {
    return ::guidFromString(text);
}

std::string ParametersLM::GetVibrancyLutGuid() {
    return "a6a3452137ae3e0e5bb2bbf6baacce92";
}
std::string ParametersLM::GetSkinToneLutGuid() {
    return "64ee352e66c75c1cc76fdd4a17c54db4";
}
std::string ParametersLM::GetNeutralDensityLutGuid() {
    return "9797fcf45953921075dfb2d373c1e8fd";
}
std::string ParametersLM::GetFinishingSaturationMinusLutGuid() {
    return "ce27d4546def1065c939f91a3f50f939";
}
std::string ParametersLM::GetFinishingSaturationPlusLutGuid() {
    return "c9349a16c36319d67d3e379f87b1bd75";
}
std::string ParametersLM::GetFinishingTempMinusLutGuid() {
    return "8e3a0b3100c52d0fd831ecc197cc1d31";
}
std::string ParametersLM::GetFinishingTempPlusLutGuid() {
    return "a41b6ff52b78417c80598886fb483013";
}
std::string ParametersLM::GetFinishingTintMinusLutGuid() {
    return "dfc07639510386f5efe7d0820184f2ab";
}
std::string ParametersLM::GetFinishingTintPlusLutGuid() {
    return "aad5d9869cf2ad59c079e375cc4f8231";
}
std::string ParametersLM::GetFinishingVibranceMinusLutGuid() {
    return "ef0f6b5a6499e293fd67902dff4ccbd0";
}
std::string ParametersLM::GetFinishingVibrancePlusLutGuid() {
    return "184b5ad4e50a0ef7fcbe7b0de53a1905";
}
std::string ParametersLM::GetSplitColorColdMinusGuid() {
    return "85eaba65db43927fe36c2f8738025564";
}
std::string ParametersLM::GetSplitColorColdPlusGuid() {
    return "0b0ad70beb9a981c0904925b7054203e";
}
std::string ParametersLM::GetSplitColorWarmMinusGuid() {
    return "fad5875b958e9128f5428970bbb23ac7";
}
std::string ParametersLM::GetSplitColorWarmPlusGuid() {
    return "0d767528652b0cc648f7a37a8cd24238";
}
