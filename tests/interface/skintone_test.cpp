/*
 * Checks the automatic skin tone table, the GUID helpers, the skin tone fields of a profile and
 * the choice of LUTs from a correction. The profile test depends on its order: it reads while no
 * image parameters are attached, attaches them, writes, and reads the values back.
 */
#include "skintone.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imageparam.h"

namespace {

TEST(Skintone, TableAndOutOfRangeTypes) {
    int lut, exposure;
    EXPECT_STREQ(LMV_GetAutoSkintoneParameters(0, &lut, &exposure),
                 "27f532d12bdd50b07dffed309d51742c");
    EXPECT_EQ(lut, 35);
    EXPECT_EQ(exposure, 10);
    EXPECT_STREQ(LMV_GetAutoSkintoneParameters(11, &lut, &exposure),
                 "dbc0d21cf6e12524d93efe9e20a84f78");
    EXPECT_EQ(exposure, -20);
    // The table ends at type 11; one step past either end must reset both outputs, which still
    // hold the values of the last valid type.
    for (int type : {12, -1}) {
        EXPECT_STREQ(LMV_GetAutoSkintoneParameters(type, &lut, &exposure),
                     "00000000000000000000000000000000");
        EXPECT_EQ(lut, 0);
        EXPECT_EQ(exposure, 0);
    }
}

TEST(Skintone, GuidHelpers) {
    char zeros[32] = {0};
    EXPECT_TRUE(compareGuid("00000000000000000000000000000000", zeros));
    EXPECT_TRUE(
        compareGuid("27f532d12bdd50b07dffed309d51742c", "27f532d12bdd50b07dffed309d51742c"));
    EXPECT_FALSE(
        compareGuid("27f532d12bdd50b07dffed309d51742c", "27dabe895ae91a22817389c0749aa70a"));
    char copy[33] = {0};
    // The source runs on past 32 characters; only 32 are copied, and the zeroed 33rd byte ends the
    // string.
    copyGuid(copy, "64ee352e66c75c1cc76fdd4a17c54db4xyz");
    EXPECT_STREQ(copy, "64ee352e66c75c1cc76fdd4a17c54db4");
}

TEST(Skintone, ProfileAccessors) {
    LMVPROFILE profile{};
    int type, red, blue;
    EXPECT_EQ(LMV_GetSkintoneType(&profile), -1);
    LMV_GetSkintoneAicolorDetection(&profile, &type, &red, &blue);
    EXPECT_EQ(type, -1);
    // The values read back below live in the image parameters, attached here by hand and freed by
    // the test at the end.
    profile.imageParams = NewImageParam();
    ASSERT_NE(profile.imageParams, nullptr);
    LMV_SetSkintoneAicolorDetection(&profile, 7, -12, 30);
    EXPECT_EQ(LMV_GetSkintoneType(&profile), 7);
    LMV_GetSkintoneAicolorDetection(&profile, &type, &red, &blue);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(red, -12);
    EXPECT_EQ(blue, 30);
    EXPECT_EQ(profile.imageParams->aicolorGamma, 1.0);
    EXPECT_EQ(profile.imageParams->aicolorValid, 1);
    FreeImageParam(profile.imageParams);
}

TEST(Skintone, ReadLutCopiesChosenEntries) {
    tagCorrection c;
    InitCorrectionParam(&c);
    char longGuid[] = "27f532d12bdd50b07dffed309d51742c.cube";
    c.boutLUT = 1;
    c.iOutLUTstrength = 80;
    // The size counts the closing zero; only the first 32 characters reach the selection.
    c.outLUT = {static_cast<int32_t>(sizeof longGuid), longGuid};
    c.binLUT = 1;
    c.iInLUTstrength = 20;
    char shortText[] = "abc";
    c.inLUT = {4, shortText};
    LMVLUTSELECTION sel;
    // A filler byte in every field shows afterwards which entries ReadLUT left alone.
    std::memset(&sel, 'x', sizeof sel);
    ReadLUT(&c, &sel, false, true, true);
    EXPECT_EQ(std::memcmp(sel.lutOutput.guid, "27f532d12bdd50b07dffed309d51742c", 32), 0);
    EXPECT_EQ(sel.lutOutput.strength, 80);
    EXPECT_EQ(std::memcmp(sel.lutInputCorrective.guid, "00000000000000000000000000000000", 32), 0);
    EXPECT_EQ(sel.lutInputSky.guid[0], 'x');  // not chosen
}

}  // namespace
