/*
 * Turns a stack of correction settings into source text that assigns the same values to an SDK
 * parameter record, in C/C++ or C# form. getAPIStringV10() has each stack entry converted by
 * getAPIParams() into one reused record and passes it to the block writers, which append lines to
 * a shared Writer. Form carries the differences between the languages: the line prefix and how
 * enumeration names are qualified. The text grows strictly in call order, so the order of the
 * calls is the order of the output.
 */
#include "ParamCodeExport.h"

#include "ParamFunctions.h"
#include "QLMVParams.h"

namespace {

// The enumeration texts of one form. C and C++ use the bare names, C# and .NET qualify them.
struct Form {
    // Selects between the two spellings wherever the languages differ: enumeration names, element
    // names and GUID assignment.
    bool csharp;
    QString prefix;  // every parameter line starts with it

    // The C# prefix brings its own dot: "TINTCORRECTION." and "TINTCORRECT_DEFAULT" give
    // "TINTCORRECTION.TINTCORRECT_DEFAULT", while C gets the bare "TINTCORRECT_DEFAULT".
    QString enumValue(const char* csharpPrefix, const char* name) const {
        return csharp ? QLatin1String(csharpPrefix) + QLatin1String(name) : QLatin1String(name);
    }
};

QString b(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QString i(int value) {
    return QString::number(value);
}

QString f2(double value) {
    // QString::number() ignores the user's locale, so the decimal separator is a point and the
    // result stays valid source code. 0.456 becomes "0.46".
    return QString::number(value, 'f', 2);
}

QString f8(double value) {
    // Eight decimals show the stored float closely: 0.3f is written as "0.30000001".
    return QString::number(value, 'f', 8);
}

// A number without a name in its enumeration is written as the number itself.
QString named(const char* const* names, int count, int value, const Form& form,
              const char* csharpPrefix) {
    // The null check lets a table keep a gap in its numbering, as biasMode() does.
    if (value >= 0 && value < count && names[value])
        return form.enumValue(csharpPrefix, names[value]);
    return QString::number(value);
}

QString tintMode(int value, const Form& form) {
    // The position in the table is the enumeration's value: 1 gives TINTCORRECT_DEFAULT, and 7 has
    // no entry and is written as "7".
    static const char* const names[] = {"TINTCORRECT_AGGRESSIVE", "TINTCORRECT_DEFAULT",
                                        "TINTCORRECT_CONSERVATIVE", "TINTCORRECT_STRONGEST"};
    return named(names, 4, value, form, "TINTCORRECTION.");
}

QString aggressiveness(int value, const Form& form) {
    static const char* const names[] = {"CONSERVATIVE", "MODERATE", "AGGRESSIVE"};
    if (value < 0 || value > 2) return QString::number(value);
    // The joining character differs by language, a dot or an underscore, so enumValue() does not
    // fit: 1 gives "AGGRESSIVENESS.MODERATE" in C# and "AGGRESSIVENESS_MODERATE" in C.
    return (form.csharp ? QStringLiteral("AGGRESSIVENESS.") : QStringLiteral("AGGRESSIVENESS_")) +
           QLatin1String(names[value]);
}

QString contrastMode(int value, const Form& form) {
    // Any value but 0 counts as high definition; there is no numeric fallback here.
    return form.enumValue("CONTRASTMODE.", value == 0 ? "HIGH_CONTRAST" : "HIGH_DEFINITION");
}

QString dcfMode(int value, const Form& form) {
    const char* name = value == 0 ? "STANDARD" : "VIVID";
    // Both the type and the start of the name differ: 0 gives "DCFMODE.FIDELITY_STANDARD" in C#
    // and "DCF_STANDARD" in C.
    return (form.csharp ? QStringLiteral("DCFMODE.FIDELITY_") : QStringLiteral("DCF_")) +
           QLatin1String(name);
}

QString biasMode(int value, const Form& form) {
    // The null holds place 4, which has no name, so that BIAS_AUTO stays at 5. A value of 4 is
    // therefore written as "4".
    static const char* const names[] = {"BIAS_NONE",
                                        "BIAS_ASIAN_PREFERENCE",
                                        "BIAS_AVERAGE_PREFERENCE",
                                        "BIAS_BRIGHTER_PREFERENCE",
                                        nullptr,
                                        "BIAS_AUTO"};
    return named(names, 6, value, form, "BIASMODE.");
}

QString skinMode(int value, const Form& form) {
    // Serves both the smoothing and the toning mode of the face block.
    return form.enumValue("SKINMODE.", value == 0 ? "SKINMODE_FACE" : "SKINMODE_BODY");
}

// The first name for 0, the second for 1, the last for every other value.
const char* oneOfThree(int value, const char* zero, const char* one, const char* other) {
    return value == 0 ? zero : value == 1 ? one : other;
}

QString smoothType(int value, const Form& form) {
    return form.enumValue("SKINSMOOTHTYPE.",
                          oneOfThree(value, "SKINSMOOTHTYPE_SUBTLE", "SKINSMOOTHTYPE_DEFAULT",
                                     "SKINSMOOTHTYPE_SUPERSMOOTH"));
}

QString skinToningType(int value, const Form& form) {
    static const char* const names[] = {"SKINTONINGTYPE_WHITE", "SKINTONINGTYPE_PALE",
                                        "SKINTONINGTYPE_WARM", "SKINTONINGTYPE_TAN"};
    // Values outside the table, negative ones included, count as foundation, so this text is a
    // name for any input.
    const char* name = value >= 0 && value < 4 ? names[value] : "SKINTONINGTYPE_FOUNDATION";
    return form.enumValue("SKINTONINGTYPE.", name);
}

QString lipSharpenType(int value, const Form& form) {
    return form.enumValue(
        "LIPSHARPENTYPE.",
        oneOfThree(value, "LIPSHARPENTYPE_FINE", "LIPSHARPENTYPE_MEDIUM", "LIPSHARPENTYPE_COARSE"));
}

// Null for a type without a name: the caller leaves the line out.
QString maskType(int value, const Form& form) {
    static const char* const names[] = {"MASK_NONE", "MASK_ALL",    "MASK_RADIAL",
                                        "MASK_TOP",  "MASK_BOTTOM", "MASK_ROUNDRECT"};
    // The result is a null string, not just an empty one, because writeLayer() tests it with
    // isNull().
    if (value < 0 || value > 5) return QString();
    return form.enumValue("LMVCORE_MASK_TYPE.LMVCORE_", names[value]);
}

// Collects the exported text. Lines made by set() and guid() get the form's prefix, while raw()
// text does not.
class Writer {
public:
    // Only a reference is stored, so the form must live as long as the writer.
    explicit Writer(const Form& form) : m_form(form) {}

    // A comment or empty line, written as it stands.
    void raw(const QString& text) { m_text += text; }
    // "prefix field=value;"
    void set(const QString& field, const QString& value) {
        // With the C prefix, field "core.iStrength" and value "50" give
        // "param.core.iStrength=50;". setFloat() adds an f to the value, which therefore needs a
        // decimal point: "0.0" becomes the literal 0.0f, whereas 0f would not compile in C.
        m_text += m_form.prefix + field + QLatin1Char('=') + value + QStringLiteral(";\n");
    }
    // "prefix field=valuef;" for the floating-point fields.
    void setFloat(const QString& field, const QString& value) {
        set(field, value + QLatin1Char('f'));
    }
    // The GUID text of a lookup table, 32 zeros while its switch is off.
    void guid(const QString& field, bool on, const LMV_GUID& guid) {
        // An unused table gets zeros instead of its stored GUID, so a leftover selection does not
        // reach the exported code.
        const QString text =
            on ? QString::fromStdString(stringFromGuid(guid)) : QString(32, QLatin1Char('0'));
        // C# assigns the string to the guid member; the C form copies it with strcpy, since a C
        // array cannot be assigned.
        if (m_form.csharp)
            m_text += m_form.prefix + field + QStringLiteral(".guid = \"") + text +
                      QStringLiteral("\";\n");
        else
            m_text += QStringLiteral("strcpy(") + m_form.prefix + field +
                      QStringLiteral(".guid,\"") + text + QStringLiteral("\");\n");
    }

    const QString& text() const { return m_text; }

private:
    const Form& m_form;
    QString m_text;
};

int valueOr0(bool on, int value) {
    // A switched-off tool exports level 0 even if the record still holds its last setting.
    return on ? value : 0;
}

void writeCore(Writer& w, const LMVParams& r, const Form& form) {
    w.raw(QStringLiteral("// LMVCOREPARAM\n"));
    // One active tool from this list is enough to enable the whole core block.
    w.set(QStringLiteral("core.bEnabled"),
          b(r.tintOn || r.exposureOn || r.contrastOn || r.TCCOn || r.DCFOn || r.sharpenOn ||
            r.lightDiffusionOn || r.skinToneCorrectionOn || r.bLocalContrast || r.skinDepthOn));
    w.set(QStringLiteral("core.bAbnormalTintRemoval"), b(r.tintOn));
    w.set(QStringLiteral("core.eTintMode"), tintMode(r.tintMethod, form));
    w.setFloat(QStringLiteral("core.fTintScale"), f2(r.tintScale));
    w.set(QStringLiteral("core.bVibrancy"), b(r.TCCOn));
    w.set(QStringLiteral("core.iVibrancy"), i(r.TCC));
    // Automatic strength counts only while exposure itself is on, so both switches are needed.
    w.set(QStringLiteral("core.bUseAutomaticStrengthSelection"), b(r.exposureOn && r.ASSOn));
    w.set(QStringLiteral("core.eAggressiveness"), aggressiveness(r.aggressive, form));
    w.set(QStringLiteral("core.iMaxStrength"), i(r.governor));
    w.set(QStringLiteral("core.iMinStrength"), i(r.MinStrength));
    // With exposure off the strength becomes 0, while the maximum and minimum above are written as
    // they are.
    w.set(QStringLiteral("core.iStrength"), i(valueOr0(r.exposureOn, r.strength)));
    w.set(QStringLiteral("core.bContrast"), b(r.contrastOn));
    // Truncated single-precision product, as the library pass computes it.
    const float contrastPercent = r.contrast * 100.0f;
    // Rounding to float before the cut matters: a float contrast of 0.29 is stored slightly below
    // that, yet the product rounds to 29.0 and gives 29, while a double product would stay just
    // under 29 and be cut to 28.
    w.set(QStringLiteral("core.iContrast"), i(static_cast<int>(contrastPercent)));
    w.set(QStringLiteral("core.eContrastMode"), contrastMode(r.contrastMode, form));
    w.set(QStringLiteral("core.iBlackEnhancement"), i(r.iBlackEnhance));
    w.set(QStringLiteral("core.bHighlightPreservation"), b(r.bHighlightPreservation));
    w.set(QStringLiteral("core.iHighlightPreservation"), i(r.iHighlightPreservation));
    w.set(QStringLiteral("core.bSharpen"), b(r.sharpenOn));
    w.setFloat(QStringLiteral("core.fSharpenScale"),
               r.sharpenOn ? f2(r.shrp_scal_1) : QStringLiteral("0.0"));
    w.set(QStringLiteral("core.bDCF"), b(r.DCFOn));
    w.set(QStringLiteral("core.eDCFMode"), dcfMode(r.DCF, form));
    // Dividing by 100.0 keeps the fraction: 35 gives 0.35, where an integer division would give 0.
    w.setFloat(QStringLiteral("core.fDCF"), f2(r.iFidelity / 100.0));
    w.set(QStringLiteral("core.bLightDiffusion"), b(r.lightDiffusionOn));
    w.setFloat(QStringLiteral("core.fLightDiffusion"), f2(r.iLightDiffusion / 100.0));
    w.set(QStringLiteral("core.bUseFAE"), b(r.bFAE));
    // Mode 2 turns the dynamic range off, mode 1 ties it to contrast or exposure being on, and any
    // other value, 0 included, turns it on.
    const bool dynamicRange = r.iDynamicRangeMode == 2   ? false
                              : r.iDynamicRangeMode == 1 ? (r.contrastOn || r.exposureOn)
                                                         : true;
    w.set(QStringLiteral("core.bDynamicRange"), b(dynamicRange));
    w.set(QStringLiteral("core.bLocalContrast"), b(r.bLocalContrast));
    w.set(QStringLiteral("core.iLocalContrast"), i(r.iLocalContrast));

    // The group switch and the tool's own switch must both be on; otherwise the five skin-tone
    // lines below carry 0 or false.
    const bool skintone = r.bGroupSkintone && r.bSkintone;
    w.set(QStringLiteral("core.iSkintoneType"), i(valueOr0(skintone, r.iSkintoneType)));
    w.set(QStringLiteral("core.iSkintoneStrengthLut"),
          i(valueOr0(skintone, r.iSkintoneStrengthLut)));
    w.set(QStringLiteral("core.iSkintoneStrengthExposure"),
          i(valueOr0(skintone, r.iSkintoneStrengthExposure)));
    w.set(QStringLiteral("core.bSkintoneAuto"), b(skintone && r.bSkintoneAuto));
    w.set(QStringLiteral("core.iSkintoneAutoStrength"),
          i(valueOr0(skintone, r.iSkintoneAutoStrength)));

    // Without the skin-tone group the effective record has the depth and infrared tools off.
    const bool depth = r.bGroupSkintone && r.skinDepthOn;
    const bool infrared = r.bGroupSkintone && r.skinToneCorrectionOn;
    // Switched off, the bias is written as entry 0, BIAS_NONE, with scale 0.0. Switched on, a
    // skinDepth of 40 gives the scale 0.40.
    w.set(QStringLiteral("core.eBiasMode"),
          depth ? biasMode(r.skinDepthBias, form) : biasMode(0, form));
    w.setFloat(QStringLiteral("core.fBiasScale"),
               depth ? f2(r.skinDepth / 100.0) : QStringLiteral("0.0"));
    w.set(QStringLiteral("core.bInfrared"), b(infrared));
    w.setFloat(QStringLiteral("core.fInfrared"),
               infrared ? f2(r.skinToneScale) : QStringLiteral("0.0"));
}

void writeSelectiveColor(Writer& w, const LMVParams& r, const Form& form) {
    // The split colours have no switch line of their own in the output; two zeros stand for the
    // tool being off.
    w.set(QStringLiteral("core.iSplitColorWarm"), i(valueOr0(r.bSplitColor, r.iSplitColorWarm)));
    w.set(QStringLiteral("core.iSplitColorCold"), i(valueOr0(r.bSplitColor, r.iSplitColorCold)));
    w.set(QStringLiteral("core.bSelectiveColor"), b(r.bSelectiveColor));

    // The array text carries a %1 that takes the index: for k = 2 the C form gives
    // "core.selectiveColor[2]" and the C# form "core.selectiveColor2".
    auto ranges = [&w](const QString& array, const LMVP_SELECTIVECOLOR* colors) {
        // The array passed in must hold LMV_SELECTIVE_COLOR_RANGES entries, as no length comes
        // with the pointer.
        for (int k = 0; k < LMV_SELECTIVE_COLOR_RANGES; ++k) {
            const LMVP_SELECTIVECOLOR& c = colors[k];
            const QString element = array.arg(k);
            w.set(element + QStringLiteral(".r"), i(c.r));
            w.set(element + QStringLiteral(".a"), i(c.a));
            w.set(element + QStringLiteral(".m"), i(c.m));
            w.set(element + QStringLiteral(".p"), i(c.p));
            w.set(element + QStringLiteral(".H"), i(c.H));
            w.set(element + QStringLiteral(".S"), i(c.S));
            w.set(element + QStringLiteral(".L"), i(c.L));
        }
    };
    ranges(form.csharp ? QStringLiteral("core.selectiveColor%1")
                       : QStringLiteral("core.selectiveColor[%1]"),
           r.selectiveColor);
    // The second set is left out completely while it is off, unlike the first, whose values are
    // written whatever its switch says.
    if (r.bSelectiveColor2) {
        w.set(QStringLiteral("core.bSelectiveColor2"), b(true));
        ranges(QStringLiteral("core.selectiveColor2[%1]"), r.selectiveColor2);
    }
}

void writeOtherBlocks(Writer& w, const LMVParams& r, const Form& form) {
    w.raw(QStringLiteral("\n// DP2Param - AI White Balance \n"));
    w.set(QStringLiteral("dp2.bEnabled"), b(r.dp2_bEnable));
    w.set(QStringLiteral("dp2.bAuto"), b(r.dp2_bAuto));
    w.set(QStringLiteral("dp2.iDeltaR"), i(r.dp2_iDeltaR));
    w.set(QStringLiteral("dp2.iDeltaG"), i(r.dp2_iDeltaG));
    w.set(QStringLiteral("dp2.iDeltaB"), i(r.dp2_iDeltaB));

    w.raw(QStringLiteral("\n// LMVNRPARAM - Noise Removal\n"));
    w.set(QStringLiteral("nr.bEnabled"), b(r.noiseRemovalOn));
    w.set(QStringLiteral("nr.iPreset"), i(r.presetNumber));
    w.set(QStringLiteral("nr.iStrengthOffset"), i(r.noiseStrength));
    w.set(QStringLiteral("nr.iDetailOffset"), i(r.noiseDetail));

    w.raw(QStringLiteral("\n// LMVREPARAM - Red Eye Correction\n"));
    // The record holds a number here and the output a switch: any positive value means on, zero
    // and negative ones off.
    w.set(QStringLiteral("re.bEnabled"), b(r.redeye > 0));

    w.raw(QStringLiteral("\n// LMVFBPARAM - Face Beautification\n"));
    // Each entry joins a tool's switch with its level, for the face block's main switch only.
    const std::pair<bool, int> pairs[] = {
        {r.fbSmoothOn, r.fbSmooth},
        {r.fbSkinToningOn, r.fbSkinToning},
        {r.fbBlushOn, r.fbBlush},
        {r.fbLipSharpOn, r.fbLipSharp},
        {r.fbTeethOn, r.fbTeeth},
        {r.fbFaceSlimOn, r.fbFaceSlim},
        {r.fbEyeEnhanceOn, r.fbEyeEnhance},
        {r.fbEyeEnlargeOn, r.fbEyeEnlarge},
        {r.fbEyeCirclesOn, r.fbEyeCircles},
        {r.fbCatchlightOn, r.fbCatchlight},
        {r.fbBlemishOn, r.fbBlemish},
        {r.fbDeflashOn, r.fbDeflash},
        {r.fbMascaraOn, r.fbMascara},
        {r.fbEyeshadowOn, r.fbEyeshadow},
        {r.fbEyelinerOn, r.fbEyeliner},
        {r.fbLipstickOn, r.fbLipstick},
        {r.fbDepthVolumeOn, r.fbDepthVolume},
        {r.fbLiplinerON, r.fbLipliner},
    };
    bool faceOn = false;
    // A tool counts only when it is on and its level is above 0. Smoothing on at level 0 leaves
    // the block disabled; adding teeth on at level 30 enables it.
    for (const auto& pair : pairs) faceOn = faceOn || (pair.first && pair.second > 0);
    w.set(QStringLiteral("fb.bEnabled"), b(faceOn));

    // Writes a tool's switch and its level together, so the level is 0 whenever the switch is
    // false.
    auto tool = [&w](const char* on, const char* level, bool enabled, int value) {
        w.set(QLatin1String(on), b(enabled));
        w.set(QLatin1String(level), i(valueOr0(enabled, value)));
    };
    tool("fb.bSmooth", "fb.iSmoothLevel", r.fbSmoothOn, r.fbSmooth);
    // Modes and types are written whether or not their tool is on; the switch and the level alone
    // express the off state.
    w.set(QStringLiteral("fb.eSmoothMode"), skinMode(r.fbSmoothMode, form));
    w.set(QStringLiteral("fb.eSmoothType"), smoothType(r.fbSmoothType, form));
    tool("fb.bEnlarge", "fb.iEnlargeLevel", r.fbEyeEnlargeOn, r.fbEyeEnlarge);
    tool("fb.bEnhance", "fb.iEnhanceLevel", r.fbEyeEnhanceOn, r.fbEyeEnhance);
    tool("fb.bEyeCirc", "fb.iEyeCirc", r.fbEyeCirclesOn, r.fbEyeCircles);
    tool("fb.bTeeth", "fb.iTeethLevel", r.fbTeethOn, r.fbTeeth);
    tool("fb.bBlemish", "fb.iBlemish", r.fbBlemishOn, r.fbBlemish);
    tool("fb.bSlim", "fb.iSlim", r.fbFaceSlimOn, r.fbFaceSlim);
    tool("fb.bDeFlash", "fb.iDeFlash", r.fbDeflashOn, r.fbDeflash);
    tool("fb.bCatchLight", "fb.iCatchLight", r.fbCatchlightOn, r.fbCatchlight);
    w.set(QStringLiteral("fb.iCatchLightMode"), i(r.fbCatchlightMode));
    tool("fb.bSkinToning", "fb.iSkinToning", r.fbSkinToningOn, r.fbSkinToning);
    w.set(QStringLiteral("fb.eSkinToningMode"), skinMode(r.fbSkinToningMode, form));
    w.set(QStringLiteral("fb.eSkinToningType"), skinToningType(r.fbSkinToningType, form));
    tool("fb.bLipSharpen", "fb.iLipSharpen", r.fbLipSharpOn, r.fbLipSharp);
    w.set(QStringLiteral("fb.eLipSharpenType"), lipSharpenType(r.fbLipSharpType, form));
    tool("fb.bBlush", "fb.iBlush", r.fbBlushOn, r.fbBlush);
}

// The sky and foliage looks of a layer; `path` is the field path before ".lutInputSky".
void writeBuiltinLooks(Writer& w, const QString& path, const LMVParams& r) {
    // The path must end in a dot, since the field name is joined directly: "v3." gives
    // "v3.lutInputSky" and "layer[0]." gives "layer[0].lutInputSky".
    w.guid(path + QStringLiteral("lutInputSky"), r.bBuiltinInLutSky, r.guidBuiltinInlutSky);
    w.set(path + QStringLiteral("lutInputSky.strength"),
          i(valueOr0(r.bBuiltinInLutSky, r.iBuiltinInLutSky)));
    // One switch governs both foliage tables, green and brown, while each has its own GUID and
    // strength.
    w.guid(path + QStringLiteral("lutInputFoliageGreen"), r.bBuiltinInLutFoliage,
           r.guidBuiltinInlutFoliageGreen);
    w.set(path + QStringLiteral("lutInputFoliageGreen.strength"),
          i(valueOr0(r.bBuiltinInLutFoliage, r.iBuiltinInLutFoliageGreen)));
    w.guid(path + QStringLiteral("lutInputFoliageBrown"), r.bBuiltinInLutFoliage,
           r.guidBuiltinInlutFoliageBrown);
    w.set(path + QStringLiteral("lutInputFoliageBrown.strength"),
          i(valueOr0(r.bBuiltinInLutFoliage, r.iBuiltinInLutFoliageBrown)));
}

// Needs no form, as this block has no enumeration values and the writer handles the language
// differences of the GUID lines.
void writeV3(Writer& w, const LMVParams& r) {
    w.raw(QStringLiteral("\n//LMC V3 ADDITIONS\n"));
    w.set(QStringLiteral("v3.bDynamic"), b(r.bDynamic));
    w.set(QStringLiteral("v3.iDynamic"), i(r.iDynamic));
    w.set(QStringLiteral("v3.iDynamicWB"), i(r.iDynamicWB));
    w.set(QStringLiteral("v3.bPreprocessEV"), b(r.bPreprocessEV));
    // The switch has a line of its own above, and the value is zeroed as well when it is off.
    w.set(QStringLiteral("v3.iPreprocessEV"), i(valueOr0(r.bPreprocessEV, r.iPreprocessEV)));
    // No switch is written for the density or the vibrancy below; a value of 0 is how their off
    // state appears.
    w.set(QStringLiteral("v3.iNeutralDensity"), i(valueOr0(r.bNeutralDensity, r.iNeutralDensity)));
    w.set(QStringLiteral("v3.iColorVibrancy"),
          i(valueOr0(r.bBuiltinOutLutVibrancy, r.iBuiltinOutLutVibrancy)));
    // The corrective table, like the output table further down, takes its GUID and strength from
    // the same switch, so both are zero together.
    w.guid(QStringLiteral("v3.lutInputCorrective"), r.binLUT, r.inLUT);
    w.set(QStringLiteral("v3.lutInputCorrective.strength"),
          i(valueOr0(r.binLUT, r.iInLUTstrength)));
    writeBuiltinLooks(w, QStringLiteral("v3."), r);
    w.guid(QStringLiteral("v3.lutOutput"), r.boutLUT, r.outLUT);
    w.set(QStringLiteral("v3.lutOutput.strength"), i(valueOr0(r.boutLUT, r.iOutLUTstrength)));
    w.raw(QStringLiteral("\n"));
    w.set(QStringLiteral("v3.iFinishPositiveContrast"),
          i(valueOr0(r.bFinishPositiveContrast, r.iFinishPositiveContrast)));
    w.set(QStringLiteral("v3.iDeltaR"), i(r.iDeltaR));
    w.set(QStringLiteral("v3.iDeltaG"), i(r.iDeltaG));
    w.set(QStringLiteral("v3.iDeltaB"), i(r.iDeltaB));
    w.set(QStringLiteral("v3.iOutLUTcontrast"), i(r.iOutLUTcontrast));
    w.set(QStringLiteral("v3.iOutLUTsaturation"), i(r.iOutLUTsaturation));
}

// Stack layer k + 1 with its mask, named layer k and mask k.
void writeLayer(Writer& w, int k, const LMVParams& r, const LMVMask& mask, const Form& form) {
    // The finishing group's switch decides the heading and the mask type; the layer's values are
    // written in either case.
    const bool enabled = r.bGroupFinishing;
    w.raw(QStringLiteral("\n//This layer is %1\n\n")
              .arg(enabled ? QStringLiteral("ENABLED")
                           : QStringLiteral("DISABLED.  Ignore this set of params if you wish")));
    // Layer and mask share the index k, and C# has it as part of the name: "layer1" and "mask1"
    // against "layer[1]" and "mask[1]".
    const QString layer =
        (form.csharp ? QStringLiteral("layer%1") : QStringLiteral("layer[%1]")).arg(k);
    const QString maskName =
        (form.csharp ? QStringLiteral("mask%1") : QStringLiteral("mask[%1]")).arg(k);

    // Pairing each field name with its value keeps the output order in one place, the order of
    // this table.
    const std::pair<const char*, int> finishing[] = {
        {".iFinishTemp", r.iFinishTemp},         {".iFinishTint", r.iFinishTint},
        {".iFinishExposure", r.iFinishExposure}, {".iFinishBlacks", r.iFinishBlacks},
        {".iFinishShadows", r.iFinishShadows},   {".iFinishHighlights", r.iFinishHighlights},
        {".iFinishWhites", r.iFinishWhites},     {".iFinishSaturation", r.iFinishSaturation},
        {".iFinishVibrancy", r.iFinishVibrancy}, {".iFinishContrast", r.iFinishContrast},
    };
    for (const auto& value : finishing) w.set(layer + QLatin1String(value.first), i(value.second));
    // Only layers 0 and 1 get the sky and foliage lines; layer 2 goes straight on to its mask.
    if (k < 2) writeBuiltinLooks(w, layer + QLatin1Char('.'), r);

    // A disabled layer exports MASK_NONE whatever type the mask has, though its geometry still
    // follows below. An enabled mask with an unknown type gets no type line.
    const QString type = maskType(enabled ? mask.type : int(MASK_NONE), form);
    if (!type.isNull()) w.set(maskName + QStringLiteral(".type"), type);
    // Held as float and widened to double only in f8(), which then prints eight decimals of the
    // stored value.
    const std::pair<const char*, float> values[] = {
        {".centerX", mask.centerX}, {".centerY", mask.centerY},
        {".width", mask.width},     {".height", mask.height},
        {".radius", mask.radius},   {".feather", mask.feather},
        {".angle", mask.angle},     {".transparency", mask.transparency},
    };
    for (const auto& value : values)
        w.setFloat(maskName + QLatin1String(value.first), f8(value.second));
    w.set(maskName + QStringLiteral(".invert"), b(mask.invert));
}

}  // namespace

// The stack must not be null and must hold at least four parameter entries and four masks, as
// indices up to 3 are read without a check.
QString getAPIStringV10(QLMVParams* stack, bool csharp) {
    // Declared before the writer, which keeps a reference to it and so must be destroyed first.
    const Form form{csharp, csharp ? QStringLiteral("Lmv.m_Param.") : QStringLiteral("param.")};
    Writer w(form);

    LMVParams r;
    // Entry 0 holds the settings for the core, face and v3 blocks; entries 1 to 3 supply the
    // layers.
    getAPIParams(&r, &stack->params[0]);
    // The version note depends on entry 0 alone, since the layers have not been converted yet.
    if (r.bDynamic)
        w.raw(
            QStringLiteral("//NOTE: exported parameters contain parameters not available in LMV "
                           "SDK prior to v10\n\n"));
    if (csharp)
        w.raw(QStringLiteral("//BEGIN C# and .NET code for Image Correction Parameters\n//") +
              QString(54, QLatin1Char('v')) + QLatin1Char('\n'));
    else
        w.raw(QStringLiteral("//BEGIN C and C++ code for Image Correction Parameters\n//") +
              QString(52, QLatin1Char('v')) + QLatin1Char('\n'));

    // These four calls need entry 0 in the record, so they must stay ahead of the loop, which
    // overwrites it.
    writeCore(w, r, form);
    writeSelectiveColor(w, r, form);
    writeOtherBlocks(w, r, form);
    writeV3(w, r);
    for (int k = 0; k < 3; ++k) {
        // Stack entry k + 1 becomes exported layer k: entries 1, 2 and 3 are written as layers 0,
        // 1 and 2, each with the mask of the same entry.
        getAPIParams(&r, &stack->params[k + 1]);
        writeLayer(w, k, r, stack->masks[k + 1], form);
    }
    // U+2227 is the logical-and sign, an upward point that closes the row of v letters at the top.
    // It is not ASCII, so the text needs a Unicode encoding when it is stored.
    w.raw(QStringLiteral("\n//") + QString(13, QChar(0x2227)) + QLatin1Char('\n'));
    w.raw(QStringLiteral("//END OF PARAMS\n"));
    return w.text();
}
