// One layer of correction parameters (LMVParams) and the RAW development settings
// (LMVRAWParams). Plain records: copied by value, no pointers inside. The field names are also
// the element names of the preset file's correction block, so they are part of the stored
// format; bool fields are one byte.
#ifndef KESTRUM_LMVPARAMS_H
#define KESTRUM_LMVPARAMS_H

#include <cstddef>
#include <cstdint>

// Identifier of a 3-D lookup table (a look); all zero means no table.
typedef struct LMV_GUID {
    uint8_t bytes[16];
} LMV_GUID;

// One hue range: the four corners r, a, m, p (degrees) of a trapezoid over the hue circle and
// the hue, saturation and lightness shifts H, S, L applied inside it.
typedef struct LMVP_SELECTIVECOLOR {
    int32_t r;
    int32_t a;
    int32_t m;
    int32_t p;
    int32_t H;
    int32_t S;
    int32_t L;
} LMVP_SELECTIVECOLOR;

enum { LMV_SELECTIVE_COLOR_RANGES = 8 };

typedef struct LMVParams {
    bool ASSOn;
    bool tintOn;
    int32_t tintMethod;
    float tintScale;
    bool TCCOn;
    int32_t TCC;
    bool exposureOn;
    int32_t aggressive;
    int32_t governor;
    int32_t MinStrength;
    int32_t strength;
    bool contrastOn;
    float contrast;
    bool sharpenOn;
    float shrp_scal_1;
    bool skinToneCorrectionOn;
    float skinToneScale;
    bool DCFOn;
    int32_t DCF;
    bool lightDiffusionOn;
    bool noiseRemovalOn;
    int32_t presetNumber;
    int32_t noiseStrength;
    int32_t noiseDetail;
    int32_t redeye;
    int32_t lmOpacity;
    int32_t contrastMode;
    bool skinDepthOn;
    int32_t skinDepth;
    int32_t skinDepthBias;
    bool fbSmoothOn;
    int32_t fbSmooth;
    int32_t fbSmoothMode;
    bool fbTeethOn;
    int32_t fbTeeth;
    bool fbFaceSlimOn;
    int32_t fbFaceSlim;
    bool fbEyeEnhanceOn;
    int32_t fbEyeEnhance;
    bool fbEyeEnlargeOn;
    int32_t fbEyeEnlarge;
    bool fbEyeCirclesOn;
    int32_t fbEyeCircles;
    bool fbCatchlightOn;
    int32_t fbCatchlight;
    bool fbBlemishOn;
    int32_t fbBlemish;
    bool fbDeflashOn;
    int32_t fbDeflash;
    int32_t fbCatchlightMode;
    int32_t fbSmoothType;
    bool fbSkinToningOn;
    int32_t fbSkinToning;
    int32_t fbSkinToningMode;
    int32_t fbSkinToningType;
    bool fbBlushOn;
    int32_t fbBlush;
    bool fbLipSharpOn;
    int32_t fbLipSharp;
    int32_t fbLipSharpType;
    bool bComplexionAdjustment;
    bool fbDepthVolumeOn;
    int32_t fbDepthVolume;
    int32_t iDynamicRangeMode;
    LMV_GUID inLUT;
    bool binLUT;
    LMV_GUID outLUT;
    bool boutLUT;
    int32_t iOutLUTstrength;
    int32_t iInLUTstrength;
    uint32_t colorSkinToning;  // 0xAARRGGBB
    uint32_t colorBlush;
    int32_t iBlackEnhance;
    bool fbMascaraOn;
    int32_t fbMascara;
    bool fbEyeshadowOn;
    int32_t fbEyeshadow;
    bool fbEyelinerOn;
    int32_t fbEyeliner;
    bool fbLipstickOn;
    int32_t fbLipstick;
    bool fbLiplinerON;
    int32_t fbLipliner;
    int32_t fbMascaraBottomType;
    int32_t fbMascaraTopType;
    int32_t fbEyeshadowType;
    int32_t fbEyelinerType;
    uint32_t colorEyeshadowHi;
    uint32_t colorEyeshadowMed;
    uint32_t colorEyeshadowLo;
    uint32_t colorLipstick;
    uint32_t colorLipLiner;
    bool bGroupTone;
    bool bGroupColor;
    bool bGroupDetails;
    bool bGroupFace;
    bool bGroupEyes;
    bool bGroupSkin;
    bool bGroupMakeup;
    bool bGroupLooks;
    bool bGroupPreprocess;
    bool bGroupQuickCorrect;
    bool bGroupFinishing;
    bool bGroupSkintone;
    bool bGroupSelectiveColor;
    bool bGroupBlackWhite;
    bool bFAE;
    bool bPreprocessEV;
    int32_t iPreprocessEV;
    bool bBuiltinOutLutVibrancy;
    int32_t iBuiltinOutLutVibrancy;
    bool bBuiltinInLutSky;
    LMV_GUID guidBuiltinInlutSky;
    int32_t iBuiltinInLutSky;
    bool bNeutralDensity;
    int32_t iNeutralDensity;
    bool bBuiltinInLutFoliage;
    LMV_GUID guidBuiltinInlutFoliageGreen;
    int32_t iBuiltinInLutFoliageGreen;
    LMV_GUID guidBuiltinInlutFoliageBrown;
    int32_t iBuiltinInLutFoliageBrown;
    int32_t iLightDiffusion;
    int32_t iFidelity;
    int32_t iDeltaR;
    int32_t iDeltaG;
    int32_t iDeltaB;
    int32_t iFinishTemp;
    int32_t iFinishTint;
    int32_t iFinishExposure;
    int32_t iFinishBlacks;
    int32_t iFinishShadows;
    int32_t iFinishHighlights;
    int32_t iFinishWhites;
    int32_t iFinishSaturation;
    int32_t iFinishVibrancy;
    int32_t iFinishContrast;
    int32_t iFinishPositiveContrast;
    bool bFinishTemp;
    bool bFinishTint;
    bool bFinishExposure;
    bool bFinishBlacks;
    bool bFinishShadows;
    bool bFinishHighlights;
    bool bFinishWhites;
    bool bFinishSaturation;
    bool bFinishVibrancy;
    bool bFinishContrast;
    bool bFinishPositiveContrast;
    bool bgm_bEnable;
    uint32_t bgm_rgbBG;  // 0xRRGGBB
    int32_t bgm_iBG;
    int32_t bgm_iFG;
    int32_t bgm_iTolerance;
    int32_t bgm_iMaskParam;
    int32_t bgm_iExposure;
    int32_t bgm_iMinArea;
    bool bSkipped;
    int32_t iHighlightPreservation;
    bool bHighlightPreservation;
    int32_t iLocalContrast;
    bool bLocalContrast;
    bool bDynamic;
    int32_t iDynamic;
    int32_t iDynamicWB;
    bool bDarkSkin;
    int32_t iDarkSkin;
    int32_t iOutLUTcontrast;
    int32_t iOutLUTsaturation;
    float fSharpenRadius;
    int32_t iSharpenThreshold;
    bool bToneWhitePoint;
    int32_t iToneWhitePoint;
    bool bToneBlackPoint;
    int32_t iToneBlackPoint;
    int32_t LMVersion;
    bool bSkintone;
    int32_t iSkintoneType;
    int32_t iSkintoneStrengthLut;
    int32_t iSkintoneStrengthExposure;
    bool bSkintoneAuto;
    int32_t iSkintoneAutoStrength;
    int32_t dp2_iDensity;
    int32_t dp2_iDeltaR;
    int32_t dp2_iDeltaG;
    int32_t dp2_iDeltaB;
    float dp2_fGamma;
    int32_t dp2_iContrast;
    int32_t dp2_iSaturation;
    int32_t dp2_mode;
    bool dp2_bAuto;
    bool dp2_bEnable;
    bool bSplitColor;
    int32_t iSplitColorWarm;
    int32_t iSplitColorCold;
    bool bSelectiveColor;
    LMVP_SELECTIVECOLOR selectiveColor[LMV_SELECTIVE_COLOR_RANGES];
    bool bSelectiveColor2;
    LMVP_SELECTIVECOLOR selectiveColor2[LMV_SELECTIVE_COLOR_RANGES];
    bool bPortraitLight;
    int32_t iPortraitLight;
    int32_t iPortraitLightDepth;
    int32_t iPortraitLightFeather;
} LMVParams;

typedef struct LMVRAWParams {
    bool bEnabled;
    bool bLensCorrection;
    double dBlacks;
    bool bExposure;
    float fExposure;
    bool bHighlights;
    int32_t iHighlights;
    int32_t iHighlightRange;
    bool bFillLight;
    double dFillLight;
    double dFillRange;
    int32_t iContrast;
    int32_t iSharpen;
    bool bWhiteBalance;
    int32_t iWhiteBalance;  // 0-6 decoder presets, 128 custom multipliers, 129 tint/temperature
    int32_t iProfile;
    int32_t iCustomWB1;
    int32_t iCustomWB2;
    int32_t iTint;
    int32_t iTemperature;
    int32_t iBitDepth;  // 1: 16 bits per sample, otherwise 8
    bool bPreviewQuality;
    LMVParams params;
} LMVRAWParams;

// The layouts cross the platform interface; keep them fixed.
static_assert(sizeof(LMV_GUID) == 16, "LMV_GUID layout");
static_assert(sizeof(LMVP_SELECTIVECOLOR) == 28, "LMVP_SELECTIVECOLOR layout");
static_assert(offsetof(LMVParams, tintMethod) == 4 && offsetof(LMVParams, tintScale) == 8,
              "LMVParams layout");
static_assert(offsetof(LMVParams, redeye) == 88 && offsetof(LMVParams, lmOpacity) == 92,
              "LMVParams layout");
static_assert(offsetof(LMVParams, inLUT) == 244 && offsetof(LMVParams, outLUT) == 261,
              "LMVParams layout");
static_assert(offsetof(LMVParams, bGroupTone) == 376 && offsetof(LMVParams, bFAE) == 390,
              "LMVParams layout");
static_assert(offsetof(LMVParams, bgm_iTolerance) == 568 &&
                  offsetof(LMVParams, bgm_iMinArea) == 580,
              "LMVParams layout");
static_assert(offsetof(LMVParams, LMVersion) == 652, "LMVParams layout");
static_assert(offsetof(LMVParams, selectiveColor) == 728 &&
                  offsetof(LMVParams, selectiveColor2) == 956,
              "LMVParams layout");
static_assert(offsetof(LMVParams, iPortraitLightFeather) == 1192 && sizeof(LMVParams) == 1196,
              "LMVParams layout");
static_assert(offsetof(LMVRAWParams, dBlacks) == 8 && offsetof(LMVRAWParams, dFillLight) == 40 &&
                  offsetof(LMVRAWParams, iBitDepth) == 92 &&
                  offsetof(LMVRAWParams, params) == 100 && sizeof(LMVRAWParams) == 1296,
              "LMVRAWParams layout");

#endif
