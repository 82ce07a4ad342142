// ParametersLM: the platform's own form of one correction layer, the parameter set of one run
// of the correction pipeline. Made from an LMVParams layer with its group switches applied: a
// feature is on here only when its own switch and its group's switch are on.
#ifndef KESTRUM_PARAMETERSLM_H
#define KESTRUM_PARAMETERSLM_H

#include <string>

#include "LMVParams.h"

struct LutContext;

enum { LMV_LUT_CONTEXT_COUNT = 19 };

// Order of the lookup-table contexts that the look catalogue attaches before a run.
enum LutContextIndex {
    LUT_INPUT = 0,
    LUT_OUTPUT,
    LUT_SKY,
    LUT_FOLIAGE_GREEN,
    LUT_FOLIAGE_BROWN,
    LUT_VIBRANCY,
    LUT_NEUTRAL_DENSITY,
    LUT_DARK_SKIN,
    LUT_SKINTONE_TYPE,
    LUT_SPLIT_WARM,
    LUT_SPLIT_COLD,
    LUT_FINISH_SATURATION_MINUS,
    LUT_FINISH_SATURATION_PLUS,
    LUT_FINISH_TEMP_MINUS,
    LUT_FINISH_TEMP_PLUS,
    LUT_FINISH_TINT_MINUS,
    LUT_FINISH_TINT_PLUS,
    LUT_FINISH_VIBRANCE_MINUS,
    LUT_FINISH_VIBRANCE_PLUS
};

class ParametersLM {
public:
    ParametersLM();
    explicit ParametersLM(const ParametersLM* other);

    void SetToDefault();
    // Copies every member, the look contexts and the face-pass suppression included; the copy
    // is no longer fresh. Null is ignored.
    void CopyParams(const ParametersLM* other);
    // Fills every layer member through its group gate; the look contexts, the suppression and
    // the fresh flag are left alone. Null is ignored.
    void FromLMVParams(const LMVParams* params);
    // Writes the members back into an existing layer with the tool groups switched on.
    void ToLMVParams(LMVParams* params) const;
    // False while this set is fresh; floats compare exactly (a NaN is never equal).
    bool IsEqual(const ParametersLM* other) const;

    bool doFB() const;
    void setDoFB(bool enabled) { noFaceBeautification = !enabled; }
    bool doLM() const;
    bool doLMVPlatform() const;

    static float GetMax(const char* name);
    static float Uber(float value, float min, float max, int strength);
    void CopyWithUberStrength(const ParametersLM* source, int strength);
    void SetToDummy();

    static LMV_GUID zeroGuid();
    static std::string stringFromGuid(LMV_GUID guid);
    static LMV_GUID guidFromString(const std::string& text);

    static std::string GetVibrancyLutGuid();
    static std::string GetSkinToneLutGuid();
    static std::string GetNeutralDensityLutGuid();
    static std::string GetFinishingSaturationMinusLutGuid();
    static std::string GetFinishingSaturationPlusLutGuid();
    static std::string GetFinishingTempMinusLutGuid();
    static std::string GetFinishingTempPlusLutGuid();
    static std::string GetFinishingTintMinusLutGuid();
    static std::string GetFinishingTintPlusLutGuid();
    static std::string GetFinishingVibranceMinusLutGuid();
    static std::string GetFinishingVibrancePlusLutGuid();
    static std::string GetSplitColorColdMinusGuid();
    static std::string GetSplitColorColdPlusGuid();
    static std::string GetSplitColorWarmMinusGuid();
    static std::string GetSplitColorWarmPlusGuid();

    // Core switches are ints holding 0 or 1; the other switches are bools.
    int ASSOn;
    int tintOn;
    int tintMethod;
    float tintScale;
    int TCCOn;
    int TCC;
    int exposureOn;
    int aggressive;
    int governor;
    int MinStrength;
    int strength;
    int contrastOn;
    float contrast;
    int sharpenOn;
    float shrp_scal_1;
    int skinToneCorrectionOn;
    float skinToneScale;
    int DCFOn;
    int DCF;
    int lightDiffusionOn;
    int noiseRemovalOn;
    int presetNumber;
    int noiseStrength;
    int noiseDetail;
    int redeye;
    int lmOpacity;
    int contrastMode;
    bool skinDepthOn;
    int skinDepth;
    int skinDepthBias;
    bool fbSmoothOn;
    int fbSmooth;
    int fbSmoothMode;
    int fbSmoothType;
    bool fbTeethOn;
    int fbTeeth;
    bool fbFaceSlimOn;
    int fbFaceSlim;
    bool fbEyeEnhanceOn;
    int fbEyeEnhance;
    bool fbEyeEnlargeOn;
    int fbEyeEnlarge;
    bool fbEyeCirclesOn;
    int fbEyeCircles;
    bool fbCatchlightOn;
    int fbCatchlight;
    bool bComplexionAdjustment;
    bool fbDepthVolumeOn;
    int fbDepthVolume;
    bool fbBlemishOn;
    int fbBlemish;
    bool fbDeflashOn;
    int fbDeflash;
    int fbCatchlightMode;
    int iDynamicRangeMode;
    bool fbSkinToningOn;
    int fbSkinToning;
    int fbSkinToningMode;
    int fbSkinToningType;
    bool fbBlushOn;
    int fbBlush;
    bool fbLipSharpOn;
    int fbLipSharp;
    int fbLipSharpType;
    bool fbMascaraOn;
    int fbMascara;
    bool fbEyeshadowOn;
    int fbEyeshadow;
    bool fbEyelinerOn;
    int fbEyeliner;
    bool fbLipstickOn;
    int fbLipstick;
    bool fbLiplinerON;
    int fbLipliner;
    int fbMascaraBottomType;
    int fbMascaraTopType;
    int fbEyeshadowType;
    int fbEyelinerType;
    uint32_t colorEyeshadowHi;
    uint32_t colorEyeshadowMed;
    uint32_t colorEyeshadowLo;
    uint32_t colorLipstick;
    uint32_t colorLipLiner;
    LMV_GUID inLUT;   // zero unless the input look is on
    LMV_GUID outLUT;  // zero unless the output look is on
    int iOutLUTstrength;
    int iInLUTstrength;
    uint32_t colorSkinToning;
    uint32_t colorBlush;
    int iBlackEnhance;
    bool bFAE;
    bool bPreprocessEV;
    int iPreprocessEV;
    bool bBuiltinOutLutVibrancy;
    int iBuiltinOutLutVibrancy;
    bool bBuiltinInLutSky;
    LMV_GUID guidBuiltinInlutSky;
    int iBuiltinInLutSky;
    bool bBuiltinInLutFoliage;
    LMV_GUID guidBuiltinInlutFoliageGreen;
    int iBuiltinInLutFoliageGreen;
    LMV_GUID guidBuiltinInlutFoliageBrown;
    int iBuiltinInLutFoliageBrown;
    int iLightDiffusion;
    int iFidelity;
    bool bNeutralDensity;
    int iNeutralDensity;
    int iDeltaR;
    int iDeltaG;
    int iDeltaB;
    int iFinishTemp;
    int iFinishTint;
    int iFinishExposure;
    int iFinishBlacks;
    int iFinishShadows;
    int iFinishHighlights;
    int iFinishWhites;
    int iFinishSaturation;
    int iFinishVibrancy;
    int iFinishContrast;
    uint32_t bgm_rgbBG;
    int iFinishPositiveContrast;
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
    bool bgm_bEnable;
    bool bFinishPositiveContrast;
    bool noFaceBeautification;  // set by setDoFB(false)
    int bgm_iBG;
    int bgm_iFG;
    int bgm_iTolerance;
    int bgm_iMaskParam;
    int bgm_iExposure;
    int bgm_iMinArea;
    int iHighlightPreservation;
    bool bHighlightPreservation;
    int iLocalContrast;
    bool bLocalContrast;
    bool bDynamic;
    int iDynamic;
    int iDynamicWB;
    bool bDarkSkin;
    int iDarkSkin;
    int iOutLUTcontrast;
    int iOutLUTsaturation;
    float fSharpenRadius;
    int iSharpenThreshold;
    bool bToneWhitePoint;
    int iToneWhitePoint;
    bool bToneBlackPoint;
    int iToneBlackPoint;
    int iSkintoneType;
    int iSkintoneStrengthLut;
    int iSkintoneStrengthExposure;
    int dp2_iDensity;
    int dp2_iDeltaR;
    int dp2_iDeltaG;
    int dp2_iDeltaB;
    float dp2_fGamma;
    int dp2_iContrast;
    int dp2_iSaturation;
    int dp2_mode;
    bool dp2_bAuto;
    bool dp2_bEnable;
    bool bSplitColor;
    int iSplitColorWarm;
    int iSplitColorCold;
    bool bSelectiveColor;
    LMVP_SELECTIVECOLOR selectiveColor[LMV_SELECTIVE_COLOR_RANGES];
    bool bSelectiveColor2;
    LMVP_SELECTIVECOLOR selectiveColor2[LMV_SELECTIVE_COLOR_RANGES];
    bool bPortraitLight;
    int iPortraitLight;
    int iPortraitLightDepth;
    int iPortraitLightFeather;
    // Borrowed from the loaded image's look cache, never freed here; null when absent.
    LutContext* lutContexts[LMV_LUT_CONTEXT_COUNT];
    bool fresh;  // set by SetToDefault, cleared by CopyParams
};

#endif
