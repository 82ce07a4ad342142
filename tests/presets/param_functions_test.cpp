// Functions on correction layers: identifier text, develop strength, face dependence, the
// library's view of a layer, the analytics text; the stack's copy and comparison.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <cstring>

#include "Environment.h"
#include "ParamFunctions.h"
#include "PresetAnalytics.h"
#include "QLMVPlatform.h"
#include "SDEngineHolder.h"
#include "presets_support.h"

namespace {

// Tests below overwrite the fields they check against fixed numbers; the others keep whatever the
// product line sets.
LMVParams defaultLayer() {
    LMVParams p;
    QLMVPlatform::initializeDefaultParams(&p, ProductLine::Kestrum);
    return p;
}

// The closing bar leaves one empty part at the end, which is checked and dropped: text of 50 items
// splits into 51 parts and comes back as 50.
QStringList items(const std::string& text) {
    QStringList parts = QString::fromStdString(text).split('|');
    EXPECT_TRUE(parts.last().isEmpty()) << "every item ends with |";
    parts.removeLast();
    return parts;
}

}  // namespace

// Byte i holds the value i, so a swapped or skipped byte shows up in both directions. Upper-case
// digits parse to the same bytes, while writing gives lower case.
TEST(GuidText, OneOrTwoDigitsOfEitherCase) {
    LMV_GUID counting;
    for (int i = 0; i < 16; ++i) counting.bytes[i] = uint8_t(i);
    const std::string text = "000102030405060708090a0b0c0d0e0f";
    EXPECT_EQ(stringFromGuid(counting), text);
    EXPECT_TRUE(guidFromString(text) == counting);
    EXPECT_TRUE(guidFromString("000102030405060708090A0B0C0D0E0F") == counting);
    // Blanks before a value, one-digit values at the end of the text.
    EXPECT_TRUE(guidFromString(" 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e f") != zeroGuid());
    EXPECT_EQ(guidFromString(" 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e f").bytes[15], 0x0f);
    // Thirty digits make fifteen values, one short. Incomplete text yields the zero identifier,
    // not a partly filled one.
    EXPECT_TRUE(isZeroGuid(guidFromString(text.substr(0, 30))));
    EXPECT_TRUE(isZeroGuid(guidFromString("no digits here at all, none")));
}

// A positive strength moves the value by that percentage of the way to max, a negative one by that
// percentage of the way to min. So 50 in 0 to 100 at -50 becomes 50 - 50 * 50 / 100 = 25, and 0 in
// -5 to 5 at -50 becomes -2.5. Strengths beyond 100 either way stop at the limit.
TEST(Strength, Uber) {
    struct Case {
        float value, min, max;
        int strength;
        float expected;
    } cases[] = {
        {50, 0, 100, 100, 100},
        {50, 0, 100, -100, 0},
        {50, 0, 100, 0, 50},
        {50, 0, 100, 150, 100},
        {50, 0, 100, -250, 0},
        {50, 0, 100, -50, 25},
        {0.5f, 0, 1.5f, 20, (1.0f * 20) / 100 + 0.5f},
        {0, -5, 5, -50, -2.5f},
    };
    // The comparison is exact, so the 0.5 row states its result as float arithmetic; a plain 0.7
    // could differ in the last bit.
    for (const Case& c : cases)
        EXPECT_EQ(uber(c.value, c.min, c.max, c.strength), c.expected)
            << c.value << " " << c.strength;
}

// The offset moves the neutral point from 100 to 100 + offset, held within 1 to 199, and each side
// is rescaled on its own. With offset 50, 100 becomes 100 * 100 / 150 = 66, cut to a whole number.
// With offset -50, 130 becomes 100 + 80 * 100 / 150 = 153. With offset 100, 199 already counts as
// 100.
TEST(Strength, UberWithOffset) {
    struct Case {
        int strength, offset, expected;
    } cases[] = {{100, 0, 100},  {200, 0, 200},   {0, 0, 0},       {150, 50, 100},
                 {100, 50, 66},  {199, 100, 100}, {200, 100, 200}, {0, -100, 0},
                 {1, -100, 100}, {200, -50, 200}, {50, -50, 100},  {130, -50, 153}};
    for (const Case& c : cases)
        EXPECT_EQ(uberWithOffset(c.strength, c.offset), c.expected)
            << c.strength << " " << c.offset;
}

TEST(Strength, UberParams) {
    UberSettings settings;
    settings.params = defaultLayer();
    // A reference into settings, so later changes through base reach the next uberParams call.
    LMVParams& base = settings.params;
    base.bGroupTone = base.exposureOn = base.ASSOn = true;
    base.strength = 100;
    base.TCC = 50;
    base.noiseStrength = 0;
    base.noiseDetail = 0;
    base.fbTeeth = 40;
    base.iLocalContrast = 10;
    base.DCF = 3;

    LMVParams out;
    settings.strength = 100;
    uberParams(&out, settings, ProductLine::Kestrum);
    EXPECT_EQ(std::memcmp(&out, &base, sizeof out), 0);

    // 150 is 50 above neutral, so values go half way to their limits: strength from 100 to 125
    // with limit 150, TCC from 50 to 125 with limit 200. noiseDetail runs the other way, towards
    // -5, and -2.5 is cut to -2.
    settings.strength = 150;
    uberParams(&out, settings, ProductLine::Kestrum);
    EXPECT_FALSE(out.ASSOn);
    EXPECT_EQ(out.strength, 125);
    EXPECT_EQ(out.TCC, 125);
    EXPECT_EQ(out.noiseStrength, 15);
    EXPECT_EQ(out.noiseDetail, -2);
    EXPECT_EQ(out.fbTeeth, 70);
    EXPECT_EQ(out.iLocalContrast, 30);
    EXPECT_EQ(out.DCF, 3);
    EXPECT_FLOAT_EQ(out.tintScale, uber(base.tintScale, 0, 1.5f, 50));

    // The other product line leaves the face values as they are.
    uberParams(&out, settings, ProductLine::Sorvel);
    EXPECT_EQ(out.fbTeeth, 40);
    EXPECT_EQ(out.TCC, 125);

    // At 0 the scaled values reach their lower ends, which is -30 for noiseStrength. The reversed
    // noiseDetail ends at its upper end, 5.
    settings.strength = 0;
    uberParams(&out, settings, ProductLine::Kestrum);
    EXPECT_EQ(out.strength, 0);
    EXPECT_EQ(out.TCC, 0);
    EXPECT_EQ(out.noiseStrength, -30);
    EXPECT_EQ(out.noiseDetail, 5);
    EXPECT_EQ(out.fbTeeth, 0);
    EXPECT_EQ(out.contrast, 0.0f);

    // Taken at 150: 150 leaves it, with the automatic strength kept only at an effective 100.
    settings.offset = 50;
    settings.strength = 150;
    uberParams(&out, settings, ProductLine::Kestrum);
    EXPECT_TRUE(out.ASSOn);
    EXPECT_EQ(out.TCC, 50);
    // With the tone group off the automatic strength stays on, although 10 is far from neutral.
    base.bGroupTone = false;
    settings.strength = 10;
    uberParams(&out, settings, ProductLine::Kestrum);
    EXPECT_TRUE(out.ASSOn);
}

// A key without a limit of its own gets 100, and so does null. Case counts: istrength gives 100,
// although layer strength runs to 150.
TEST(Strength, Limits) {
    EXPECT_EQ(paramMax("iSkinDepth"), 200.0f);
    EXPECT_EQ(paramMax("fTintScale"), 1.5f);
    EXPECT_EQ(paramMax("iBlackEnhance"), 25.0f);
    EXPECT_EQ(paramMax("iBrivosmooth"), 100.0f);
    EXPECT_EQ(paramMax("iBrivoSmooth"), 100.0f);
    EXPECT_EQ(paramMax("istrength"), 100.0f);
    EXPECT_EQ(paramMax(nullptr), 100.0f);
}

// The last argument is the limit that stands for a full bucket; larger values stay there. A
// negative value counts as set and lands in 1-32, and a disabled one is off whatever its size.
TEST(AnalyticsBucket, Boundaries) {
    struct Case {
        float value;
        bool enabled;
        const char* expected;
    } cases[] = {{32, true, "1-32"},  {33, true, "33-66"}, {66, true, "33-66"}, {67, true, "67-99"},
                 {99, true, "67-99"}, {100, true, "100"},  {150, true, "100"},  {0, true, "off"},
                 {50, false, "off"},  {-5, true, "1-32"}};
    for (const Case& c : cases)
        EXPECT_EQ(getBucketFromValue(c.value, c.enabled, 100), c.expected) << c.value;
}

// Smoothing counts only with its group, its switch and a strength other than 0. Mascara needs no
// group, just its switch and an amount.
TEST(FaceDependence, StrengthsOfEnabledGroupsAndTheMakeUpPairs) {
    struct Case {
        const char* what;
        std::function<void(LMVParams&)> set;
        bool expected;
    } cases[] = {
        {"nothing", [](LMVParams&) {}, false},
        {"smoothing", [](LMVParams& p) { p.bGroupSkin = p.fbSmoothOn = true, p.fbSmooth = 5; },
         true},
        {"smoothing of a disabled group", [](LMVParams& p) { p.fbSmoothOn = true, p.fbSmooth = 5; },
         false},
        {"smoothing of no strength", [](LMVParams& p) { p.bGroupSkin = p.fbSmoothOn = true; },
         false},
        {"blush", [](LMVParams& p) { p.bGroupMakeup = p.fbBlushOn = true, p.fbBlush = 1; }, true},
        {"depth volume",
         [](LMVParams& p) { p.bGroupFace = p.fbDepthVolumeOn = true, p.fbDepthVolume = 3; }, true},
        {"catchlight",
         [](LMVParams& p) { p.bGroupEyes = p.fbCatchlightOn = true, p.fbCatchlight = 3; }, true},
        {"mascara without group", [](LMVParams& p) { p.fbMascaraOn = true, p.fbMascara = 50; },
         true},
        {"lip liner without amount", [](LMVParams& p) { p.fbLiplinerON = true, p.fbLipliner = 0; },
         false},
    };
    for (const Case& c : cases) {
        LMVParams p;
        // Starting from zero leaves on only what the case sets; product defaults could enable
        // effects of their own.
        std::memset(&p, 0, sizeof p);
        c.set(p);
        EXPECT_EQ(dependsOnFacelist(&p), c.expected) << c.what;
    }
}

// getAPIParams writes a copy in which values of disabled groups are switched off. Of the groups
// only bGroupColor is on at first, so tintOn survives and exposureOn does not, while depth volume,
// neutral density and mascara pass through regardless. The result is true while bDynamic is off,
// and the two dynamic values are then cleared.
TEST(LibraryParams, DisabledGroupsAndSwitchedOffValues) {
    LMVParams in;
    std::memset(&in, 0, sizeof in);
    in.exposureOn = in.bFinishPositiveContrast = in.tintOn = in.fbDepthVolumeOn = true;
    in.bNeutralDensity = in.binLUT = in.fbEyeEnhanceOn = in.fbMascaraOn = true;
    in.redeye = 1;
    in.bGroupColor = true;
    in.bFinishTemp = true;
    in.iFinishTemp = 5;
    in.iFinishTint = 6;
    in.iDeltaR = in.iDeltaG = in.iDeltaB = 4;
    in.iDynamic = in.iDynamicWB = 9;
    LMVParams out;
    EXPECT_TRUE(getAPIParams(&out, &in));
    EXPECT_FALSE(out.exposureOn);
    EXPECT_FALSE(out.bFinishPositiveContrast);
    EXPECT_TRUE(out.tintOn);
    EXPECT_TRUE(out.fbDepthVolumeOn);
    EXPECT_TRUE(out.bNeutralDensity);
    EXPECT_FALSE(out.binLUT);
    EXPECT_FALSE(out.fbEyeEnhanceOn);
    EXPECT_TRUE(out.fbMascaraOn);
    EXPECT_EQ(out.redeye, 0);
    EXPECT_EQ(out.iFinishTemp, 5);
    EXPECT_EQ(out.iFinishTint, 0);
    EXPECT_EQ(out.iDeltaG, 0);
    EXPECT_EQ(out.iDynamic, 0);
    EXPECT_EQ(out.iDynamicWB, 0);
    EXPECT_TRUE(out.bGroupColor);

    // The second call must bring the values back, which also shows that the first one changed out
    // and left in alone.
    in.bGroupEyes = in.bGroupQuickCorrect = in.bDynamic = true;
    EXPECT_FALSE(getAPIParams(&out, &in));
    EXPECT_EQ(out.redeye, 1);
    EXPECT_TRUE(out.fbEyeEnhanceOn);
    EXPECT_EQ(out.iDeltaG, 4);
    EXPECT_EQ(out.iDynamicWB, 9);
}

// Filling with ones turns every bool on, so the checks tell which groups get cleared. Single
// switches such as tintOn keep their value.
TEST(LibraryParams, DisableAllProcessingGroups) {
    LMVParams p;
    std::memset(&p, 1, sizeof p);
    disableAllProcessingGroups(&p);
    EXPECT_FALSE(p.bGroupTone || p.bGroupColor || p.bGroupDetails || p.bGroupFace || p.bGroupEyes ||
                 p.bGroupSkin || p.bGroupMakeup || p.bGroupLooks || p.bGroupPreprocess ||
                 p.bGroupQuickCorrect || p.bGroupFinishing);
    EXPECT_TRUE(p.bGroupSkintone && p.bGroupSelectiveColor && p.bGroupBlackWhite && p.tintOn);
}

// The text has 50 items whether groups are on or off, so an item can be found by position. The
// loop numbers items from 1, hence the index item - 1.
TEST(Analytics, ItemsOfAPreset) {
    SharedPreset loose = makePreset();
    LMVParams& p = *loose->params(0);
    disableAllProcessingGroups(&p);
    QStringList text = items(getEventStringForParams(loose, false));
    ASSERT_EQ(text.size(), 50);
    EXPECT_EQ(text.mid(0, 2), (QStringList{"file", "0"}));
    for (int item : {3, 4, 5, 6, 7, 8, 14, 15, 17, 35, 38, 39, 41, 43, 45, 46, 47, 48, 49, 50})
        EXPECT_EQ(text.at(item - 1), "off") << item;
    EXPECT_EQ(text.at(15), QString::number(p.contrastMode));

    p.bGroupTone = p.exposureOn = true;
    p.strength = 75;  // half of its limit
    p.bGroupColor = p.DCFOn = p.bBuiltinInLutSky = true;
    p.DCF = 2;
    p.guidBuiltinInlutSky = guidFromString("000102030405060708090a0b0c0d0e0f");
    p.bGroupMakeup = p.fbBlushOn = true;
    p.fbBlush = 67;
    p.bGroupEyes = true;
    p.redeye = 1;
    p.bGroupDetails = p.noiseRemovalOn = true;
    loose->params(3)->bGroupFinishing = true;
    PresetGroup group;
    group.appendPreset(loose);
    text = items(getEventStringForParams(loose, true));
    ASSERT_EQ(text.size(), 50);
    EXPECT_EQ(text.at(1), "1");
    // 75 of 150 is 50 percent, hence this bucket.
    EXPECT_EQ(text.at(2), "33-66");
    EXPECT_EQ(text.at(5), "off");  // no noise-sensitivity index in the layer
    EXPECT_EQ(text.at(13), "100");
    EXPECT_EQ(text.at(19), "3");
    EXPECT_EQ(text.at(31), "67-99");
    EXPECT_EQ(text.at(34), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(text.mid(45, 3), (QStringList{"on", "on", "off"}));
    loose->uid = 7;
    EXPECT_EQ(items(getEventStringForParams(loose, true)).at(1), "7");
}

TEST(ParameterStack, CopyAndCompare) {
    QLMVParams a(4);
    QLMVParams b(4);
    EXPECT_TRUE(a.IsEqual(&b));
    a.params[2].TCC += 3;
    a.masks[1] = LMVMask{MASK_TOP, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 7.0f, 0.8f, true};
    a.crop->crop_alpha = 90.0f;
    a.setGradFiltersEnabled(true);
    a.params[3].bGroupFinishing = true;
    EXPECT_TRUE(a.finishingToolsEnabled());
    EXPECT_FALSE(a.IsEqual(&b));
    b.CopyParams(&a);
    EXPECT_TRUE(b.IsEqual(&a));
    EXPECT_EQ(b.crop->crop_alpha, 90.0f);
    // The copy has layers of its own, so a later change to one stack cannot reach the other.
    EXPECT_NE(b.params, a.params);
    EXPECT_TRUE(b.finishingToolsEnabled());

    // Mask fields count only when the mask has a type.
    b.masks[1].feather = 0.9f;
    EXPECT_FALSE(b.IsEqual(&a));
    a.masks[1].type = b.masks[1].type = MASK_NONE;
    EXPECT_TRUE(b.IsEqual(&a));
    b.setGradFiltersEnabled(false);
    EXPECT_FALSE(b.IsEqual(&a));
    QLMVParams three(3);
    EXPECT_FALSE(three.IsEqual(&a));
    three.CopyParams(&a);  // the first three layers
    EXPECT_EQ(three.params[2].TCC, a.params[2].TCC);
}

// The UiLanguage objects sit in inner blocks because their destructor removes the setting; the
// check after the blocks needs it gone to see the system locale.
TEST(EnvironmentForPresets, LanguageFilesAndModels) {
    {
        UiLanguage language("pt-BR");
        EXPECT_EQ(Environment::languageIsoCode(), "pt");
    }
    {
        UiLanguage language("fr-CA");
        EXPECT_EQ(Environment::languageIsoCode(), "fr");
    }
    EXPECT_EQ(Environment::languageIsoCode(), QLocale::system().bcp47Name().split('-').first());
    EXPECT_EQ(Environment::presetExtension(), ".preset");
    EXPECT_EQ(Environment::presetsLocation(), Environment::lumoraSharedLocation() + "/presets/");
    EXPECT_TRUE(Environment::m_hideSubcategoryPresets);

    // With no holder set, 12345 counts as available. With a holder that found no models it does
    // not, while 20211221 still does.
    EXPECT_TRUE(Environment::hasModelForSDuid(12345));
    SDEngineHolder holder(false, QString());  // no library: no models found
    Environment::setSDEngineHolder(&holder);
    EXPECT_TRUE(Environment::hasModelForSDuid(20211221));
    EXPECT_FALSE(Environment::hasModelForSDuid(12345));
    // The holder is a local object, so Environment must let go of its address before the test
    // returns.
    Environment::setSDEngineHolder(nullptr);
}
