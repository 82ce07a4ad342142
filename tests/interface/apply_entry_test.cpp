/*
 * Exercises LMV_Apply and ApplySingleLayer from end to end on synthetic photos. The usual path is
 * to analyse a photo into a profile, build a parameter set, apply it in place, then compare pixels
 * and the returned status with copies taken beforehand. Negative results are refusals or a cancel;
 * other results pack one status byte per stage, which packed rebuilds. Profile and parameter set
 * are shared state: several tests check what a call may write into them and that one profile can
 * serve repeated corrections. Copies of a photo have to be made before it is corrected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "auto_strength.h"
#include "background.h"
#include "calc_images.h"
#include "imageparam.h"
#include "lmv_internal.h"
#include "noise_detect.h"

namespace {

// Noise sits in the lowest byte, then core, fb and re. For example, packed(3, 2, 4, 7) is
// 0x07040203, and a bare 7 is a noise status with the other stages at zero.
int packed(int noise, int core, int fb, int re) {
    return noise | core << 8 | fb << 16 | re << 24;
}

// Returns a raw profile that the caller has to own; the tests here hand it straight to a
// ProfileHandle.
LMVPROFILE* analyse(TestPhoto& photo, LMVENGINE* engine, unsigned flags = LMV_CALC_CORE) {
    return LMV_Calc(&photo.image, nullptr, engine, flags, -1, nullptr, nullptr, nullptr, 1,
                    nullptr);
}

LMVPARAM defaultSet() {
    LMVPARAM p;
    LMV_SetParam(&p, 7);
    return p;
}

// Compares whole buffers, so row padding and alpha count as well as colour.
bool samePixels(const TestPhoto& a, const TestPhoto& b) {
    return a.pixels == b.pixels;
}

TEST(ApplyEntry, StatusCodesBeforeAnyPixelIsTouched) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    const TestPhoto original(photo);
    EngineHandle e;
    ProfileHandle p(analyse(photo, e.engine));
    LMVPARAM param = defaultSet();
    EXPECT_EQ(LMV_Apply(nullptr, e.engine, p.profile, &param, nullptr, 100, nullptr), -4);
    // Copies only the descriptor, which still points at the photo's samples. Each check starts
    // again from a fresh copy so that a single field is wrong at a time.
    LMVIMAGE bad = photo.image;
    bad.data = nullptr;
    EXPECT_EQ(LMV_Apply(&bad, e.engine, p.profile, &param, nullptr, 100, nullptr), -4);
    // Formats run from 0 to 7, so 8 is the first value past the end.
    for (int format : {8, -1, 1000}) {
        bad = photo.image;
        bad.format = format;
        EXPECT_EQ(LMV_Apply(&bad, e.engine, p.profile, &param, nullptr, 100, nullptr), -5);
    }
    bad = photo.image;
    // A row of 160 RGB8 pixels needs 480 bytes, so a stride of 10 cannot hold one.
    bad.stride = 10;
    EXPECT_EQ(LMV_Apply(&bad, e.engine, p.profile, &param, nullptr, 100, nullptr), -5);
    EXPECT_EQ(LMV_Apply(&photo.image, e.engine, nullptr, &param, nullptr, 100, nullptr), -1);
    EXPECT_EQ(LMV_Apply(&photo.image, e.engine, p.profile, nullptr, nullptr, 100, nullptr), -1);
    EXPECT_EQ(LMV_Apply(&photo.image, nullptr, p.profile, &param, nullptr, 100, nullptr), -2);
    EXPECT_TRUE(samePixels(photo, original));
}

TEST(ApplyEntry, CorrectsAndReportsProgressInQuarters) {
    TestPhoto photo(320, 240, LMV_FMT_RGB8);
    const TestPhoto original(photo);
    EngineHandle e;
    ProfileHandle p(analyse(photo, e.engine));
    ASSERT_EQ(p->coreStatus, 0);
    LMVPARAM param = defaultSet();
    ProgressLog::reset();
    EXPECT_EQ(
        LMV_Apply(&photo.image, e.engine, p.profile, &param, ProgressLog::record, 100, nullptr), 0);
    // Reports start at 1 and go up by 25, with the last one held to 100 instead of 101.
    EXPECT_EQ(ProgressLog::reports(), (std::vector<int>{1, 26, 51, 76, 100}));
    EXPECT_FALSE(samePixels(photo, original));
}

TEST(ApplyEntry, CancelAtAnyReportStops) {
    EngineHandle e;
    for (int at : {1, 26, 51, 76, 100}) {
        TestPhoto photo(160, 120, LMV_FMT_RGB8);
        ProfileHandle p(analyse(photo, e.engine));
        // A shallow copy: the comparison below covers the statuses and block pointers in the
        // profile, not the contents of the blocks.
        const LMVPROFILE before = *p.profile;
        LMVPARAM param = defaultSet();
        ProgressLog::reset(at);
        EXPECT_EQ(
            LMV_Apply(&photo.image, e.engine, p.profile, &param, ProgressLog::record, 100, nullptr),
            -3)
            << at;
        EXPECT_EQ(ProgressLog::reports().back(), at);
        // A cancelled correction leaves the analysis statuses as they were.
        EXPECT_EQ(std::memcmp(&before, p.profile, sizeof before), 0);
    }
}

TEST(ApplyEntry, LayerProgressIsSpreadOverTheLayers) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(analyse(photo, e.engine));
    LMVPARAM param = defaultSet();
    ProgressLog::reset();
    // This is layer 1 of 2, so it reports in the upper half: it starts at 51, steps by 12 (50 / 4
    // in whole numbers) and ends on 100.
    EXPECT_GE(ApplySingleLayer(&photo.image, e.engine, p.profile, &param, ProgressLog::record, 1,
                               100, 1, 2),
              0);
    EXPECT_EQ(ProgressLog::reports(), (std::vector<int>{51, 63, 75, 87, 100}));
    // A layer count of zero is refused.
    EXPECT_EQ(ApplySingleLayer(&photo.image, e.engine, p.profile, &param, nullptr, 1, 100, 0, 0),
              -1);
}

TEST(ApplyEntry, FailedAnalysisStatusesComeBackPacked) {
    EngineHandle e;
    {
        TestPhoto photo(160, 120, LMV_FMT_RGB8);
        // Cancels the analysis itself at report 50, which leaves a profile whose stages carry
        // failure statuses.
        ProgressLog::reset(50);
        ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, 0xF, -1, nullptr, nullptr,
                                 ProgressLog::record, 1, nullptr));
        const TestPhoto before(photo);
        LMVPARAM param = defaultSet();
        param.nr.bEnabled = 1;
        EXPECT_EQ(LMV_Apply(&photo.image, e.engine, p.profile, &param, nullptr, 100, nullptr),
                  packed(3, 2, 4, 7));
        EXPECT_TRUE(samePixels(photo, before));  // no noise removal, no core correction
        EXPECT_EQ(p->coreStatus, 2);
    }
    {
        TestPhoto tiny(20, 100, LMV_FMT_RGB8);
        ProfileHandle p(analyse(tiny, e.engine, 0xF));
        LMVPARAM param = defaultSet();
        // The analysis stopped before it made image parameters: the profile is refused.
        EXPECT_EQ(LMV_Apply(&tiny.image, e.engine, p.profile, &param, nullptr, 100, nullptr), -1);
        // A single layer still reports the analysis statuses.
        EXPECT_EQ(ApplySingleLayer(&tiny.image, e.engine, p.profile, &param, nullptr, 1, 100, 0, 1),
                  packed(3, 6, 4, 7));
    }
}

TEST(ApplyEntry, UnanalysedCoreIsNeverCorrected) {
    // The profile holds zero-filled image parameters; they must not drive a correction.
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    const TestPhoto original(photo);
    EngineHandle e;
    ProfileHandle p(analyse(photo, e.engine, 0));
    LMVPARAM param = defaultSet();
    // The result is 0 even though the stored core status is 1: a stage that was not analysed is
    // skipped, not reported as a failure.
    EXPECT_EQ(LMV_Apply(&photo.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    EXPECT_TRUE(samePixels(photo, original));
    EXPECT_EQ(p->coreStatus, 1);
}

TEST(ApplyEntry, AnalysisWithoutItsLocalContrastCacheReportsACoreFailure) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(analyse(photo, e.engine));
    // Only the cache flag is cleared, while the core status still says success. The failure
    // therefore shows in the returned value alone, and the profile keeps its 0.
    p->imageParams->localContrastValid = 0;
    LMVPARAM param = defaultSet();
    EXPECT_EQ(LMV_Apply(&photo.image, e.engine, p.profile, &param, nullptr, 100, nullptr),
              packed(0, 4, 0, 0));
    EXPECT_EQ(p->coreStatus, 0);
}

TEST(ApplyEntry, RepeatedCorrectionsFromOneProfileGiveTheSameResult) {
    EngineHandle e;
    TestPhoto photo(200, 150, LMV_FMT_BGR8);
    ProfileHandle p(analyse(photo, e.engine));
    TestPhoto a(photo), b(photo);
    LMVPARAM param = defaultSet();
    // Image a goes through a disabled pass and then a normal one, image b through the normal one
    // only. They match only if the disabled pass changed neither the pixels nor the profile.
    param.core.bEnabled = 0;
    EXPECT_EQ(LMV_Apply(&a.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    param = defaultSet();
    EXPECT_EQ(LMV_Apply(&a.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    EXPECT_EQ(LMV_Apply(&b.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    EXPECT_TRUE(samePixels(a, b));  // a disabled core pass did not switch the next one off
}

TEST(ApplyEntry, AutomaticStrengthIsWrittenBackAndNothingElse) {
    TestPhoto photo(320, 240, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(analyse(photo, e.engine));
    LMVPARAM param = defaultSet();
    ASSERT_TRUE(param.core.bUseAutomaticStrengthSelection);
    // The minimum used below is 0, so this value cannot be a real choice.
    param.core.iStrength = -12345;
    LMVPARAM before = param;
    EXPECT_EQ(LMV_Apply(&photo.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    const LMIMAGEPARAM* r = p->imageParams;
    const int chosen = getAutoStrength(r, 1, 2, 0, 3, 0.49f, 125, 0);
    EXPECT_EQ(param.core.iStrength, chosen);
    // Levels out the one field that may change, so a difference in any other byte fails the
    // comparison.
    before.core.iStrength = param.core.iStrength;
    EXPECT_EQ(std::memcmp(&before, &param, sizeof param), 0);
}

TEST(ApplyEntry, AutomaticValuesWithoutDetectionAreRefusedButTheBackgroundGrows) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    const TestPhoto original(photo);
    EngineHandle e;
    ProfileHandle p(analyse(photo, e.engine));
    LMVPARAM param = defaultSet();
    param.dp2.bAuto = 1;
    param.dp2.bEnabled = 1;
    LMVBGPROFILE* bg = LMV_CreateBGProfile();
    // The background is updated before the automatic values are checked, so its count goes up even
    // though the correction is refused and the pixels stay.
    EXPECT_EQ(LMV_Apply(&photo.image, e.engine, p.profile, &param, nullptr, 100, bg), -13);
    EXPECT_TRUE(samePixels(photo, original));
    EXPECT_EQ(bg->count, 1);
    EXPECT_GT(bg->red + bg->green + bg->blue, 0.0);
    // Without image parameters the background is left alone.
    ReleaseLMVBlock(p->imageParams);
    // Cleared after the release so that the profile is not left with a dangling pointer.
    p->imageParams = nullptr;
    EXPECT_EQ(LMV_Apply(&photo.image, e.engine, p.profile, &param, nullptr, 100, bg), -1);
    EXPECT_EQ(bg->count, 1);
    LMV_ReleaseBGProfile(bg);
}

TEST(ApplyEntry, FillAiAutoValues) {
    LMVPARAM param = defaultSet();
    EXPECT_EQ(LMV_FillAiAutoValues(&param, nullptr), -1);
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(analyse(photo, e.engine));
    LMIMAGEPARAM* r = p->imageParams;

    // dp2 off: an automatic request without detection is passed over.
    param.dp2.bAuto = 1;
    EXPECT_EQ(LMV_FillAiAutoValues(&param, p.profile), 0);
    EXPECT_EQ(param.dp2.bAuto, 1);

    r->aicolorValid = 1;
    // Fractions are cut toward zero, not rounded: 12.9 gives 12 and -7.7 gives -7.
    r->aicolorRed = 12.9;
    r->aicolorBlue = -7.7;
    // Gamma is held between 0.3 and 4.0, so 9.0 becomes 4.0 and the 0.1 further down becomes 0.3.
    r->aicolorGamma = 9.0;
    r->aicolorSaturation = 3.5;
    EXPECT_EQ(LMV_FillAiAutoValues(&param, p.profile), 0);
    EXPECT_EQ(param.dp2.bAuto, 0);
    EXPECT_EQ(param.dp2.iDeltaR, 12);
    EXPECT_EQ(param.dp2.iDeltaB, -7);
    EXPECT_EQ(param.dp2.fGamma, 4.0f);
    EXPECT_EQ(param.dp2.iSaturation, 3);
    // A successful fill clears the flag, so it has to be set again before another fill.
    param.dp2.bAuto = 1;
    r->aicolorGamma = 0.1;
    LMV_FillAiAutoValues(&param, p.profile);
    EXPECT_EQ(param.dp2.fGamma, 0.3f);

    struct Case {
        int type, lut, exposure;
    } cases[] = {{0, 8, 6},   {1, 10, 5},    {4, 0, 7}, {7, 5, 0},
                 {9, 15, -7}, {11, 20, -10}, {12, 0, 0}};
    for (const Case& c : cases) {
        // Each fill overwrites the skin tone strengths and clears the automatic flag, so the set
        // is rebuilt for every type. The inputs stay the same, which leaves the type as the only
        // cause of the different results.
        param = defaultSet();
        param.core.bSkintoneAuto = 1;
        param.core.iSkintoneAutoStrength = 50;
        param.core.iSkintoneStrengthLut = 16;
        param.core.iSkintoneStrengthExposure = 13;
        r->skintoneType = c.type;
        EXPECT_EQ(LMV_FillAiAutoValues(&param, p.profile), 0);
        EXPECT_EQ(param.core.bSkintoneAuto, 0);
        EXPECT_EQ(param.core.iSkintoneType, c.type);
        EXPECT_EQ(param.core.iSkintoneStrengthLut, c.lut) << c.type;
        EXPECT_EQ(param.core.iSkintoneStrengthExposure, c.exposure) << c.type;
    }
    param.core.bSkintoneAuto = 1;
    // With no skin type found, an automatic request cannot be met and is refused.
    r->skintoneType = -1;
    EXPECT_EQ(LMV_FillAiAutoValues(&param, p.profile), -13);
}

TEST(ApplyEntry, NoiseRemovalStatusesArePacked) {
    EngineHandle e;
    // A flat image has no measured profile: removal is asked for and cannot run.
    std::vector<uint8_t> flat(256 * 256 * 3, 128);
    LMVIMAGE grey{256, 256, 256 * 3, LMV_FMT_RGB8, flat.data()};
    ProfileHandle p(LMV_Calc(&grey, nullptr, e.engine, LMV_CALC_NOISE, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    ASSERT_NE(p->noiseBlock, nullptr);
    LMVPARAM param = defaultSet();
    // The core stage was not analysed here; with it off, the returned value holds the noise status
    // alone.
    param.core.bEnabled = 0;
    param.nr.bEnabled = 1;
    EXPECT_EQ(LMV_Apply(&grey, e.engine, p.profile, &param, nullptr, 100, nullptr), 7);
    param.nr.bEnabled = 0;
    EXPECT_EQ(LMV_Apply(&grey, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    EXPECT_EQ(p->noiseStatus, 7);  // the analysis status stays

    // A measured photograph is filtered.
    TestPhoto photo(320, 240, LMV_FMT_RGB8);
    ProfileHandle q(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_NOISE | LMV_CALC_CORE, 400,
                             nullptr, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(q->noiseBlock, nullptr);
    ASSERT_EQ(q->noiseStatus, 0);
    // Falls back to preset 0 when preset 4 was not detected for this photo; the assertion below
    // stops the test if neither can be used.
    const int preset = LMV_IsNoiseDetected(q.profile, 4) ? 4 : 0;
    ASSERT_TRUE(LMV_IsNoiseDetected(q.profile, preset));
    const TestPhoto before(photo);
    // The core pass is still off in this set, so it cannot be what changes the pixels.
    param.nr.bEnabled = 1;
    param.nr.iPreset = preset;
    EXPECT_EQ(LMV_Apply(&photo.image, e.engine, q.profile, &param, nullptr, 100, nullptr), 0);
    EXPECT_FALSE(samePixels(photo, before));
}

TEST(ApplyEntry, OpacityBlendsColourSamplesAndKeepsAlpha) {
    EngineHandle e;
    for (int format : {LMV_FMT_RGBA8, LMV_FMT_RGBA16, LMV_FMT_BGR16}) {
        TestPhoto photo(200, 150, format);
        ProfileHandle p(analyse(photo, e.engine));
        ASSERT_EQ(p->coreStatus, 0);
        TestPhoto full(photo), half(photo);
        LMVPARAM param = defaultSet();
        ASSERT_GE(ApplySingleLayer(&full.image, e.engine, p.profile, &param, nullptr, 1, 100, 0, 1),
                  0);
        // An opacity of 40 on the same input as the full run, so each sample should lie 0.4 of the
        // way from the old value to the corrected one.
        ASSERT_GE(ApplySingleLayer(&half.image, e.engine, p.profile, &param, nullptr, 1, 40, 0, 1),
                  0);
        int is16, bgr, alpha;
        getPropertiesFromFormat(format, &is16, &bgr, &alpha);
        const int sample = is16 ? 2 : 1, bpp = sample * (alpha ? 4 : 3);
        int checked = 0, changed = 0;
        // Walks the buffer as one run of pixels, which holds only while rows have no padding
        // between them.
        for (size_t i = 0; i + bpp <= photo.pixels.size(); i += bpp)
            for (int c = 0; c < (alpha ? 4 : 3); ++c) {
                const size_t at = i + c * sample;
                auto read = [&](const TestPhoto& t) {
                    // 16-bit samples are stored low byte first: bytes 0x34, 0x12 read as 0x1234.
                    return is16 ? t.pixels[at] | t.pixels[at + 1] << 8 : t.pixels[at];
                };
                const int was = read(photo), now = read(full), got = read(half);
                if (c == 3) {
                    EXPECT_EQ(got, was);
                    continue;
                }
                const float o = 0.4f;
                // The sum is cut, not rounded: was 101 and now 200 give 60.6 + 80 = 140.6, so 140.
                // Keep the float arithmetic in this form, as another order could land on the other
                // side of a whole number.
                ASSERT_EQ(got, static_cast<int>((1.0f - o) * was + o * now)) << format << " " << i;
                ++checked;
                changed += now != was;
            }
        // Where the correction changes nothing, the blend matches trivially, so more than a tenth
        // of the samples must really differ.
        EXPECT_GT(changed, checked / 10) << format;
    }
}

TEST(ApplyEntry, NegativeOpacityKeepsTheUncorrectedPixels) {
    EngineHandle e;
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    const TestPhoto original(photo);
    ProfileHandle p(analyse(photo, e.engine));
    LMVPARAM param = defaultSet();
    // A negative opacity is accepted and acts like 0: the call succeeds, but none of the
    // correction is mixed in.
    EXPECT_GE(ApplySingleLayer(&photo.image, e.engine, p.profile, &param, nullptr, 1, -50, 0, 1),
              0);
    EXPECT_TRUE(samePixels(photo, original));
}

TEST(ApplyEntry, BothSelectiveColourSetsAct) {
    EngineHandle e;
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    ProfileHandle p(analyse(photo, e.engine));
    LMVPARAM param;
    LMV_SetParam(&param, -1);
    const SELECTIVECOLOR allHues{0, 1, 358, 359, 0, -100, 0};  // desaturate everything
    TestPhoto first(photo), second(photo), none(photo);
    param.core.bSelectiveColor = 1;
    param.core.selectiveColor[0] = allHues;
    EXPECT_EQ(LMV_Apply(&first.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    // Resets the set so that the first selective colour block does not carry over into the second
    // run.
    LMV_SetParam(&param, -1);
    param.core.bSelectiveColor2 = 1;
    param.core.selectiveColor2[0] = allHues;
    EXPECT_EQ(LMV_Apply(&second.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    // The hue entry stays filled in and only the switch goes off, so the unchanged pixels show
    // that the switch decides.
    param.core.bSelectiveColor2 = 0;
    EXPECT_EQ(LMV_Apply(&none.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    EXPECT_FALSE(samePixels(first, photo));
    EXPECT_TRUE(samePixels(first, second));
    EXPECT_TRUE(samePixels(none, photo));
}

TEST(ApplyEntry, EveryPixelTypeIsCorrected) {
    EngineHandle e;
    for (int format = 0; format <= 7; ++format) {
        TestPhoto photo(240, 180, format, 4);
        const TestPhoto original(photo);
        ProfileHandle p(analyse(photo, e.engine, LMV_CALC_CORE | LMV_CALC_NOISE));
        ASSERT_NE(p.profile, nullptr);
        ASSERT_EQ(p->coreStatus, 0) << format;
        LMVPARAM param = defaultSet();
        const int r = LMV_Apply(&photo.image, e.engine, p.profile, &param, nullptr, 100, nullptr);
        // Ignores the noise byte but requires the other three to be zero. A negative result would
        // fail as well, because its upper bits are set.
        EXPECT_EQ(r & 0xFFFFFF00, 0) << format;
        EXPECT_FALSE(samePixels(photo, original)) << format;
        // Row padding is never written.
        for (int y = 0; y < photo.image.height; ++y)
            for (int k = 0; k < 4; ++k) {
                // Offset of one of the four padding bytes that end each row, the last row
                // included.
                const size_t at =
                    static_cast<size_t>(y) * photo.image.stride + (photo.image.stride - 4) + k;
                ASSERT_EQ(photo.pixels[at], original.pixels[at]);
            }
    }
}

TEST(ApplyEntry, LargerImageThanTheAnalysedOneIsCorrectedFromTheSameProfile) {
    EngineHandle e;
    TestPhoto small(160, 120, LMV_FMT_RGB8), big(320, 240, LMV_FMT_RGB8);
    // The second image is the one analysed, as the width of 160 below confirms, while the
    // correction runs on the 320 x 240 image.
    ProfileHandle p(LMV_Calc(&big.image, &small.image, e.engine, LMV_CALC_CORE, -1, nullptr,
                             nullptr, nullptr, 1, nullptr));
    ASSERT_EQ(p->analysedSize[0], 160);
    const TestPhoto before(big);
    LMVPARAM param = defaultSet();
    EXPECT_EQ(LMV_Apply(&big.image, e.engine, p.profile, &param, nullptr, 100, nullptr), 0);
    EXPECT_FALSE(samePixels(big, before));
}

}  // namespace
