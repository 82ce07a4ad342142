// The correction parameter block read by LMV_Apply (version-7 layout). Every field is 32 bits:
// b flags and i/e integers are signed, f fields single-precision floats.
#ifndef LMV_PARAM_H
#define LMV_PARAM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Tint methods of the colour-cast detector.
typedef int32_t TINTCORRECTION;
enum {
    TINTCORRECT_AGGRESSIVE = 0,
    TINTCORRECT_DEFAULT = 1,
    TINTCORRECT_CONSERVATIVE = 2,
    TINTCORRECT_STRONGEST = 3
};

enum { HIGH_CONTRAST = 0, HIGH_DEFINITION = 1 };

// Exposure-bias curves.
typedef int32_t BIASCURVE;
enum {
    BIAS_NONE = 0,
    BIAS_ASIAN_PREFERENCE = 1,
    BIAS_AVERAGE_PREFERENCE = 2,
    BIAS_BRIGHTER_PREFERENCE = 3,
    BIAS_SKIP = 4,  // no bias stage (trial pass of the analysis)
    BIAS_AUTO = 5
};

typedef int32_t AGGRESSIVENESS;
enum { CONSERVATIVE = 0, MODERATE = 1, AGGRESSIVE = 2 };

typedef int32_t DCFMODE;
enum { DCF_STANDARD = 0, DCF_VIVID = 1 };

enum { SKINMODE_FACE = 0, SKINMODE_BODY = 1 };
enum { SKINSMOOTHTYPE_SUBTLE = 0, SKINSMOOTHTYPE_DEFAULT = 1, SKINSMOOTHTYPE_SUPERSMOOTH = 2 };
enum {
    SKINTONINGTYPE_WHITE = 0,
    SKINTONINGTYPE_PALE = 1,
    SKINTONINGTYPE_WARM = 2,
    SKINTONINGTYPE_TAN = 3,
    SKINTONINGTYPE_FOUNDATION = 4
};
enum { LIPSHARPENTYPE_FINE = 0, LIPSHARPENTYPE_MEDIUM = 1, LIPSHARPENTYPE_COARSE = 2 };

// One hue range: r, a, m, p are hue angles in degrees (start of the range, start and end of
// full effect, end of the range); H, S, L the shifts (-180..180, -100..100, -100..100).
typedef struct SELECTIVECOLOR {
    int32_t r, a, m, p;
    int32_t H, S, L;
} SELECTIVECOLOR;

typedef struct LMVCOREPARAM {
    int32_t bEnabled;
    int32_t bAbnormalTintRemoval;
    int32_t eTintMode;
    float fTintScale;
    int32_t iBlackEnhancement;
    int32_t bVibrancy;
    int32_t iVibrancy;
    int32_t iStrength;
    int32_t bContrast;
    int32_t eContrastMode;
    int32_t iContrast;
    int32_t eBiasMode;
    float fBiasScale;
    int32_t iHighlightPreservation;
    int32_t bHighlightPreservation;
    int32_t bSharpen;
    float fSharpenScale;
    int32_t bUseAutomaticStrengthSelection;
    int32_t bUseFAE;
    int32_t eAggressiveness;
    int32_t iMaxStrength;
    int32_t bInfrared;
    float fInfrared;
    int32_t bLightDiffusion;
    float fLightDiffusion;
    int32_t bDynamicRange;
    int32_t bDCF;
    int32_t eDCFMode;
    float fDCF;
    int32_t iLocalContrast;
    int32_t bLocalContrast;
    int32_t iMinStrength;
    int32_t iSkintoneType;
    int32_t iSkintoneStrengthLut;
    int32_t iSkintoneStrengthExposure;
    int32_t bSkintoneAuto;
    int32_t iSkintoneAutoStrength;
    int32_t iSplitColorWarm;
    int32_t iSplitColorCold;
    int32_t bSelectiveColor;
    SELECTIVECOLOR selectiveColor[8];
    int32_t bSelectiveColor2;
    SELECTIVECOLOR selectiveColor2[8];
} LMVCOREPARAM;

typedef struct LMVFBPARAM {
    int32_t bEnabled;
    int32_t bSmooth, iSmoothLevel, eSmoothMode, eSmoothType;
    int32_t bEnlarge, iEnlargeLevel;
    int32_t bEnhance, iEnhanceLevel;
    int32_t bEyeCirc, iEyeCirc;
    int32_t bTeeth, iTeethLevel;
    int32_t bBlemish, iBlemish;
    int32_t bSlim, iSlim;
    int32_t bDeFlash, iDeFlash;
    int32_t bCatchLight, iCatchLight, iCatchLightMode;
    int32_t bSkinToning, iSkinToning, eSkinToningMode, eSkinToningType;
    int32_t bLipSharpen, iLipSharpen, eLipSharpenType;
    int32_t bBlush, iBlush;
    uint32_t colorSkinToning;
    uint32_t colorBlush;
} LMVFBPARAM;

typedef struct LMVNRPARAM {
    int32_t bEnabled;
    int32_t iPreset;
    int32_t iStrengthOffset;  // -30..30
    int32_t iDetailOffset;    // -5..5
} LMVNRPARAM;

typedef struct LMVREPARAM {
    int32_t bEnabled;
} LMVREPARAM;

// Density and colour balance.
typedef struct DP2Param {
    int32_t iDensity;
    int32_t iDeltaR;
    int32_t iDeltaG;
    int32_t iDeltaB;
    float fGamma;  // 1.0 neutral
    int32_t iContrast;
    int32_t iSaturation;
    int32_t mode;
    int32_t bAuto;  // take the values from the AI colour detection
    int32_t bEnabled;
} DP2Param;

typedef struct LMVPARAM {
    LMVCOREPARAM core;
    LMVFBPARAM fb;
    LMVNRPARAM nr;
    LMVREPARAM re;
    DP2Param dp2;
} LMVPARAM;

#ifdef __cplusplus
}
#endif

#endif
