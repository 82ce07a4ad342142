// The platform parameter set: group gates, conversion back to a layer, comparison and the
// face and library pass predicates.
#include "ParametersLM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "ParamFunctions.h"
#include "QLMVPlatform.h"
#include "field_table_support.h"

namespace {

// The starting point of nearly all tests here. Its group switches for tone, details, skin and eyes
// are off while switches such as exposureOn are already on, so a case can often open a gate by
// setting the group alone.
LMVParams defaultLayer() {
    LMVParams p;
    QLMVPlatform::initializeDefaultParams(&p, ProductLine::Kestrum);
    return p;
}

// The returned set is still fresh, because FromLMVParams does not clear that flag. As the left
// side of IsEqual it would therefore never match; use settled() there.
ParametersLM converted(const LMVParams& p) {
    ParametersLM set;
    set.FromLMVParams(&p);
    return set;
}

// A set that is no longer fresh, so that it takes part in comparisons.
ParametersLM settled(const LMVParams& p) {
    ParametersLM source = converted(p);
    ParametersLM set;
    // CopyParams is the step that clears fresh on the receiving set; the values are those of the
    // converted source.
    set.CopyParams(&source);
    return set;
}

// The cases tell a passed look from a dropped one by comparing with this value or with the zero
// identifier, so it must not be zero.
const LMV_GUID kLook = guidFromString("a6a3452137ae3e0e5bb2bbf6baacce92");

// One row of the gate table: setUp changes a default layer, the layer is converted, and read takes
// one field from the result. read returns long long so that bools, ints and identifier comparisons
// share one expected column.
struct GateCase {
    const char* name;
    std::function<void(LMVParams&)> setUp;
    std::function<long long(const ParametersLM&)> read;
    long long expected;
};

}  // namespace

TEST(ParametersLMGates, LayerSwitchesPassOnlyThroughTheirGroup) {
    const GateCase cases[] = {
        {"exposure without tone", [](LMVParams&) {}, [](auto& s) { return s.exposureOn; }, 0},
        {"exposure with tone", [](LMVParams& p) { p.bGroupTone = true; },
         [](auto& s) { return s.exposureOn; }, 1},
        {"automatic strength ungated", [](LMVParams&) {}, [](auto& s) { return s.ASSOn; }, 1},
        {"face-aware exposure ungated", [](LMVParams&) {}, [](auto& s) { return s.bFAE; }, 1},
        {"contrast without tone", [](LMVParams&) {}, [](auto& s) { return s.contrastOn; }, 0},
        {"sharpen with details", [](LMVParams& p) { p.bGroupDetails = true; },
         [](auto& s) { return s.sharpenOn; }, 1},
        {"noise removal without details", [](LMVParams&) {},
         [](auto& s) { return s.noiseRemovalOn; }, 0},
        {"tint with colour",
         [](LMVParams& p) {
             p.tintOn = true;
             p.bGroupColor = true;
         },
         [](auto& s) { return s.tintOn; }, 1},
        {"vibrancy with colour",
         [](LMVParams& p) {
             p.TCCOn = true;
             p.TCC = 5;
             p.bGroupColor = true;
         },
         [](auto& s) { return s.TCCOn; }, 1},
        {"vibrancy amount zero",
         [](LMVParams& p) {
             p.TCCOn = true;
             // An amount of 0 still leaves vibrancy on; only a negative amount, as in the next
             // case, switches it off even though both the switch and the group are set.
             p.TCC = 0;
             p.bGroupColor = true;
         },
         [](auto& s) { return s.TCCOn; }, 1},
        {"negative vibrancy amount",
         [](LMVParams& p) {
             p.TCCOn = true;
             p.TCC = -5;
             p.bGroupColor = true;
         },
         [](auto& s) { return s.TCCOn; }, 0},
        {"vibrancy without colour",
         [](LMVParams& p) {
             p.TCCOn = true;
             p.TCC = 5;
         },
         [](auto& s) { return s.TCCOn; }, 0},
        {"skin tone v5 by skin group",
         [](LMVParams& p) {
             // Which group opens skin-tone correction depends on LMVersion: version 5 listens to
             // bGroupSkin, while the cases that keep the default version need bGroupSkintone. Each
             // version is also tried with the other's group to show that it has no effect.
             p.LMVersion = 5;
             p.skinToneCorrectionOn = true;
             p.bGroupSkin = true;
         },
         [](auto& s) { return s.skinToneCorrectionOn; }, 1},
        {"skin tone v6 ignores skin group",
         [](LMVParams& p) {
             p.skinToneCorrectionOn = true;
             p.bGroupSkin = true;
         },
         [](auto& s) { return s.skinToneCorrectionOn; }, 0},
        {"skin tone v6 by skin-tone group",
         [](LMVParams& p) {
             p.skinToneCorrectionOn = true;
             p.bGroupSkintone = true;
         },
         [](auto& s) { return s.skinToneCorrectionOn; }, 1},
        {"skin tone v5 ignores skin-tone group",
         [](LMVParams& p) {
             p.LMVersion = 5;
             p.skinToneCorrectionOn = true;
             p.bGroupSkintone = true;
         },
         [](auto& s) { return s.skinToneCorrectionOn; }, 0},
        {"skin depth v5 by tone group",
         [](LMVParams& p) {
             // Skin depth moves with the version as well: at version 5 the tone group opens it,
             // and with the default version the same group does nothing.
             p.LMVersion = 5;
             p.skinDepthOn = true;
             p.bGroupTone = true;
         },
         [](auto& s) { return s.skinDepthOn; }, 1},
        {"skin depth v6 ignores tone group",
         [](LMVParams& p) {
             p.skinDepthOn = true;
             p.bGroupTone = true;
         },
         [](auto& s) { return s.skinDepthOn; }, 0},
        {"red eye with eyes group", [](LMVParams& p) { p.bGroupEyes = true; },
         [](auto& s) { return s.redeye; }, 1},
        {"red eye value other than 1",
         [](LMVParams& p) {
             p.bGroupEyes = true;
             // The value is not passed on as a number. Only 1 counts as on, so 2 gives 0 even with
             // the eyes group open.
             p.redeye = 2;
         },
         [](auto& s) { return s.redeye; }, 0},
        {"red eye without eyes group", [](LMVParams&) {}, [](auto& s) { return s.redeye; }, 0},
        {"smoothing without skin group", [](LMVParams&) {}, [](auto& s) { return s.fbSmoothOn; },
         0},
        {"teeth with face group",
         [](LMVParams& p) {
             p.fbTeethOn = true;
             p.bGroupFace = true;
         },
         [](auto& s) { return s.fbTeethOn; }, 1},
        {"eye circles need eyes, not face",
         [](LMVParams& p) {
             // The face group opens teeth but not eye circles, so the two face groups cannot be
             // exchanged for each other.
             p.fbEyeCirclesOn = true;
             p.bGroupFace = true;
         },
         [](auto& s) { return s.fbEyeCirclesOn; }, 0},
        {"blush with make-up group",
         [](LMVParams& p) {
             p.fbBlushOn = true;
             p.bGroupMakeup = true;
         },
         [](auto& s) { return s.fbBlushOn; }, 1},
        {"mascara ungated", [](LMVParams& p) { p.fbMascaraOn = true; },
         [](auto& s) { return s.fbMascaraOn; }, 1},
        {"retouching engine switch ungated", [](LMVParams& p) { p.bComplexionAdjustment = true; },
         [](auto& s) { return s.bComplexionAdjustment; }, 1},
        {"portrait light without face group", [](LMVParams& p) { p.bPortraitLight = true; },
         [](auto& s) { return s.bPortraitLight; }, 0},
        {"input look switch without preprocessing group",
         [](LMVParams& p) {
             // A closed gate shows in the set as a zero identifier. For the input look both the
             // switch and the preprocessing group are needed, and this case and the one with the
             // switch off each leave one out.
             p.inLUT = kLook;
             p.binLUT = true;
         },
         [](auto& s) { return (long long)isZeroGuid(s.inLUT); }, 1},
        {"input look with preprocessing group",
         [](LMVParams& p) {
             p.inLUT = kLook;
             p.binLUT = true;
             p.bGroupPreprocess = true;
         },
         [](auto& s) { return (long long)(s.inLUT == kLook); }, 1},
        {"input look with group but switch off",
         [](LMVParams& p) {
             p.inLUT = kLook;
             p.bGroupPreprocess = true;
         },
         [](auto& s) { return (long long)isZeroGuid(s.inLUT); }, 1},
        {"output look with looks group",
         [](LMVParams& p) {
             p.outLUT = kLook;
             p.boutLUT = true;
             p.bGroupLooks = true;
         },
         [](auto& s) { return (long long)(s.outLUT == kLook); }, 1},
        {"sky look with colour group",
         [](LMVParams& p) {
             p.bBuiltinInLutSky = true;
             p.bGroupColor = true;
         },
         [](auto& s) { return s.bBuiltinInLutSky; }, 1},
        {"quick correction offsets without group", [](LMVParams& p) { p.iDeltaR = 9; },
         [](auto& s) { return s.iDeltaR; }, 0},
        {"quick correction offsets with group",
         [](LMVParams& p) {
             // A negative offset must come through with its sign; unlike the vibrancy amount, it
             // is not read as off.
             p.iDeltaB = -9;
             p.bGroupQuickCorrect = true;
         },
         [](auto& s) { return s.iDeltaB; }, -9},
        {"finishing amount without group", [](LMVParams& p) { p.iFinishContrast = 30; },
         [](auto& s) { return s.iFinishContrast; }, 0},
        {"finishing switch with group",
         [](LMVParams& p) {
             p.bFinishTemp = true;
             p.bGroupFinishing = true;
         },
         [](auto& s) { return s.bFinishTemp; }, 1},
        {"positive contrast needs tone, not finishing",
         [](LMVParams& p) {
             // Despite its name this amount is not opened by the finishing group; the tone group
             // controls it, so 40 becomes 0 here.
             p.iFinishPositiveContrast = 40;
             p.bGroupFinishing = true;
         },
         [](auto& s) { return s.iFinishPositiveContrast; }, 0},
        {"local contrast with tone",
         [](LMVParams& p) {
             p.bLocalContrast = true;
             p.bGroupTone = true;
         },
         [](auto& s) { return s.bLocalContrast; }, 1},
        {"white point without tone", [](LMVParams& p) { p.bToneWhitePoint = true; },
         [](auto& s) { return s.bToneWhitePoint; }, 0},
        {"highlight preservation ungated", [](LMVParams& p) { p.bHighlightPreservation = true; },
         [](auto& s) { return s.bHighlightPreservation; }, 1},
        {"skin-tone look strength with group and switch",
         [](LMVParams& p) {
             // The skin-tone strengths need both bGroupSkintone and bSkintone. The next case drops
             // the switch and the 60 becomes 0.
             p.iSkintoneStrengthLut = 60;
             p.bSkintone = true;
             p.bGroupSkintone = true;
         },
         [](auto& s) { return s.iSkintoneStrengthLut; }, 60},
        {"skin-tone exposure strength without switch",
         [](LMVParams& p) {
             p.iSkintoneStrengthExposure = 60;
             p.bGroupSkintone = true;
         },
         [](auto& s) { return s.iSkintoneStrengthExposure; }, 0},
        {"selective colour with its group",
         [](LMVParams& p) {
             p.bSelectiveColor = true;
             p.bGroupSelectiveColor = true;
         },
         [](auto& s) { return s.bSelectiveColor; }, 1},
        {"black-and-white mixer needs its own group",
         [](LMVParams& p) {
             // The mixer does not share the selective-colour group, so opening that one leaves
             // bSelectiveColor2 off.
             p.bSelectiveColor2 = true;
             p.bGroupSelectiveColor = true;
         },
         [](auto& s) { return s.bSelectiveColor2; }, 0},
        {"AI white balance ungated", [](LMVParams& p) { p.dp2_bEnable = true; },
         [](auto& s) { return s.dp2_bEnable; }, 1},
        {"background sync ungated", [](LMVParams& p) { p.bgm_bEnable = true; },
         [](auto& s) { return s.bgm_bEnable; }, 1},
        {"ungated values pass", [](LMVParams& p) { p.governor = 73; },
         [](auto& s) { return s.governor; }, 73},
    };
    for (const GateCase& c : cases) {
        // Every case starts from a new default layer, so switches set by one case cannot open a
        // gate for the next.
        LMVParams layer = defaultLayer();
        c.setUp(layer);
        EXPECT_EQ(c.read(converted(layer)), c.expected) << c.name;
    }
}

TEST(ParametersLMGates, ConversionLeavesLooksAndFlagsAlone) {
    ParametersLM set;
    // An address used purely as a recognisable non-null value. The test compares it and never
    // reads through it.
    LutContext* marker = reinterpret_cast<LutContext*>(&set);
    set.lutContexts[LUT_OUTPUT] = marker;
    set.setDoFB(false);
    const LMVParams layer = defaultLayer();
    set.FromLMVParams(&layer);
    EXPECT_EQ(set.lutContexts[LUT_OUTPUT], marker);
    // setDoFB(false) is stored as this flag. The conversion must not reset it, or a suppressed
    // face pass would come back with every parameter change.
    EXPECT_TRUE(set.noFaceBeautification);
    EXPECT_TRUE(set.fresh);
    // There is nothing to compare afterwards; the call just has to return when given null.
    set.FromLMVParams(nullptr);  // ignored
}

TEST(ParametersLMToLayer, SwitchesToolGroupsOnAndKeepsTheRest) {
    LMVParams layer = defaultLayer();
    // The groups have to be open here, otherwise the tint and the input look would be dropped on
    // the way into the set and could not appear in the target.
    layer.bGroupTone = layer.bGroupColor = layer.bGroupPreprocess = true;
    layer.tintOn = true;
    layer.inLUT = kLook;
    layer.binLUT = true;
    ParametersLM set = converted(layer);
    // The set stores this switch as an int. Writing 2 shows that the conversion back tests for 1
    // and not merely for non-zero, so the layer gets false.
    set.ASSOn = 2;  // only exactly 1 counts as on

    LMVParams target;
    // With everything zero at first, each true value found later was either written by ToLMVParams
    // or preset in the lines below.
    std::memset(&target, 0, sizeof target);
    target.bGroupSkintone = true;
    target.LMVersion = 4;
    target.bSkipped = true;
    target.bSkintone = true;
    target.bSkintoneAuto = true;
    target.iSkintoneAutoStrength = 30;
    set.ToLMVParams(&target);

    EXPECT_FALSE(target.ASSOn);
    EXPECT_TRUE(target.exposureOn);
    EXPECT_TRUE(target.tintOn);
    // The layer's eyes group was off, so red-eye already became 0 in the set. The conversion back
    // can only return what passed the gates.
    EXPECT_EQ(target.redeye, 0);
    // The look switches follow the identifiers held in the set: inLUT is kLook, so its switch
    // comes on, while no output look was taken over and boutLUT stays false.
    EXPECT_TRUE(target.binLUT);
    EXPECT_FALSE(target.boutLUT);
    EXPECT_TRUE(target.inLUT == kLook);
    EXPECT_EQ(target.governor, 50);
    EXPECT_EQ(std::memcmp(target.selectiveColor, layer.selectiveColor, sizeof layer.selectiveColor),
              0);
    // Walks the group switches as consecutive bools from bGroupTone. This depends on their
    // declaration order: the first 11 are switched on, and the remaining three keep what the
    // target had, so they are checked by name. Adding or moving a switch affects both this loop
    // and the one over 14 in the next test.
    const bool* groups = &target.bGroupTone;
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(groups[i]) << "group switch " << i;
    EXPECT_FALSE(target.bGroupSelectiveColor);
    EXPECT_FALSE(target.bGroupBlackWhite);
    EXPECT_TRUE(target.bGroupSkintone);
    EXPECT_EQ(target.LMVersion, 4);
    EXPECT_TRUE(target.bSkipped);
    EXPECT_TRUE(target.bSkintone);
    // bSkintone is left as it was, but its automatic mode and the automatic strength are reset,
    // here from true and 30.
    EXPECT_FALSE(target.bSkintoneAuto);
    EXPECT_EQ(target.iSkintoneAutoStrength, 0);
}

TEST(ParametersLMToLayer, ConvertingBackGivesTheSameSet) {
    LMVParams layer = defaultLayer();
    bool* groups = &layer.bGroupTone;
    for (int i = 0; i < 14; ++i) groups[i] = true;
    layer.bSkintone = true;
    layer.iSkintoneStrengthLut = 40;
    layer.outLUT = kLook;
    layer.boutLUT = true;
    layer.iDeltaG = 3;
    // Has to be settled, since it is the left side of the comparison at the end and a fresh set
    // equals nothing.
    const ParametersLM original = settled(layer);

    LMVParams back = defaultLayer();
    // ToLMVParams does not touch these three groups or bSkintone. Without presetting them, the
    // second conversion would close their gates, and the look strength of 40, for example, would
    // return as 0.
    back.bGroupSkintone = back.bGroupSelectiveColor = back.bGroupBlackWhite = true;
    back.bSkintone = true;
    original.ToLMVParams(&back);
    const ParametersLM again = converted(back);
    // The set named again is still fresh, which is no obstacle on the right side of IsEqual.
    EXPECT_TRUE(original.IsEqual(&again));
}

TEST(ParametersLMEqual, ComparisonRules) {
    struct Case {
        const char* name;
        // Receives both sets because some rules depend on a switch that must have the same value
        // on both sides; changing it on one side only would already make them unequal.
        std::function<void(ParametersLM&, ParametersLM&)> change;
        bool equal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"unchanged", [](auto&, auto&) {}, true},
        {"strength with automatic strength", [](auto&, auto& b) { b.strength = 80; }, true},
        {"strength without automatic strength",
         [](auto& a, auto& b) {
             // Automatic strength is turned off on both sides, so the strength is the only
             // difference left. The governor follows the same rule: both count only in manual
             // mode.
             a.ASSOn = b.ASSOn = 0;
             b.strength = 80;
         },
         false},
        {"governor with automatic strength", [](auto&, auto& b) { b.governor = 10; }, true},
        {"governor without automatic strength",
         [](auto& a, auto& b) {
             a.ASSOn = b.ASSOn = 0;
             b.governor = 10;
         },
         false},
        {"aggressiveness with automatic strength", [](auto&, auto& b) { b.aggressive = 2; }, false},
        {"aggressiveness without automatic strength",
         [](auto& a, auto& b) {
             // The aggressiveness rule runs the other way: it matters while automatic strength is
             // on and is ignored when it is off.
             a.ASSOn = b.ASSOn = 0;
             b.aggressive = 2;
         },
         true},
        {"minimum strength always", [](auto&, auto& b) { b.MinStrength = 3; }, false},
        {"automatic strength switch", [](auto&, auto& b) { b.ASSOn = 0; }, false},
        {"AI white balance values when automatic",
         [](auto& a, auto& b) {
             // With automatic mode on in both sets the manual values are skipped, so different
             // densities and gammas still compare equal. The later case with the mode on at one
             // side only must be unequal.
             a.dp2_bAuto = b.dp2_bAuto = true;
             b.dp2_iDensity = 9;
             b.dp2_fGamma = 2.0f;
         },
         true},
        {"AI white balance values when manual", [](auto&, auto& b) { b.dp2_iDeltaR = 9; }, false},
        {"AI white balance automatic on one side",
         [](auto& a, auto& b) {
             a.dp2_bAuto = true;
             b.dp2_mode = 1;
         },
         false},
        {"float compared exactly",
         [](auto&, auto& b) { b.contrast = std::nextafter(b.contrast, 1.0f); }, false},
        {"NaN never equal", [nan](auto& a, auto& b) { a.tintScale = b.tintScale = nan; }, false},
        {"identifier byte", [](auto&, auto& b) { b.guidBuiltinInlutSky.bytes[15] = 1; }, false},
        {"selective-colour shift", [](auto&, auto& b) { b.selectiveColor[7].L = 5; }, false},
        {"mixer corner", [](auto&, auto& b) { b.selectiveColor2[0].r = 1; }, false},
        {"look contexts not compared",
         [](auto&, auto& b) { b.lutContexts[LUT_SKY] = reinterpret_cast<LutContext*>(&b); }, true},
        {"face-pass suppression not compared", [](auto&, auto& b) { b.setDoFB(false); }, true},
        {"ordinary int", [](auto&, auto& b) { b.iPortraitLightFeather = 1; }, false},
        {"ordinary bool", [](auto&, auto& b) { b.bDarkSkin = true; }, false},
    };
    const ParametersLM base = settled(defaultLayer());
    for (const Case& c : cases) {
        // Two independent copies per case, so a change can be made to either side without altering
        // base. They take part in comparisons because base is settled.
        ParametersLM a(&base), b(&base);
        c.change(a, b);
        EXPECT_EQ(a.IsEqual(&b), c.equal) << c.name;
    }
}

TEST(ParametersLMEqual, FreshSetEqualsNothing) {
    ParametersLM fresh;
    // Not even equal to itself. A fresh set can therefore never be taken for an unchanged one.
    EXPECT_FALSE(fresh.IsEqual(&fresh));
    ParametersLM copy;
    copy.CopyParams(&fresh);
    EXPECT_FALSE(copy.fresh);
    // Only the flag of the set on which IsEqual is called counts: the settled copy matches the
    // fresh original, but the reverse comparison in the next line fails although the values are
    // the same.
    EXPECT_TRUE(copy.IsEqual(&fresh));
    EXPECT_FALSE(fresh.IsEqual(&copy));
    EXPECT_FALSE(copy.IsEqual(nullptr));
}

TEST(ParametersLMDefaults, ReferenceValuesDifferFromTheLayerDefaults) {
    ParametersLM set;
    EXPECT_TRUE(set.fresh);
    // A layer's default governor is 50, as the conversion test above shows, so a new set is not
    // the same as a converted default layer.
    EXPECT_EQ(set.governor, 100);
    EXPECT_EQ(set.TCC, 5);
    EXPECT_EQ(set.TCCOn, 1);
    EXPECT_EQ(set.ASSOn, 0);
    EXPECT_EQ(set.aggressive, 1);
    EXPECT_EQ(set.fbSmoothType, 2);
    EXPECT_EQ(set.fbBlush, 20);
    EXPECT_EQ(set.bgm_iBG, 100);
    EXPECT_EQ(set.skinDepth, 50);
    EXPECT_EQ(set.lutContexts[LUT_FINISH_VIBRANCE_PLUS], nullptr);
    set.SetToDummy();
    // Adding the switches checks them in one go; SetToDummy must bring TCCOn down from its initial
    // 1. The scale checked below has to be 1 rather than 0.
    EXPECT_EQ(set.TCCOn + set.exposureOn + set.contrastOn + set.sharpenOn + set.noiseRemovalOn +
                  set.skinToneCorrectionOn + set.redeye,
              0);
    EXPECT_EQ(set.shrp_scal_1, 1.0f);
}

TEST(ParametersLMPasses, FaceAndLibraryPasses) {
    LMVParams layer = defaultLayer();
    EXPECT_FALSE(converted(layer).doFB());  // smoothing is gated off by default
    // Opening the group is enough, because the default layer already has smoothing switched on
    // with an amount above 0.
    layer.bGroupSkin = true;
    ParametersLM set = converted(layer);
    EXPECT_TRUE(set.doFB());
    // The suppression overrides the parameters without changing them, so lifting it brings the
    // pass back at once.
    set.setDoFB(false);
    EXPECT_FALSE(set.doFB());
    set.setDoFB(true);
    EXPECT_TRUE(set.doFB());
    // An amount of 0 counts as nothing to do even while the smoothing switch is on.
    set.fbSmooth = 0;
    EXPECT_FALSE(set.doFB());
    // The retouching engine switch does not start the face pass by itself; it needs an effect such
    // as the lip liner below, with both its switch and an amount.
    set.bComplexionAdjustment = true;
    EXPECT_FALSE(set.doFB());
    set.fbLiplinerON = true;
    set.fbLipliner = 10;
    EXPECT_TRUE(set.doFB());

    ParametersLM idle = converted(defaultLayer());
    EXPECT_FALSE(idle.doLM());
    // Written directly into the set, past the gates. A non-zero exposure strength is enough for
    // doLM, yet doLMVPlatform stays false, so neither predicate can stand in for the other.
    idle.iSkintoneStrengthExposure = 5;
    EXPECT_TRUE(idle.doLM());
    EXPECT_FALSE(idle.doLMVPlatform());
    idle.iDeltaG = 1;
    EXPECT_TRUE(idle.doLMVPlatform());
}

// Which fields of the field table start the library pass (doLM) and the face pass (doFB): a
// field of the library's groups starts the library pass, one of the face groups the face pass,
// but for the fields another stage runs and the ones the run set's rule leaves out.
TEST(ParametersLMPasses, PassesFollowTheFieldTableGroups) {
    using field_table::Member;
    using field_table::setField;
    const std::vector<Member>& members = field_table::members();
    enum Pass { None, Library, Faces };
    // The default expectation by group name. A group that appears in the field table but not here
    // stops the test at the ASSERT below, so a new group has to be given a pass deliberately.
    const std::map<std::string, Pass> byGroup = {
        {"Tone", Library},
        {"Color", Library},
        {"Details", Library},
        {"Skintone", Library},
        {"SelectiveColor", Library},
        {"BlackWhite", Library},
        {"Face", Faces},
        {"Eyes", Faces},
        {"Skin", Faces},
        {"Makeup", Faces},
        {"Preprocess", None},
        {"Looks", None},
        {"QuickCorrect", None},
        {"Finishing", None},
    };
    // Exceptions by field name, which take precedence over the group map. Each entry overrides the
    // pass for one field; fields not listed follow their group.
    const std::map<std::string, Pass> differences = {
        // The input and output look stages run the built-in looks, the skin-tone look its
        // strength.
        {"bBuiltinInLutSky", None},
        {"bBuiltinInLutFoliage", None},
        {"bBuiltinOutLutVibrancy", None},
        {"iSkintoneStrengthLut", None},
        // The finishing curves run the tone points and the positive contrast.
        {"bToneWhitePoint", None},
        {"bToneBlackPoint", None},
        {"bFinishPositiveContrast", None},
        {"iFinishPositiveContrast", None},
        // The library pass reads highlight preservation, which acts on what the pass's other
        // stages do; local contrast is a post step.
        {"bHighlightPreservation", None},
        {"bLocalContrast", None},
        // Portrait light runs after the library pass and only with it.
        {"bPortraitLight", Library},
        // Red-eye is a stage of its own, on the red-eye value.
        {"redeye", None},
    };
    // Every group on with nothing in it on; the amounts stay at their defaults.
    LMVParams base = defaultLayer();
    for (const Member& m : members) {
        const std::string group = m.group;
        // rfind with position 0 can match only at the start, so this is a prefix test. It opens
        // every gate, so that later one field at a time decides the outcome.
        if (m.type == 'B' && std::string(m.name).rfind("bGroup", 0) == 0) setField(base, m, 1);
        if (group != "None") setField(base, m, 0);
    }
    // The skin-tone strengths need this switch in addition to their group; without it they would
    // be converted to 0 and could never start the library pass.
    base.bSkintone = true;
    // An amount of 0 keeps an effect from starting the face pass, so the matching switch would
    // seem to do nothing when it is turned on by itself below.
    base.fbDepthVolume = 50;  // the only face amount that is 0 by default
    // The make-up switches belong to no group, so the loop above did not clear them, and any left
    // on would make doFB true for every field.
    base.fbMascaraOn = base.fbEyeshadowOn = base.fbEyelinerOn = base.fbLipstickOn = false;
    base.fbLiplinerON = false;
    // Both passes must be idle at the start; otherwise a true result below could not be credited
    // to the one field that was changed.
    ASSERT_FALSE(converted(base).doLM());
    ASSERT_FALSE(converted(base).doFB());
    for (const Member& m : members) {
        if (std::string(m.group) == "None") continue;
        ASSERT_TRUE(byGroup.count(m.group)) << m.group;
        LMVParams p = base;
        // Switches get 1 and amounts get 5, a plain non-zero value. Red-eye is an amount for which
        // only 1 counts as on, so 5 would leave it off and its entry would prove nothing.
        setField(p, m, m.type == 'B' ? 1 : (std::string(m.name) == "redeye" ? 1 : 5));
        const auto different = differences.find(m.name);
        const Pass expected =
            different != differences.end() ? different->second : byGroup.at(m.group);
        const ParametersLM set = converted(p);
        // Both predicates are checked for each field, so one expected to start the face pass must
        // also leave the library pass idle, and a field marked None must start neither.
        EXPECT_EQ(set.doLM(), expected == Library) << m.name;
        EXPECT_EQ(set.doFB(), expected == Faces) << m.name;
    }
    // The make-up pairs belong to no group and start the face pass.
    for (bool LMVParams::*on :
         {&LMVParams::fbMascaraOn, &LMVParams::fbEyeshadowOn, &LMVParams::fbEyelinerOn,
          &LMVParams::fbLipstickOn, &LMVParams::fbLiplinerON}) {
        LMVParams p = base;
        // The member pointer turns on one make-up switch at a time in a new copy of base. Its
        // amount stays at the default, which must be non-zero for the pass to start.
        p.*on = true;
        EXPECT_TRUE(converted(p).doFB());
        EXPECT_FALSE(converted(p).doLM());
    }
}

TEST(ParametersLMGuids, BuiltInIdentifiersAreWellFormed) {
    EXPECT_EQ(ParametersLM::GetVibrancyLutGuid(), "a6a3452137ae3e0e5bb2bbf6baacce92");
    EXPECT_EQ(ParametersLM::GetSplitColorWarmPlusGuid(), "0d767528652b0cc648f7a37a8cd24238");
    // The round trip through the binary form must give the same text back, including the order of
    // the bytes and the case of the hex digits, since the comparison is on strings.
    EXPECT_EQ(ParametersLM::stringFromGuid(
                  ParametersLM::guidFromString(ParametersLM::GetFinishingTintPlusLutGuid())),
              ParametersLM::GetFinishingTintPlusLutGuid());
}
