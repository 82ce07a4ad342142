// Default, empty and RAW parameter records, the detector record and the reference defaults.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "HueRamp.h"
#include "ParamFunctions.h"
#include "QLMVPlatform.h"

namespace {

// A field that the initializer forgets keeps the 0x5A pattern. This matters for the memcmp checks
// below, which compare whole records, padding included.
LMVParams defaults(ProductLine line = ProductLine::Kestrum) {
    LMVParams p;
    std::memset(&p, 0x5A, sizeof p);  // every byte must be written
    QLMVPlatform::initializeDefaultParams(&p, line);
    return p;
}

}  // namespace

TEST(DefaultParams, CarryTheReferenceValues) {
    const LMVParams p = defaults();
    EXPECT_TRUE(p.ASSOn);
    EXPECT_FALSE(p.tintOn);
    EXPECT_EQ(p.tintMethod, 1);
    EXPECT_EQ(p.governor, 50);
    EXPECT_EQ(p.strength, 100);
    EXPECT_EQ(p.contrast, 0.5f);
    EXPECT_EQ(p.shrp_scal_1, 0.5f);
    EXPECT_EQ(p.redeye, 1);
    EXPECT_EQ(p.skinDepth, 100);
    EXPECT_EQ(p.fbSmoothType, 1);
    EXPECT_EQ(p.fbSkinToningType, 2);
    EXPECT_EQ(p.iBlackEnhance, 12);
    EXPECT_EQ(p.colorSkinToning, 0xFFF5BCA9u);
    EXPECT_EQ(p.colorBlush, 0xFFFD7171u);
    EXPECT_EQ(p.colorLipLiner, 0xFF960000u);
    EXPECT_EQ(p.bgm_iBG, 90);
    EXPECT_EQ(p.bgm_iMaskParam, 32);
    EXPECT_EQ(p.iNeutralDensity, 70);
    EXPECT_EQ(p.iDynamic, 80);
    EXPECT_EQ(p.fSharpenRadius, 1.0f);
    EXPECT_EQ(p.dp2_fGamma, 1.0f);
    EXPECT_EQ(p.LMVersion, 6);
    EXPECT_EQ(p.iPortraitLightFeather, 25);
    EXPECT_FALSE(p.bSkipped);
    EXPECT_TRUE(isZeroGuid(p.inLUT));
    EXPECT_TRUE(isZeroGuid(p.guidBuiltinInlutSky));
    // GUIDs are compared in their text form, 32 lower-case hex digits, which makes a mismatch
    // readable.
    EXPECT_EQ(stringFromGuid(p.guidBuiltinInlutFoliageGreen), "7215dd55be396c262099798f7d37f084");
    EXPECT_EQ(stringFromGuid(p.guidBuiltinInlutFoliageBrown), "a5dc5b180d3e730407cdf780dd7e3a8c");
    // Walks 14 consecutive bools starting at bGroupTone, so it depends on the group switches being
    // declared side by side in LMVParams. A field of another type placed among them would shift
    // what is read here.
    const bool* groups = &p.bGroupTone;
    for (int i = 0; i < 14; ++i) EXPECT_FALSE(groups[i]) << "group switch " << i;
}

TEST(DefaultParams, SelectiveColorRangesFromIntegerRamps) {
    // In each row the four bounds lie 15 apart and wrap at 360. The first row runs 337, 352, then
    // 367 - 360 = 7, then 22, so a bound may be smaller than the one before it.
    const int expected[8][4] = {{337, 352, 7, 22},    {357, 12, 27, 42},    {37, 52, 67, 82},
                                {97, 112, 127, 142},  {157, 172, 187, 202}, {217, 232, 247, 262},
                                {257, 272, 287, 302}, {297, 312, 327, 342}};
    const LMVParams p = defaults();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const LMVP_SELECTIVECOLOR& c = p.selectiveColor[i];
        const LMVP_SELECTIVECOLOR& bw = p.selectiveColor2[i];
        EXPECT_EQ(
            (std::array<int, 4>{c.r, c.a, c.m, c.p}),
            (std::array<int, 4>{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}));
        // Compares only the first four 32-bit fields, which must be r, a, m and p. The two sets
        // share these bounds and differ in S, 0 against -100.
        EXPECT_EQ(std::memcmp(&c, &bw, 4 * sizeof(int32_t)), 0);
        EXPECT_EQ(c.H, 0);
        EXPECT_EQ(c.S, 0);
        EXPECT_EQ(c.L, 0);
        EXPECT_EQ(bw.H, 0);
        EXPECT_EQ(bw.S, -100);
        EXPECT_EQ(bw.L, 0);
    }
}

TEST(DefaultParams, OtherProductLineHasItsOwnValuesAndSixRanges) {
    const LMVParams p = defaults(ProductLine::Sorvel);
    EXPECT_EQ(p.tintScale, 0.375f);
    EXPECT_EQ(p.contrast, 0.2f);
    EXPECT_EQ(p.contrastMode, 1);
    EXPECT_EQ(p.skinDepthBias, 5);
    EXPECT_EQ(p.fbSmooth, 25);
    EXPECT_EQ(p.fbEyeEnlarge, 5);
    EXPECT_EQ(p.fbCatchlight, 35);
    EXPECT_EQ(p.fbDepthVolume, 50);
    EXPECT_EQ(p.colorBlush, 0xFF7D4040u);
    EXPECT_EQ(p.iBuiltinInLutSky, 0);
    EXPECT_EQ(p.iSkintoneAutoStrength, 20);
    EXPECT_EQ(p.governor, 50);  // unchanged from the normal defaults
    // The index does not mean the same range in both product lines: these bounds belong to entry 2
    // in the Kestrum table and to entry 1 here.
    const LMVP_SELECTIVECOLOR& r1 = p.selectiveColor[1];
    EXPECT_EQ((std::array<int, 4>{r1.r, r1.a, r1.m, r1.p}), (std::array<int, 4>{37, 52, 67, 82}));
    const LMVP_SELECTIVECOLOR& r5 = p.selectiveColor2[5];
    EXPECT_EQ((std::array<int, 5>{r5.r, r5.a, r5.m, r5.p, r5.S}),
              (std::array<int, 5>{277, 292, 307, 322, -100}));
    const LMVP_SELECTIVECOLOR zero{};
    // Six ranges are in use, yet the arrays keep eight entries. The last two must be written as
    // zero, or the fill pattern from defaults() would remain in them.
    for (int i = 6; i < 8; ++i) {
        EXPECT_EQ(std::memcmp(&p.selectiveColor[i], &zero, sizeof zero), 0);
        EXPECT_EQ(std::memcmp(&p.selectiveColor2[i], &zero, sizeof zero), 0);
    }
}

TEST(DefaultParams, EmptyLayerIsZeroExceptOpacity) {
    LMVParams p;
    std::memset(&p, 0x5A, sizeof p);
    QLMVPlatform::initializeEmptyParams(&p);
    LMVParams expected;
    // Cleared with memset so that padding bytes are zero too, since the comparison covers every
    // byte of the record.
    std::memset(&expected, 0, sizeof expected);
    expected.lmOpacity = 100;
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
}

TEST(DefaultParams, ReferenceDefaultsAreTheDefaultLayer) {
    const LMVParams p = defaults();
    EXPECT_EQ(std::memcmp(&LMV::DEFAULT_PARAMS, &p, sizeof p), 0);
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_TRUE(LMV::DEFAULT_RAW_PARAMS);
    EXPECT_EQ(LMV::DEFAULT_RAW_PARAMS->iTemperature, 6500);
    // The caller owns the record that defaultParams returns; the unique_ptr deletes it at the end
    // of the test.
    std::unique_ptr<LMVParams> owned(QLMVPlatform::defaultParams(ProductLine::Kestrum));
    EXPECT_EQ(std::memcmp(owned.get(), &p, sizeof p), 0);
}

TEST(RawParams, DefaultsLeaveTheEmbeddedLayerAlone) {
    QSharedPointer<LMVRAWParams> raw(new LMVRAWParams);
    std::memset(raw.data(), 0, sizeof(LMVRAWParams));
    // Both values differ from the layer defaults, 50 and false, so a call that also initialized
    // the embedded layer would be caught.
    raw->params.governor = 77;
    raw->params.bGroupTone = true;
    QLMVPlatform::initializeDefaultRawParams(raw);
    EXPECT_EQ(raw->params.governor, 77);
    EXPECT_TRUE(raw->params.bGroupTone);
    EXPECT_FALSE(raw->bEnabled);
    EXPECT_TRUE(raw->bLensCorrection);
    EXPECT_TRUE(raw->bExposure);
    EXPECT_EQ(raw->iHighlightRange, 25);
    EXPECT_EQ(raw->dFillRange, 0.25);
    EXPECT_EQ(raw->iSharpen, 3);
    EXPECT_TRUE(raw->bWhiteBalance);
    EXPECT_EQ(raw->iProfile, 1);
    EXPECT_EQ(raw->iTemperature, 6500);

    QLMVPlatform::initializeDefaultRawParams(QSharedPointer<LMVRAWParams>());  // ignored

    QSharedPointer<LMVRAWParams> fresh = QLMVPlatform::defaultRawParams();
    // A fresh RAW record carries an all-zero embedded layer, not the default one. Code that needs
    // layer defaults there has to initialize that layer itself.
    LMVParams zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&fresh->params, &zero, sizeof zero), 0);
    EXPECT_EQ(fresh->iTemperature, 6500);
}

TEST(Detector, ResetKeepsTheCallersFieldsAndClearsTheRest) {
    LMVDetector d = QLMVPlatform::defaultDetector();
    LMVDetector zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&d, &zero, sizeof d), 0);

    // Dirties the fields that the reset has to clear. A field added to LMVDetector needs a value
    // here as well, otherwise the comparison passes even when the reset misses it.
    d.bDone = d.bNoiseDetected = d.bNoiseDetected5 = d.bTintDetected = true;
    d.bAutoExposureDone = d.bDoneBGDetection = d.CartoonDetected = d.MonolithDetected = true;
    d.iAutoexposure = 7;
    d.rgbBG = 0x123456;
    d.CartoonDetectors[89] = 1.5f;
    d.CartoonValue = 0.25f;
    d.CartoonVersion = 1;
    d.isDarkSkin = true;
    d.sceneLabel = 42;
    QLMVPlatform::resetDetector(&d, true);

    // Starts from zero and names the exceptions: bDoBGDetection takes the value of the argument,
    // while isDarkSkin and sceneLabel survive the reset.
    LMVDetector expected = zero;
    expected.bDoBGDetection = true;
    expected.isDarkSkin = true;
    expected.sceneLabel = 42;
    EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0);
    QLMVPlatform::resetDetector(&d, false);
    EXPECT_FALSE(d.bDoBGDetection);
    // A null detector must be tolerated; the call only has to return.
    QLMVPlatform::resetDetector(nullptr, true);
}

TEST(Guid, TextFormRoundTripsAndRejectsShortText) {
    const std::string text = "0d767528652b0cc648f7a37a8cd24238";
    const LMV_GUID guid = guidFromString(text);
    // Bytes follow the text from left to right with no swapping of groups: the first pair, 0d, is
    // byte 0 and the last pair, 38, is byte 15.
    EXPECT_EQ(guid.bytes[0], 0x0d);
    EXPECT_EQ(guid.bytes[15], 0x38);
    EXPECT_EQ(stringFromGuid(guid), text);
    // Upper-case digits are read, but output is lower-case, so comparing the text forms ignores
    // the case of the input.
    EXPECT_EQ(stringFromGuid(guidFromString("0D767528652B0CC648F7A37A8CD24238")), text);
    EXPECT_EQ(stringFromGuid(guidFromString(text + "trailing")), text);
    // Thirty digits are too few, and the next text has its 32 characters but an x among them. Both
    // give the zero GUID and not a partly filled one, so a failed parse looks the same as a GUID
    // of zeros.
    EXPECT_TRUE(isZeroGuid(guidFromString("0d767528652b0cc648f7a37a8cd242")));
    EXPECT_TRUE(isZeroGuid(guidFromString("0d767528652b0cc648f7a37a8cd242x3")));
    EXPECT_TRUE(isZeroGuid(guidFromString("")));
    EXPECT_EQ(stringFromGuid(zeroGuid()), std::string(32, '0'));
}
