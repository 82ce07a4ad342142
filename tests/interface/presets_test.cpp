/*
 * Checks how preset XML becomes correction parameters and preset lists. Most tests wrap a few
 * elements in a one-profile document with profile, parse it with read into an LMVPARAM and look at
 * the resulting fields, so they cover defaults, value conversion and the group switches that
 * override single settings. The others call ImportPresetFromStream, which returns a linked list
 * that the caller releases from its head with ReleaseLMVPRESET. Error codes are checked for both
 * routes.
 */
#include "presets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string profile(const std::string& correction, const std::string& extra = "") {
    // extra lands beside the correction block, not inside it, which is where profile-level
    // elements such as LMVersion belong.
    return "<profiles><profile><names><name lang=\"en\">English</name>"
           "<name lang=\"user\">Mine</name></names>" +
           extra + "<correction>" + correction + "</correction></profile></profiles>";
}

int read(const std::string& xml, LMVPARAM& out) {
    // Returns the parser's code unchanged; 0 means success.
    return LMV_ReadPresetsFromStream(&out, xml.c_str());
}

TEST(Presets, DefaultsOfAnEmptyCorrectionBlock) {
    LMVPARAM p;
    // An empty block is valid and gives a complete set of defaults, not zeros.
    ASSERT_EQ(read(profile(""), p), 0);
    EXPECT_EQ(p.core.bEnabled, 1);
    EXPECT_EQ(p.core.eTintMode, 3);
    EXPECT_FLOAT_EQ(p.core.fTintScale, 0.5f);
    EXPECT_EQ(p.core.iStrength, 80);
    EXPECT_EQ(p.core.iContrast, 93);
    EXPECT_EQ(p.core.bContrast, 1);
    EXPECT_EQ(p.core.iMaxStrength, 100);
    EXPECT_FLOAT_EQ(p.core.fSharpenScale, 0.6f);
    EXPECT_EQ(p.core.bDynamicRange, 1);
    EXPECT_EQ(p.core.bInfrared, 1);  // version 0: follows bGroupSkin (default on)
    EXPECT_EQ(p.fb.colorSkinToning, 0xFFF5BCA9u);
    EXPECT_FLOAT_EQ(p.dp2.fGamma, 1.0f);
}

TEST(Presets, ConversionsOfValues) {
    LMVPARAM p;
    ASSERT_EQ(read(profile("<tintScale>75</tintScale><tintOn>true</tintOn>"
                           "<whiteBalanceType>1</whiteBalanceType><tintMethod>2</tintMethod>"
                           "<iFidelity>37.9</iFidelity><TCC>abc</TCC><contrast></contrast>"
                           "<sharpenOn>yes</sharpenOn><colorBlush>73014444031</colorBlush>"
                           "<bSelectiveColor>true</bSelectiveColor>"
                           "<SelectiveColor1>330|340|20|30|0|-100|0</SelectiveColor1>"
                           "<SelectiveColor3>1|2|3</SelectiveColor3>"),
                   p),
              0);
    // Percentages are stored as fractions: 75 becomes 0.75.
    EXPECT_FLOAT_EQ(p.core.fTintScale, 0.75f);
    EXPECT_EQ(p.core.bAbnormalTintRemoval, 1);
    EXPECT_EQ(p.core.eTintMode, 2);  // the later element wins
    // The text is cut to a whole number before the division by 100, so 37.9 gives 0.37 and not
    // 0.379.
    EXPECT_FLOAT_EQ(p.core.fDCF, 0.37f);
    // Text that is not a number gives 0.
    EXPECT_EQ(p.core.iVibrancy, 0);
    // An element that is present but empty gives 0, not the default of 93 that applies when it is
    // missing.
    EXPECT_EQ(p.core.iContrast, 0);
    // The word yes does not count as true.
    EXPECT_EQ(p.core.bSharpen, 0);
    // The number needs more than 32 bits and only the low 32 are kept. It is 17 * 2^32 - 1, so the
    // result is 0xFFFFFFFF.
    EXPECT_EQ(p.fb.colorBlush, static_cast<uint32_t>(73014444031LL & 0xFFFFFFFF));
    EXPECT_EQ(p.core.bSelectiveColor, 1);
    // The digit in the element name is the array index, and the seven values fill the entry in
    // order, with r first and S sixth.
    EXPECT_EQ(p.core.selectiveColor[1].r, 330);
    EXPECT_EQ(p.core.selectiveColor[1].S, -100);
    // Three values instead of seven: r stays 0 rather than becoming 1, so a short list is dropped
    // as a whole.
    EXPECT_EQ(p.core.selectiveColor[3].r, 0);
    EXPECT_EQ(p.core.selectiveColor[3].p, 0);
}

TEST(Presets, ToneGroupOffClearsToneFields) {
    LMVPARAM p;
    // The group switch comes first in the text and the settings after it, yet it still wins. It
    // therefore has to be applied once the whole block has been read, and explicit values such as
    // strength 90 are lost.
    ASSERT_EQ(read(profile("<bGroupTone>false</bGroupTone><contrastOn>true</contrastOn>"
                           "<lightDiffusionOn>true</lightDiffusionOn>"
                           "<bLocalContrast>true</bLocalContrast><strength>90</strength>"
                           "<MinStrength>10</MinStrength>"),
                   p),
              0);
    EXPECT_EQ(p.core.bContrast, 0);
    EXPECT_EQ(p.core.bLightDiffusion, 0);
    EXPECT_EQ(p.core.bLocalContrast, 0);
    EXPECT_EQ(p.core.iStrength, 0);
    EXPECT_EQ(p.core.bUseAutomaticStrengthSelection, 0);
    EXPECT_EQ(p.core.bUseFAE, 0);
    EXPECT_EQ(p.core.eAggressiveness, 0);
    EXPECT_EQ(p.core.iMaxStrength, 0);
    EXPECT_EQ(p.core.iMinStrength, 0);
}

TEST(Presets, SkinGroupsDependOnTheFormatVersion) {
    const std::string block =
        "<skinDepthOn>true</skinDepthOn><skinToneCorrectionOn>true"
        "</skinToneCorrectionOn><skinDepthBias>3</skinDepthBias>";
    LMVPARAM p;
    // From the text alone skin depth and tone correction are on, but in version 6 both also need
    // bGroupSkintone, which is off when missing.
    ASSERT_EQ(read(profile(block, "<LMVersion>6</LMVersion>"), p), 0);
    EXPECT_EQ(p.core.eBiasMode, 0);
    EXPECT_EQ(p.core.bInfrared, 0);
    ASSERT_EQ(
        read(profile(block + "<bGroupSkintone>true</bGroupSkintone>", "<LMVersion>6</LMVersion>"),
             p),
        0);
    EXPECT_EQ(p.core.eBiasMode, 3);
    EXPECT_EQ(p.core.bInfrared, 1);
    // Version 5 has no need of bGroupSkintone. p still holds bInfrared 1 from the previous read,
    // so the 0 below shows that a read rewrites the field.
    ASSERT_EQ(
        read(profile(block + "<bGroupSkin>false</bGroupSkin>", "<LMVersion>5</LMVersion>"), p), 0);
    EXPECT_EQ(p.core.eBiasMode, 3);  // follows bGroupTone
    EXPECT_EQ(p.core.bInfrared, 0);  // follows bGroupSkin
}

TEST(Presets, DynamicRangeMode) {
    // Mode 2 is off. Mode 1 is on only while the tone group is on together with exposure or
    // contrast; turning off exposure alone is not enough, since contrast is on by default. Mode 0
    // stays on even without the tone group.
    struct Case {
        const char* xml;
        int expected;
    } cases[] = {
        {"<iDynamicRangeMode>2</iDynamicRangeMode>", 0},
        {"<iDynamicRangeMode>1</iDynamicRangeMode>", 1},
        {"<iDynamicRangeMode>1</iDynamicRangeMode><exposureOn>false</exposureOn>"
         "<contrastOn>false</contrastOn>",
         0},
        {"<iDynamicRangeMode>1</iDynamicRangeMode><exposureOn>false</exposureOn>", 1},
        {"<iDynamicRangeMode>1</iDynamicRangeMode><bGroupTone>false</bGroupTone>", 0},
        {"<iDynamicRangeMode>0</iDynamicRangeMode><bGroupTone>false</bGroupTone>", 1},
    };
    for (const Case& c : cases) {
        LMVPARAM p;
        ASSERT_EQ(read(profile(c.xml), p), 0);
        EXPECT_EQ(p.core.bDynamicRange, c.expected) << c.xml;
    }
}

TEST(Presets, ProfilesWithoutCorrectionAreDroppedUnlessMapped) {
    // Starts non-zero, so a successful import must set it to 0.
    int error = 1;
    tagLMVPRESET* list = ImportPresetFromStream(
        "<profiles><profile><uid>1</uid></profile><profile><mapto>4</mapto></profile>"
        "<profile><uid>3</uid><correction/></profile></profiles>",
        &error);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(error, 0);
    // The first profile is gone, and the remaining two keep their document order.
    EXPECT_EQ(list->mapto, 4);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->uid, 3);
    EXPECT_EQ(list->next->next, nullptr);
    ReleaseLMVPRESET(list);

    list = ImportPresetFromStream("<profiles><profile><uid>1</uid></profile></profiles>", &error);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(error, LMV_ERR_NO_PRESET);
}

TEST(Presets, GroupsNamesAndLayers) {
    const char* xml =
        "<profiles>"
        "<group uuid=\"7\"><names><name lang=\"en\">First</name></names>"
        "<profile><correction/></profile></group>"
        "<group uuid=\"9\"><names><name lang=\"en\">Second</name><name lang=\"user\">Mine</name>"
        "</names><default_uid>12</default_uid>"
        "<profile><names><name lang=\"en\">P</name></names><correction/>"
        "<correctionLayer2><bFinishTemp>true</bFinishTemp><iFinishTemp>-20</iFinishTemp>"
        "<mask.type>2</mask.type><mask.feather>0.25</mask.feather><outLUT>a/b.cube</outLUT>"
        "</correctionLayer2></profile></group>"
        "</profiles>";
    int error = 1;
    tagLMVPRESET* list = ImportPresetFromStream(xml, &error);
    ASSERT_NE(list, nullptr);
    // Only the profile of the second group is in the list although the first group has a valid
    // one. The name marked user is preferred to the English one, while P shows the fallback to
    // English.
    EXPECT_STREQ(list->groupName.text, "Mine");
    EXPECT_STREQ(list->name.text, "P");
    EXPECT_EQ(list->groupUuid, 9);
    EXPECT_EQ(list->groupDefaultUid, 12);
    // Elements count layers from 1 and the array from 0, so correctionLayer2 fills layers[1].
    EXPECT_EQ(list->layers[1].finishing.bTemp, 1);
    EXPECT_EQ(list->layers[1].finishing.iTemp, -20);
    EXPECT_EQ(list->layers[1].mask.type, 2);
    EXPECT_FLOAT_EQ(list->layers[1].mask.feather, 0.25f);
    EXPECT_STREQ(list->layers[1].outLUT.text, "a/b.cube");
    EXPECT_EQ(list->next, nullptr);
    ReleaseLMVPRESET(list);

    LMVPARAM p;
    // A marker value: reading a single parameter block from a grouped document is refused, and the
    // caller's block must stay as it was.
    p.core.iStrength = 1234;
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, xml), LMV_ERR_PRESET_GROUP);
    EXPECT_EQ(p.core.iStrength, 1234);
}

TEST(Presets, ErrorCodes) {
    LMVPARAM p;
    // A file that cannot be opened, text that does not parse and well-formed text without a usable
    // profile give three different codes.
    EXPECT_EQ(LMV_ReadPresets(&p, "/nonexistent/dir/x.preset"), LMV_ERR_ENGINE);
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, ""), LMV_ERR_IMAGE);
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, "<profiles><profile>"), LMV_ERR_IMAGE);
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, "<other><profile><correction/></profile></other>"),
              LMV_ERR_NO_PRESET);
    EXPECT_EQ(LMV_ReadPresetsFromStream(&p, "<profiles/>"), LMV_ERR_NO_PRESET);

    const std::string path = testing::TempDir() + "/one.preset";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(profile("<strength>42</strength>").c_str(), f);
    // Closing flushes the text to disk, which must happen before the preset is read back by path.
    std::fclose(f);
    EXPECT_EQ(LMV_ReadPresets(&p, path.c_str()), 0);
    EXPECT_EQ(p.core.iStrength, 42);
    std::remove(path.c_str());
}

TEST(Presets, LongNamesAreCut) {
    // The name is cut to 1023 characters, which with the terminating zero makes 1024 bytes.
    std::string name(3000, 'n');
    int error = 0;
    tagLMVPRESET* list =
        ImportPresetFromStream(("<profiles><profile><names><name lang=\"en\">" + name +
                                "</name></names><correction/></profile></profiles>")
                                   .c_str(),
                               &error);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list->name.text).size(), 1023u);
    ReleaseLMVPRESET(list);
}

}  // namespace
