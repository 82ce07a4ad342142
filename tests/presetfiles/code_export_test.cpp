/*
 * Checks the text that getAPIStringV10 makes from a four-entry parameter stack, in its C/C++ form
 * (false) and its C#/.NET form (true). Three builders supply the stacks: defaults, nearly
 * everything on, and tools switched on under groups that are off. The golden test compares whole
 * exports with stored files, while the others pin single lines, counts and the header, so a
 * failure there points at one rule. Entry 0 of the stack is exported as param.core and its sister
 * sections, and entries 1 to 3 as layers and masks 0 to 2.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cstring>
#include <memory>

#include "ParamCodeExport.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"

namespace {

// The stack a new preset starts with.
std::unique_ptr<QLMVParams> defaultStack() {
    auto stack = std::make_unique<QLMVParams>(4);
    stack->setGradFiltersEnabled(false);
    // Entry 3 needs no line here: DerivedValues counts three disabled layers for a stack built on
    // this one.
    stack->params[1].bGroupFinishing = false;
    stack->params[2].bGroupFinishing = false;
    return stack;
}

// Makes 16 distinct bytes in steps of 17 (0x11), which are easy to recognise in hex. guid(1) gives
// 01, 12, 23 and so on up to ef; the last is 1 + 255 = 256, which the cast wraps to 00. That is
// the string DerivedValues expects for the corrective look.
LMV_GUID guid(uint8_t first) {
    LMV_GUID g;
    for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<uint8_t>(first + i * 17);
    return g;
}

// Most tools on, dynamic tone on, both colour arrays, looks, an enabled radial filter and an
// enabled layer whose mask type has no name.
std::unique_ptr<QLMVParams> richStack() {
    auto stack = defaultStack();
    LMVParams& p = stack->params[0];
    p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupFace = p.bGroupEyes = true;
    p.bGroupSkin = p.bGroupMakeup = p.bGroupLooks = p.bGroupPreprocess = true;
    p.bGroupQuickCorrect = p.bGroupSkintone = true;
    p.tintOn = true;
    // Tint method 3 is exported by name, as TINTCORRECT_STRONGEST.
    p.tintMethod = 3;
    p.tintScale = 0.53f;
    p.TCCOn = true;
    p.TCC = -12;
    p.exposureOn = p.ASSOn = true;
    p.aggressive = 2;
    p.strength = 77;
    p.contrastOn = true;
    p.contrast = 0.53f;  // 52.9999… in single precision: truncates to 52
    p.contrastMode = 1;
    p.sharpenOn = true;
    p.shrp_scal_1 = 1.25f;
    p.DCFOn = true;
    p.DCF = 1;
    // The export turns this percentage into a fraction: 80 becomes fDCF=0.80f.
    p.iFidelity = 80;
    p.lightDiffusionOn = true;
    p.iLightDiffusion = 35;
    p.bFAE = true;
    p.iDynamicRangeMode = 1;
    p.bLocalContrast = true;
    p.iLocalContrast = 40;
    p.bSkintone = p.bSkintoneAuto = true;
    p.iSkintoneType = 4;
    p.iSkintoneStrengthLut = 60;
    p.iSkintoneStrengthExposure = 70;
    p.iSkintoneAutoStrength = 100;
    p.skinDepthOn = true;
    p.skinDepthBias = 5;
    // Also scaled by a hundredth: 45 appears as fBiasScale=0.45f, and the bias value 5 above as
    // BIAS_AUTO.
    p.skinDepth = 45;
    p.skinToneCorrectionOn = true;
    p.skinToneScale = 0.75f;
    p.bSplitColor = true;
    p.iSplitColorWarm = 13;
    p.iSplitColorCold = -17;
    p.bSelectiveColor = true;
    p.bSelectiveColor2 = true;
    for (int i = 0; i < LMV_SELECTIVE_COLOR_RANGES; ++i) {
        // The fifth value is H and the seventh is L, with r, g and b in front. For i = 7 the entry
        // is 315, 330, 345, 360, 3, 14, -7, hence the expected selectiveColor[7].L=-7.
        p.selectiveColor[i] = {i * 45, i * 45 + 15, i * 45 + 30, i * 45 + 45, i - 4, 2 * i, -i};
        // Uses other formulas than the first array, so that a mix-up of the two shows. For i = 3,
        // H is 10 * 3 = 30.
        p.selectiveColor2[i] = {i, i + 1, i + 2, i + 3, 10 * i, -10 * i, 5};
    }
    p.dp2_bEnable = p.dp2_bAuto = true;
    p.dp2_iDeltaR = 3;
    p.dp2_iDeltaG = -4;
    p.dp2_iDeltaB = 5;
    p.noiseRemovalOn = true;
    p.presetNumber = 2;
    p.noiseStrength = -10;
    p.noiseDetail = 30;
    p.redeye = 1;
    p.fbSmoothOn = true;
    p.fbSmooth = 50;
    p.fbSmoothMode = 1;
    p.fbSmoothType = 2;
    p.fbEyeEnlargeOn = true;
    p.fbEyeEnlarge = 0;  // on with amount 0 counts for nothing
    p.fbTeethOn = true;
    p.fbTeeth = 20;
    p.fbCatchlightMode = 3;
    p.fbSkinToningOn = true;
    p.fbSkinToning = 15;
    p.fbSkinToningType = 9;
    p.fbLipSharpType = 1;
    // Puts the note about parameters newer than the older SDK in front of the whole export.
    p.bDynamic = true;
    p.iDynamic = 60;
    p.iDynamicWB = 20;
    p.bPreprocessEV = true;
    p.iPreprocessEV = -5;
    p.bNeutralDensity = true;
    p.iNeutralDensity = 25;
    p.bBuiltinOutLutVibrancy = true;
    p.iBuiltinOutLutVibrancy = 33;
    p.binLUT = true;
    p.inLUT = guid(1);
    p.iInLUTstrength = 90;
    p.bBuiltinInLutSky = true;
    p.guidBuiltinInlutSky = guid(2);
    p.iBuiltinInLutSky = 40;
    p.boutLUT = true;
    p.outLUT = guid(3);
    p.iOutLUTstrength = 70;
    p.bFinishPositiveContrast = true;
    p.iFinishPositiveContrast = 12;
    p.iDeltaR = 1;
    p.iDeltaG = 2;
    p.iDeltaB = 3;
    p.iOutLUTcontrast = -8;
    p.iOutLUTsaturation = 9;

    // Everything set on this entry appears under param.layer[0], one index lower, and its mask
    // under param.mask[0].
    LMVParams& l1 = stack->params[1];
    l1.bGroupFinishing = true;
    l1.bFinishExposure = true;
    l1.iFinishExposure = -50;
    l1.iFinishShadows = 30;  // its switch is off: exported as 0
    l1.bGroupColor = true;
    l1.bBuiltinInLutFoliage = true;
    l1.guidBuiltinInlutFoliageGreen = guid(4);
    l1.guidBuiltinInlutFoliageBrown = guid(5);
    l1.iBuiltinInLutFoliageGreen = 55;
    l1.iBuiltinInLutFoliageBrown = 65;
    LMVMask& m1 = stack->masks[1];
    m1.type = MASK_RADIAL;
    m1.centerX = 0.5f;
    m1.centerY = 0.25f;
    m1.width = 1.1791f;
    m1.height = 0.8f;
    m1.feather = 0.25f;
    m1.angle = -30.0f;
    m1.invert = true;

    stack->params[2].bGroupFinishing = true;
    // No mask type name belongs to 7, so the export leaves out the type line of param.mask[1] but
    // still prints the other mask values.
    stack->masks[2].type = 7;
    stack->params[3].bGroupFinishing = true;
    stack->params[3].bFinishContrast = true;
    stack->params[3].iFinishContrast = 4;
    return stack;
}

// Tools on under switched-off groups, and numbers without enumeration names.
std::unique_ptr<QLMVParams> disabledGroupsStack() {
    auto stack = defaultStack();
    LMVParams& p = stack->params[0];
    p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupFace = p.bGroupEyes = false;
    p.bGroupSkin = p.bGroupMakeup = p.bGroupLooks = p.bGroupPreprocess = false;
    p.bGroupQuickCorrect = p.bGroupSkintone = false;
    // These switches stay on while their groups are off. The export must let the group win, so
    // DerivedValues expects false, zero or NONE for such tools.
    p.tintOn = p.exposureOn = p.contrastOn = p.sharpenOn = p.skinDepthOn = true;
    p.skinToneCorrectionOn = p.bSkintone = true;
    p.iSkintoneType = 3;
    // Here and for aggressive below, the number has no enumeration name. It is then printed as it
    // stands, eTintMode=9 and eAggressiveness=-1, even though the group is off.
    p.tintMethod = 9;
    p.aggressive = -1;
    p.skinDepthBias = 4;
    p.iDynamicRangeMode = 2;
    p.fbSmoothOn = true;
    p.fbSmooth = 80;
    p.binLUT = true;
    // With the looks group off this id is replaced by 32 zeros in the export, and its strength by
    // 0.
    p.inLUT = guid(9);
    p.iInLUTstrength = 50;
    p.iDeltaR = 7;
    p.redeye = 1;
    stack->masks[1].type = MASK_TOP;  // layer off: MASK_NONE
    return stack;
}

// PRESETFILES_DATA_DIR must be a string literal supplied by the build, since it is joined with
// "/export/" at compile time.
QString goldenPath(const char* name) {
    return QStringLiteral(PRESETFILES_DATA_DIR "/export/") + QLatin1String(name) + ".txt";
}

// The main window's file: the C and C++ form, a line feed, the C# and .NET form, two line feeds.
QString exportFile(QLMVParams* stack) {
    return getAPIStringV10(stack, false) + "\n" + getAPIStringV10(stack, true) + "\n\n";
}

// Compares an export with its golden file, or rewrites the file when PRESETFILES_UPDATE_GOLDEN is
// set to anything, even an empty value. In that mode nothing is compared, so a passing run proves
// nothing about the text. The ASSERT macros leave only this helper, so the caller goes on to the
// next golden file.
void expectGolden(const char* name, QLMVParams* stack) {
    const QString text = exportFile(stack);
    QFile file(goldenPath(name));
    if (qEnvironmentVariableIsSet("PRESETFILES_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "golden file missing: " << name;
    // Decoded as UTF-8 to match the writing branch; the export is not pure ASCII, as its closing
    // rule is made of U+2227 characters.
    const QStringList expected = QString::fromUtf8(file.readAll()).split('\n');
    const QStringList actual = text.split('\n');
    // Stops at the first differing line and reports it counted from 1, which is easier to read
    // than a mismatch of the whole text. Running to the shorter length keeps both indexes in
    // range; the size check after the loop then catches missing or extra lines at the end.
    for (int i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual[i].toStdString(), expected[i].toStdString()) << name << " line " << i + 1;
    EXPECT_EQ(actual.size(), expected.size()) << name;
}

// Matches whole lines only. A name inside a comment, an indented line or one with more text after
// the semicolon does not count.
bool hasLine(const QString& text, const QString& line) {
    return text.split('\n').contains(line);
}

}  // namespace

TEST(CodeExport, GoldenFiles) {
    expectGolden("default", defaultStack().get());
    expectGolden("rich", richStack().get());
    expectGolden("disabled_groups", disabledGroupsStack().get());
}

TEST(CodeExport, LeavesTheStackUnchanged) {
    auto stack = richStack();
    // A second, independent build with the same values serves as the reference for what the stack
    // held before the export.
    auto copy = richStack();
    getAPIStringV10(stack.get(), false);
    getAPIStringV10(stack.get(), true);
    for (int k = 0; k < 4; ++k) {
        // Comparing the whole struct bytewise also covers fields added later, with no change to
        // this test.
        EXPECT_EQ(std::memcmp(&stack->params[k], &copy->params[k], sizeof(LMVParams)), 0);
        EXPECT_EQ(std::memcmp(&stack->masks[k], &copy->masks[k], sizeof(LMVMask)), 0);
    }
}

TEST(CodeExport, HeaderAndDynamicNote) {
    auto stack = defaultStack();
    // Without dynamic tone the BEGIN line must be the very first text; with it, the note and a
    // blank line come before.
    stack->params[0].bDynamic = false;
    EXPECT_TRUE(getAPIStringV10(stack.get(), false).startsWith("//BEGIN C and C++ code"));
    stack->params[0].bDynamic = true;
    const QString text = getAPIStringV10(stack.get(), true);
    EXPECT_TRUE(
        text.startsWith("//NOTE: exported parameters contain parameters not available in "
                        "LMV SDK prior to v10\n\n//BEGIN C# and .NET code for Image "
                        "Correction Parameters\n//" +
                        QString(54, 'v') + "\n"));
    // The closing rule has 13 characters, unlike the 54 of the opening one, and the text ends with
    // exactly one line feed after END OF PARAMS.
    EXPECT_TRUE(text.endsWith("\n\n//" + QString(13, QChar(0x2227)) + "\n//END OF PARAMS\n"));
}

TEST(CodeExport, DerivedValues) {
    auto rich = richStack();
    const QString c = getAPIStringV10(rich.get(), false);
    const QString cs = getAPIStringV10(rich.get(), true);
    // Each line is the result of a conversion on the rich stack. The red-eye switch, for instance,
    // comes from redeye = 1, and the zero for iFinishShadows comes from an amount of 30 whose own
    // switch is off.
    const char* const lines[] = {
        "param.core.iContrast=52;",  // truncated single-precision product
        "param.core.fDCF=0.80f;",
        "param.core.fTintScale=0.53f;",
        "param.core.eTintMode=TINTCORRECT_STRONGEST;",
        "param.core.eAggressiveness=AGGRESSIVENESS_AGGRESSIVE;",
        "param.core.eBiasMode=BIAS_AUTO;",
        "param.core.fBiasScale=0.45f;",
        "param.core.bDynamicRange=true;",
        "param.core.iSkintoneAutoStrength=100;",
        "param.fb.bEnabled=true;",
        "param.fb.iEnlargeLevel=0;",
        "param.fb.eSkinToningType=SKINTONINGTYPE_FOUNDATION;",
        "param.re.bEnabled=true;",
        "strcpy(param.v3.lutInputCorrective.guid,\"0112233445566778899aabbccddeef00\");",
        "param.core.selectiveColor[7].L=-7;",
        "param.core.selectiveColor2[3].H=30;",
        "param.layer[0].iFinishExposure=-50;",
        "param.layer[0].iFinishShadows=0;",
        "param.mask[0].type=MASK_RADIAL;",
        "param.mask[0].centerX=0.50000000f;",
        "param.mask[0].invert=true;",
    };
    for (const char* line : lines) EXPECT_TRUE(hasLine(c, line)) << line;
    // The C# form differs in more than the prefix: enumeration values carry their type name, and
    // the first colour array, layers and masks have the index in the member name (selectiveColor7,
    // layer0), while selectiveColor2 keeps its brackets.
    const char* const csLines[] = {
        "Lmv.m_Param.core.eTintMode=TINTCORRECTION.TINTCORRECT_STRONGEST;",
        "Lmv.m_Param.core.eAggressiveness=AGGRESSIVENESS.AGGRESSIVE;",
        "Lmv.m_Param.core.eDCFMode=DCFMODE.FIDELITY_VIVID;",
        "Lmv.m_Param.core.selectiveColor7.L=-7;",
        "Lmv.m_Param.core.selectiveColor2[3].H=30;",
        "Lmv.m_Param.v3.lutInputCorrective.guid = \"0112233445566778899aabbccddeef00\";",
        "Lmv.m_Param.mask0.type=LMVCORE_MASK_TYPE.LMVCORE_MASK_RADIAL;",
        "Lmv.m_Param.layer0.iFinishExposure=-50;",
    };
    for (const char* line : csLines) EXPECT_TRUE(hasLine(cs, line)) << line;
    // Enabled layer 2 with an unnamed mask type: only the type line is left out; the
    // finishing-tools layer has no look lines.
    EXPECT_FALSE(c.contains("param.mask[1].type="));
    EXPECT_TRUE(hasLine(c, "param.mask[1].centerX=0.50000000f;"));
    EXPECT_FALSE(c.contains("param.layer[2].lutInput"));
    EXPECT_TRUE(c.contains("param.layer[1].lutInputSky.strength="));
    // Entries 1, 2 and 3 all have finishing on in the rich stack, which gives one note each.
    EXPECT_EQ(c.count("//This layer is ENABLED"), 3);

    auto off = disabledGroupsStack();
    const QString d = getAPIStringV10(off.get(), false);
    const char* const offLines[] = {
        "param.core.bEnabled=false;",
        "param.core.iStrength=0;",
        "param.core.fSharpenScale=0.0f;",
        "param.core.iSkintoneType=0;",
        "param.core.eBiasMode=BIAS_NONE;",
        "param.core.bInfrared=false;",
        "param.core.fInfrared=0.0f;",
        "param.core.eTintMode=9;",
        "param.core.eAggressiveness=-1;",
        "param.core.bDynamicRange=false;",
        "param.fb.bEnabled=false;",
        "param.fb.iSmoothLevel=0;",
        "param.re.bEnabled=false;",
        "strcpy(param.v3.lutInputCorrective.guid,\"00000000000000000000000000000000\");",
        "param.v3.lutInputCorrective.strength=0;",
        "param.v3.iDeltaR=0;",
        "param.mask[0].type=MASK_NONE;",
    };
    for (const char* line : offLines) EXPECT_TRUE(hasLine(d, line)) << line;
    EXPECT_EQ(d.count("//This layer is DISABLED.  Ignore this set of params if you wish"), 3);
    // The second colour array is left out entirely when its tool is off, whereas the first is
    // still written in full.
    EXPECT_FALSE(d.contains("selectiveColor2"));
    // Multiline mode makes ^ match at each line start, so only real assignments count. Seven
    // values for each of eight ranges give 56 lines.
    EXPECT_EQ(d.count(QRegularExpression("^param\\.core\\.selectiveColor\\[",
                                         QRegularExpression::MultilineOption)),
              56);
}

TEST(CodeExport, DynamicRangeModes) {
    struct Case {
        int mode;
        bool contrast, exposure;
        const char* expected;
    };
    // Mode 1 follows the tools and gives true when contrast or exposure is on. Mode 2 gives false
    // even with both on, while 0 and 3 give true even with both off.
    const Case cases[] = {
        {1, false, false, "false"}, {1, true, false, "true"},  {1, false, true, "true"},
        {2, true, true, "false"},   {0, false, false, "true"}, {3, false, false, "true"},
    };
    for (const Case& c : cases) {
        auto stack = defaultStack();
        LMVParams& p = stack->params[0];
        // The group is on so that the contrast and exposure switches are not tested under a
        // disabled group.
        p.bGroupTone = true;
        p.iDynamicRangeMode = c.mode;
        p.contrastOn = c.contrast;
        p.exposureOn = c.exposure;
        EXPECT_TRUE(hasLine(getAPIStringV10(stack.get(), false),
                            QString("param.core.bDynamicRange=%1;").arg(c.expected)))
            << c.mode << c.contrast << c.exposure;
    }
}

TEST(CodeExport, NumbersIgnoreTheUserLocale) {
    const QLocale previous;
    // German uses a decimal comma, which would turn 0.80f into 0,80f and break the exported
    // source. Qt's default locale and the C library's are separate settings, so both are changed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    auto stack = richStack();
    const QString text = getAPIStringV10(stack.get(), false);
    // Both locales are put back before the checks, since they are process-wide and would reach
    // later tests.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(previous);
    EXPECT_TRUE(hasLine(text, "param.core.fDCF=0.80f;"));
    // Mask values get eight decimals, enough to show that 1.1791 in single precision is
    // 1.17910004.
    EXPECT_TRUE(hasLine(text, "param.mask[0].width=1.17910004f;"));
}
