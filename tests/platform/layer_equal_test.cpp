// Equality of two parameter layers and of two RAW records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "ParamFunctions.h"
#include "QLMVPlatform.h"
#include "field_table_support.h"

// Each case starts from two identical default layers, edits one or both, and states whether they
// must still compare equal. Rules come in contrasting pairs: the same edit is ignored while the
// switch that governs it is off and counts once that switch is on in both layers. Edits to both
// layers only set up the situation; the difference under test is the one left between a and b.
TEST(LayerEquality, ComparisonRules) {
    struct Case {
        const char* name;
        std::function<void(LMVParams&, LMVParams&)> change;
        bool equal;
    };
    // Shared by the two output look cases. The second of them can be unequal only because this
    // GUID differs from the default outLUT.
    const LMV_GUID look = guidFromString("0b0ad70beb9a981c0904925b7054203e");
    const Case cases[] = {
        {"unchanged", [](auto&, auto&) {}, true},
        {"switch of a group that is off", [](auto&, auto& b) { b.exposureOn = false; }, true},
        {"switch of a group that is on",
         [](auto& a, auto& b) {
             // The group goes on in both layers, so the group switch itself is no difference and
             // only exposureOn is left to decide. The previous case makes the same edit with the
             // group off and stays equal.
             a.bGroupTone = b.bGroupTone = true;
             b.exposureOn = false;
         },
         false},
        {"group switch", [](auto&, auto& b) { b.bGroupFinishing = true; }, false},
        {"red-eye value other than 1 with eyes on",
         [](auto& a, auto& b) {
             a.bGroupEyes = b.bGroupEyes = true;
             b.redeye = 3;
         },
         false},
        {"red-eye values that both mean off",
         [](auto& a, auto& b) {
             a.bGroupEyes = b.bGroupEyes = true;
             // 0 and 2 differ as numbers but compare equal, so redeye is judged by its meaning and
             // not its raw value. The group is on in both layers, so the equality does not come
             // from skipping a group that is off.
             a.redeye = 0;
             b.redeye = 2;
         },
         true},
        {"strength under automatic strength", [](auto&, auto& b) { b.strength = 5; }, true},
        {"governor under automatic strength", [](auto&, auto& b) { b.governor = 5; }, false},
        {"strength by hand",
         [](auto& a, auto& b) {
             // With ASSOn cleared in both layers the strength counts. Under automatic strength the
             // same edit is ignored, though governor is compared even there.
             a.ASSOn = b.ASSOn = false;
             b.strength = 5;
         },
         false},
        {"opacity never compared", [](auto&, auto& b) { b.lmOpacity = 3; }, true},
        {"format version never compared", [](auto&, auto& b) { b.LMVersion = 2; }, true},
        {"mask setting never compared", [](auto&, auto& b) { b.bgm_iMaskParam = 1; }, true},
        {"background level", [](auto&, auto& b) { b.bgm_iBG = 1; }, false},
        {"input look always compared", [](auto&, auto& b) { b.inLUT.bytes[3] = 9; }, false},
        {"output look while it is off", [look](auto&, auto& b) { b.outLUT = look; }, true},
        {"output look while it is on",
         [look](auto& a, auto& b) {
             // Both the group and the look's own switch must be on before outLUT is compared, so
             // all four flags are set and the GUID is the only difference.
             a.bGroupLooks = b.bGroupLooks = a.boutLUT = b.boutLUT = true;
             b.outLUT = look;
         },
         false},
        {"foliage looks while foliage is off",
         [](auto&, auto& b) { b.guidBuiltinInlutFoliageGreen.bytes[0] = 0; }, true},
        {"skin-tone strengths when automatic",
         [](auto& a, auto& b) {
             // Automatic skin tone in both layers hides the manual strengths; the next case leaves
             // the default mode and expects a manual value to count.
             a.bSkintoneAuto = b.bSkintoneAuto = true;
             b.iSkintoneStrengthLut = 40;
         },
         true},
        {"skin-tone strengths by hand", [](auto&, auto& b) { b.iSkintoneType = 4; }, false},
        {"AI white balance when automatic",
         [](auto& a, auto& b) {
             a.dp2_bAuto = b.dp2_bAuto = true;
             b.dp2_fGamma = 3.0f;
         },
         true},
        {"quick correction offsets", [](auto&, auto& b) { b.iDeltaG = 2; }, false},
        {"quick-correction switch without offsets",
         [](auto&, auto& b) { b.bGroupQuickCorrect = true; }, true},
        {"NaN equals nothing",
         [](auto& a, auto& b) {
             // Both layers hold the same NaN, yet NaN is unequal to itself under floating-point
             // comparison. A bytewise comparison of the layers would wrongly call them equal here.
             a.contrast = b.contrast = std::numeric_limits<float>::quiet_NaN();
         },
         false},
        {"selective-colour range", [](auto&, auto& b) { b.selectiveColor2[3].S = 0; }, false},
    };
    for (const Case& c : cases) {
        // Fresh layers for every case, so no edit carries over into the next one.
        LMVParams a, b;
        QLMVPlatform::initializeDefaultParams(&a, ProductLine::Kestrum);
        QLMVPlatform::initializeDefaultParams(&b, ProductLine::Kestrum);
        c.change(a, b);
        EXPECT_EQ(a == b, c.equal) << c.name;
        // The inequality operator is checked on its own, so it cannot drift from the equality
        // operator.
        EXPECT_EQ(a != b, !c.equal) << c.name;
    }
}

// The third argument of sameCorrection selects plugin mode. One differing background tolerance is
// ignored with true and counts with false, and plain equality agrees with the false form.
TEST(LayerEquality, BackgroundSettingsIgnoredInPluginMode) {
    LMVParams a, b;
    QLMVPlatform::initializeDefaultParams(&a, ProductLine::Kestrum);
    QLMVPlatform::initializeDefaultParams(&b, ProductLine::Kestrum);
    b.bgm_iTolerance = 99;
    EXPECT_TRUE(sameCorrection(a, b, true));
    EXPECT_FALSE(sameCorrection(a, b, false));
    EXPECT_FALSE(a == b);
}

TEST(LayerEquality, GroupsWithSomethingOn) {
    LMVParams p;
    QLMVPlatform::initializeEmptyParams(&p);
    EXPECT_TRUE(groupIsOn("Skintone", &p));  // automatic skin tone is off
    // Skin tone works the other way round from the other groups here: it is on while its automatic
    // mode is off, so an empty layer already reports it on.
    p.bSkintoneAuto = true;
    EXPECT_FALSE(groupIsOn("Skintone", &p));
    EXPECT_FALSE(groupIsOn("Eyes", &p));
    p.redeye = 1;
    EXPECT_TRUE(groupIsOn("Eyes", &p));
    EXPECT_FALSE(groupIsOn("QuickCorrect", &p));
    // A negative offset marks the group too, so the rule must look for a nonzero value, not a
    // positive one.
    p.iDeltaB = -1;
    EXPECT_TRUE(groupIsOn("QuickCorrect", &p));
    // Group names are case-sensitive, and an unknown or null name gives false.
    EXPECT_FALSE(groupIsOn("quickcorrect", &p));
    EXPECT_FALSE(groupIsOn(nullptr, &p));
}

// Each field of a group in the field table, set alone on a layer with nothing on, marks its
// own group and no other; the differences are the preset reader's rule for files without group
// switches, which predates them.
TEST(LayerEquality, GroupsWithSomethingOnFollowTheFieldTable) {
    using field_table::Member;
    const std::vector<Member>& members = field_table::members();
    // Field: the group it marks instead of its own ("" none).
    const std::map<std::string, std::string> differences = {
        // The tone points and the positive contrast's amount came after the rule.
        {"bToneWhitePoint", ""},
        {"bToneBlackPoint", ""},
        {"iFinishPositiveContrast", ""},
        // So did depth and volume.
        {"fbDepthVolumeOn", ""},
        // The rule marks the skin-tone group by the automatic skin tone, not by these switches.
        {"skinDepthOn", ""},
        {"skinToneCorrectionOn", ""},
    };
    // The rule computes no switch for these groups.
    const std::set<std::string> unmarked = {"Finishing", "SelectiveColor", "BlackWhite"};
    std::set<std::string> groups;
    for (const Member& m : members)
        if (std::string(m.group) != "None") groups.insert(m.group);
    // Pins the number of groups, so adding one to the table fails here until its expected
    // behaviour is decided.
    EXPECT_EQ(groups.size(), 14u);
    for (const Member& m : members) {
        if (std::string(m.group) == "None") continue;
        ASSERT_TRUE(m.type == 'B' || m.type == 'I') << m.name;
        LMVParams p;
        QLMVPlatform::initializeEmptyParams(&p);
        // On an empty layer the skin-tone group counts as on. Automatic mode clears it, so that
        // any group found on below comes from the field being set.
        p.bSkintoneAuto = true;
        field_table::setField(p, m, 1);  // 1: also the red-eye value that is on
        const auto different = differences.find(m.name);
        // An entry by field name wins over the rule for the whole group, and otherwise the field
        // marks its own group. An empty result matches no group name, so every group must then be
        // off.
        const std::string expected = different != differences.end() ? different->second
                                     : unmarked.count(m.group)      ? ""
                                                                    : m.group;
        // All groups are asked, not just the expected one, so a field that marks a second group
        // also fails.
        for (const std::string& group : groups)
            EXPECT_EQ(groupIsOn(group.c_str(), &p), group == expected) << m.name << " " << group;
    }
}

TEST(RawEquality, WhiteBalanceValuesOnlyInTheirMode) {
    QSharedPointer<LMVRAWParams> a = QLMVPlatform::defaultRawParams();
    QSharedPointer<LMVRAWParams> b = QLMVPlatform::defaultRawParams();
    // Four differences at once, none of which counts in the default white balance mode. The bit
    // depth and the governor inside the nested params stay different to the end of the test and
    // never matter.
    b->iCustomWB1 = 5;
    b->iTemperature = 5000;
    b->iBitDepth = 1;
    b->params.governor = 1;
    EXPECT_TRUE(*a == *b);
    a->iWhiteBalance = b->iWhiteBalance = 129;
    EXPECT_TRUE(*a != *b);
    a->iWhiteBalance = b->iWhiteBalance = 128;
    EXPECT_FALSE(*a == *b);
    // Mode 128 compares iCustomWB1: putting it back to 0 restores equality although iTemperature
    // still differs.
    b->iCustomWB1 = 0;
    EXPECT_TRUE(*a == *b);
    b->bPreviewQuality = true;
    EXPECT_FALSE(*a == *b);
}
