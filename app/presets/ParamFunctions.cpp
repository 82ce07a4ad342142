/*
 * Converts lookup-table identifiers to and from hexadecimal text and decides whether two parameter
 * records stand for the same correction. The comparisons are driven by field lists: each LMV_ list
 * applies the macro it is given to its field names, and LMV_SAME leaves the enclosing operator
 * with false at the first difference. The layer comparison settles group switches and several mode
 * flags before the values that depend on them, so later branches can look at one side only.
 * groupIsOn reads the switches of a single layer and also tells that comparison whether the
 * quick-correct deltas matter.
 */
#include "ParamFunctions.h"

#include <cstring>

#include "Environment.h"

namespace {

// Gives 0 to 15 for a digit in either case, so 'c' and 'C' both give 12, and -1 for any other
// character. Callers must test for the negative value before combining digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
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
    // The text gets its full length of 32 up front, because the loop writes by index and does not
    // append.
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        // The high half of the byte comes first: 0xA3 becomes 'a' (10) and then '3'.
        // guidFromString reads pairs in the same order, so the text converts back to the same
        // identifier.
        text[2 * i] = digits[guid.bytes[i] >> 4];
        text[2 * i + 1] = digits[guid.bytes[i] & 0xF];
    }
    return text;
}

LMV_GUID guidFromString(const std::string& text) {
    LMV_GUID guid = zeroGuid();
    // The loop reads indexes 0 to 31, so shorter text has to be turned away here. Characters after
    // the 32nd are ignored.
    if (text.size() < 32)
        return guid;
    for (int i = 0; i < 16; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        // One bad digit discards the whole identifier. A fresh zero value is returned because guid
        // may already hold bytes from earlier pairs. Text with dashes, such as one at index 8,
        // therefore gives the all-zero identifier, and a caller cannot tell that from text of 32
        // zeros.
        if (high < 0 || low < 0)
            return zeroGuid();
        // For the pair "a3" this is 10 * 16 + 3 = 163, so the result always fits the byte.
        guid.bytes[i] = static_cast<uint8_t>(high * 16 + low);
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
    if (!name || !p)
        return false;
    // Copying into a std::string makes the tests below compare characters instead of pointer
    // values. The match is exact, including case.
    const std::string group = name;
    if (group == "Tone")
        return p->contrastOn || p->exposureOn || p->lightDiffusionOn ||
               p->bFinishPositiveContrast || p->bHighlightPreservation || p->bLocalContrast;
    if (group == "Color")
        return p->DCFOn || p->TCCOn || p->tintOn || p->bBuiltinOutLutVibrancy ||
               p->bBuiltinInLutSky || p->bBuiltinInLutFoliage;
    if (group == "Details")
        return p->noiseRemovalOn || p->sharpenOn;
    if (group == "Face")
        return p->fbTeethOn || p->fbFaceSlimOn || p->fbLipSharpOn || p->bPortraitLight;
    // Only the value 1 of redeye counts as on; other non-zero values do not. The layer comparison
    // applies the same test.
    if (group == "Eyes")
        return p->redeye == 1 || p->fbEyeEnhanceOn || p->fbEyeEnlargeOn || p->fbEyeCirclesOn ||
               p->fbCatchlightOn;
    if (group == "Skin")
        return p->fbBlemishOn || p->fbSmoothOn || p->fbDeflashOn;
    if (group == "Makeup")
        return p->fbBlushOn || p->fbSkinToningOn;
    if (group == "Looks")
        return p->boutLUT;
    if (group == "Preprocess")
        return p->binLUT || p->bPreprocessEV || p->bNeutralDensity;
    // This group has no switch among its fields here, so a non-zero delta in any channel, positive
    // or negative, marks it as on.
    if (group == "QuickCorrect")
        return p->iDeltaR != 0 || p->iDeltaG != 0 || p->iDeltaB != 0;
    // Turning the automatic mode off counts as use of the group by itself, even with all strengths
    // at 0. With the mode on, at least one of the three strengths must be non-zero.
    if (group == "Skintone")
        return !p->bSkintoneAuto || p->iSkintoneAutoStrength != 0 ||
               p->iSkintoneStrengthLut != 0 || p->iSkintoneStrengthExposure != 0;
    return false;
}

// Group switches and the switches each one governs.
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

// The quick-correct group is left out because its switch matters only when a delta is set;
// operator== handles it separately at its end.
#define LMV_GROUPS_BUT_QUICK(X)                                                                 \
    X(bGroupTone) X(bGroupColor) X(bGroupDetails) X(bGroupFace) X(bGroupEyes) X(bGroupSkin)     \
    X(bGroupMakeup) X(bGroupLooks) X(bGroupPreprocess) X(bGroupFinishing) X(bGroupSkintone)     \
    X(bGroupSelectiveColor) X(bGroupBlackWhite)

// Values compared whatever the switches say.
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

#define LMV_DP2_VALUES(X)                                                                       \
    X(dp2_iDensity) X(dp2_iDeltaR) X(dp2_iDeltaG) X(dp2_iDeltaB) X(dp2_fGamma)                  \
    X(dp2_iContrast) X(dp2_iSaturation) X(dp2_mode)

// Works only inside a function whose operands are named a and b and which returns bool. Identifier
// fields go through the LMV_GUID operator== above.
#define LMV_SAME(x)           \
    if (!(a.x == b.x))        \
        return false;

// A field takes part only if it is in one of the lists or named in the body, so a field added to
// LMVParams is ignored here until it is added too.
bool operator==(const LMVParams& a, const LMVParams& b) {
    // Group switches must match before anything else. After that a switch is compared as "group
    // and switch": with bGroupTone off on both sides, exposureOn may differ and the layers can
    // still be equal, since both sides come out false.
    LMV_GROUPS_BUT_QUICK(LMV_SAME)
    LMV_SAME(ASSOn)
#define LMV_SAME_EFFECTIVE(group, x)                    \
    if ((a.group && a.x) != (b.group && b.x))           \
        return false;
    LMV_GROUP_SWITCHES(LMV_SAME_EFFECTIVE)
#undef LMV_SAME_EFFECTIVE
    if (a.bGroupEyes && (a.redeye == 1) != (b.redeye == 1))
        return false;
    // ASSOn is already known to be equal, so the value in a decides for both. Only the strength
    // fields of the active mode are compared; a leftover strength is ignored while ASSOn is set.
    if (a.ASSOn) {
        LMV_SAME(aggressive)
        LMV_SAME(governor)
        LMV_SAME(MinStrength)
    } else {
        LMV_SAME(strength)
    }
    // These count even when their group is off. The list includes bSkintoneAuto and dp2_bAuto,
    // which is why the branches on them further down need to test only a.
    LMV_PLAIN_VALUES(LMV_SAME)
    if (std::memcmp(a.selectiveColor, b.selectiveColor, sizeof a.selectiveColor) != 0 ||
        std::memcmp(a.selectiveColor2, b.selectiveColor2, sizeof a.selectiveColor2) != 0)
        return false;
    // Testing b alone is enough: the combined state of bGroupLooks and boutLUT was found equal
    // above. With the output table off, its identifier and strength may differ.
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
    // In automatic mode differing dp2_ values do not make the layers unequal.
    if (!a.dp2_bAuto) {
        LMV_DP2_VALUES(LMV_SAME)
    }
    // The bgm_ fields count only outside the Photoshop plug-in, so the same two layers can be
    // equal in the plug-in and different elsewhere.
    if (!Environment::isPhotoshopPlugin()) {
        LMV_SAME(bgm_bEnable)
        LMV_SAME(bgm_rgbBG)
        LMV_SAME(bgm_iBG)
        LMV_SAME(bgm_iFG)
        LMV_SAME(bgm_iTolerance)
        LMV_SAME(bgm_iExposure)
    }
    // Entered when either side has a non-zero delta, so 3 against 0 is found as a difference. When
    // all six deltas are 0, bGroupQuickCorrect may differ without making the layers unequal.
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
        // iWhiteBalance was compared above, so a speaks for both sides. Two records at 128 that
        // differ only in iTint or iTemperature are equal.
        LMV_SAME(iCustomWB1)
        LMV_SAME(iCustomWB2)
    }
    // The reverse case: at 129 the iCustomWB values are ignored, and at any other value than 128
    // or 129 both pairs are.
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
