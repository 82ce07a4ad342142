#include <cstring>

#include "Environment.h"
#include "HueRamp.h"
#include "ParamFunctions.h"
#include "QLMVPlatform.h"
#include "RawDefaults.h"

namespace {

void writeDefaults(LMVParams* p) {
    std::memset(p, 0, sizeof *p);
    p->ASSOn = true;
    p->tintMethod = 1;
    p->exposureOn = true;
    p->governor = 50;
    p->strength = 100;
    p->contrastOn = true;
    p->contrast = 0.5f;
    p->sharpenOn = true;
    p->shrp_scal_1 = 0.5f;
    p->skinToneScale = 1.0f;
    p->noiseRemovalOn = true;
    p->redeye = 1;
    p->lmOpacity = 100;
    p->skinDepth = 100;
    p->skinDepthBias = 2;
    p->fbSmoothOn = true;
    p->fbSmooth = 50;
    p->fbSmoothMode = 1;
    p->fbTeeth = 50;
    p->fbFaceSlim = 50;
    p->fbEyeEnhance = 50;
    p->fbEyeEnlarge = 50;
    p->fbEyeCircles = 50;
    p->fbCatchlight = 50;
    p->fbBlemish = 50;
    p->fbDeflash = 50;
    p->fbCatchlightMode = 1;
    p->fbSmoothType = 1;
    p->fbSkinToning = 50;
    p->fbSkinToningMode = 1;
    p->fbSkinToningType = 2;
    p->fbBlush = 50;
    p->fbLipSharp = 50;
    p->fbLipSharpType = 1;
    p->iDynamicRangeMode = 1;
    p->iOutLUTstrength = 100;
    p->iInLUTstrength = 100;
    p->colorSkinToning = 0xFFF5BCA9u;
    p->colorBlush = 0xFFFD7171u;
    p->iBlackEnhance = 12;
    p->fbMascara = 50;
    p->fbEyeshadow = 50;
    p->fbEyeliner = 50;
    p->fbLipstick = 50;
    p->fbLipliner = 50;
    p->fbMascaraBottomType = 1;
    p->fbMascaraTopType = 1;
    p->fbEyeshadowType = 1;
    p->fbEyelinerType = 1;
    p->colorEyeshadowHi = 0xFFFACBACu;
    p->colorEyeshadowMed = 0xFFFF8284u;
    p->colorEyeshadowLo = 0xFF401F1Au;
    p->colorLipstick = 0xFFFF5655u;
    p->colorLipLiner = 0xFF960000u;
    p->bFAE = true;
    p->iBuiltinOutLutVibrancy = 10;
    p->iBuiltinInLutSky = 50;
    p->iNeutralDensity = 70;
    p->guidBuiltinInlutFoliageGreen = guidFromString("7215dd55be396c262099798f7d37f084");
    p->iBuiltinInLutFoliageGreen = 10;
    p->guidBuiltinInlutFoliageBrown = guidFromString("a5dc5b180d3e730407cdf780dd7e3a8c");
    p->iBuiltinInLutFoliageBrown = 10;
    p->iLightDiffusion = 50;
    p->iFidelity = 50;
    p->bgm_iBG = 90;
    p->bgm_iFG = 20;
    p->bgm_iTolerance = 8;
    p->bgm_iMaskParam = 32;
    p->bgm_iMinArea = 100;
    p->iHighlightPreservation = 50;
    p->iLocalContrast = 20;
    p->iDynamic = 80;
    p->iDynamicWB = 100;
    p->fSharpenRadius = 1.0f;
    p->LMVersion = Environment::lmversion();
    p->dp2_fGamma = 1.0f;
    p->iPortraitLightFeather = 25;
}

// Range i of both selective-colour arrays: the ramp of width 15 and feather 15 around the
// range's centre; the black-and-white mixer starts fully desaturated.
void setRange(LMVParams* p, int i, int r, int a, int m, int q) {
    p->selectiveColor[i] = LMVP_SELECTIVECOLOR{r, a, m, q, 0, 0, 0};
    p->selectiveColor2[i] = LMVP_SELECTIVECOLOR{r, a, m, q, 0, -100, 0};
}

}  // namespace

void QLMVPlatform::initializeDefaultParams(LMVParams* params) {
    if (!params) return;
    if (Environment::isSorvel()) {
        initializeDefaultSorvelParams(params);
        return;
    }
    writeDefaults(params);
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i) {
        int r, a, m, q;
        HueRamp::rangefeather2ramp(&r, &a, &m, &q, i, 15, 15);
        setRange(params, i, r, a, m, q);
    }
}

void QLMVPlatform::initializeDefaultSorvelParams(LMVParams* params) {
    if (!params) return;
    writeDefaults(params);
    LMVParams* p = params;
    p->tintScale = 0.375f;
    p->contrast = 0.2f;
    p->shrp_scal_1 = 0.4f;
    p->skinToneScale = 0.4f;
    p->contrastMode = 1;
    p->skinDepthBias = 5;
    p->fbSmooth = p->fbTeeth = p->fbFaceSlim = p->fbBlemish = p->fbDeflash = p->fbSkinToning =
        p->fbLipSharp = 25;
    p->fbEyeEnlarge = 5;
    p->fbEyeCircles = p->fbCatchlight = 35;
    p->fbDepthVolume = 50;
    p->iInLUTstrength = 50;
    p->colorSkinToning = p->colorBlush = 0xFF7D4040u;
    p->iBuiltinInLutSky = 0;
    p->iLightDiffusion = 10;
    p->iFidelity = 15;
    p->iLocalContrast = 10;
    p->iDynamic = p->iDynamicWB = 50;
    p->iDarkSkin = 20;
    p->iSkintoneAutoStrength = 20;
    // Six ranges; ranges 6 and 7 stay all zero.
    static const int centers[6] = {0, 60, 120, 180, 240, 300};
    for (int i = 0; i < 6; ++i) {
        int r, a, m, q;
        HueRamp::rampAroundCenter(&r, &a, &m, &q, centers[i], 15, 15);
        setRange(params, i, r, a, m, q);
    }
}

void QLMVPlatform::initializeEmptyParams(LMVParams* params) {
    if (!params) return;
    std::memset(params, 0, sizeof *params);
    params->lmOpacity = 100;
}

LMVParams* QLMVPlatform::defaultParams() {
    LMVParams* params = new LMVParams;
    initializeDefaultParams(params);
    return params;
}

void QLMVPlatform::initializeDefaultRawParams(QSharedPointer<LMVRAWParams> params) {
    if (params) ::initializeDefaultRawParams(params.data());
}

QSharedPointer<LMVRAWParams> QLMVPlatform::defaultRawParams() {
    QSharedPointer<LMVRAWParams> params(new LMVRAWParams);
    std::memset(params.data(), 0, sizeof(LMVRAWParams));
    initializeDefaultRawParams(params);
    return params;
}

LMVDetector QLMVPlatform::defaultDetector() {
    LMVDetector detector;
    std::memset(&detector, 0, sizeof detector);
    return detector;
}

void QLMVPlatform::resetDetector(LMVDetector* detector, bool doBG) {
    if (!detector) return;
    std::memset(detector, 0, offsetof(LMVDetector, MonolithDetected) + sizeof(bool));
    detector->bDoBGDetection = doBG;
}

namespace LMV {

static LMVParams makeDefaultParams() {
    LMVParams params;
    QLMVPlatform::initializeDefaultParams(&params);
    return params;
}

LMVParams DEFAULT_PARAMS = makeDefaultParams();
QSharedPointer<LMVRAWParams> DEFAULT_RAW_PARAMS = QLMVPlatform::defaultRawParams();

}  // namespace LMV
