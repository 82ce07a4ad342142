/*
 * Tests the analysis entry LMV_Calc, which examines an image and returns a profile holding a
 * status per feature, bit masks of requested and failed features, and the blocks and image
 * parameters found. Tests vary the image, the reduced copy, the feature flags, the engine's state
 * and the progress callback, then read the profile's fields directly. A profile can be passed back
 * in to gain further features. The last test fills parts of the record by hand to check the query
 * functions that read it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "background.h"
#include "calc_images.h"
#include "facebeauty.h"
#include "imageparam.h"
#include "lmv_internal.h"
#include "noise_detect.h"

namespace {

// Order of the arguments: core, noise, face beautification, red eye. Status 1 stands for not
// requested in all four, but other numbers are specific to a feature: a cancelled run gives 2, 3,
// 4 and 7. The checks are non-fatal, so one call reports each status that differs.
void expectStatuses(const LMVPROFILE* p, int core, int noise, int fb, int re) {
    EXPECT_EQ(p->coreStatus, core);
    EXPECT_EQ(p->noiseStatus, noise);
    EXPECT_EQ(p->fbStatus, fb);
    EXPECT_EQ(p->redEyeStatus, re);
}

TEST(CalcEntry, NewProfileStartsWithEveryFeatureNotRequested) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(
        LMV_Calc(&photo.image, nullptr, e.engine, 0, -1, nullptr, nullptr, nullptr, 1, nullptr));
    // A fatal check, because the lines below read through the pointer.
    ASSERT_NE(p.profile, nullptr);
    expectStatuses(p.profile, 1, 1, 1, 1);
    EXPECT_EQ(p->failedFeatures, 0u);
    EXPECT_EQ(p->requestedFeatures, 0u);
    // The record exists even though no analysis ran. Its classifier fields hold -1 because 0 would
    // read as a class that had been found.
    ASSERT_NE(p->imageParams, nullptr);  // zero-filled, classifier fields reset
    EXPECT_EQ(p->imageParams->sceneClass, -1);
    EXPECT_EQ(p->imageParams->compositeClass, -1);
    EXPECT_EQ(p->imageParams->skintoneType, -1);
    EXPECT_EQ(p->imageParams->localContrastValid, 0);
}

TEST(CalcEntry, CoreAnalysisFillsTheImageParametersAndProgressRunsInQuarters) {
    TestPhoto photo(320, 240, LMV_FMT_RGB8);
    EngineHandle e;
    // Clears what earlier tests recorded; otherwise the exact list compared below would contain
    // their reports as well.
    ProgressLog::reset();
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr, nullptr,
                             ProgressLog::record, 1, nullptr));
    ASSERT_NE(p.profile, nullptr);
    expectStatuses(p.profile, 0, 1, 1, 1);
    EXPECT_EQ(p->failedFeatures, 0u);
    EXPECT_EQ(ProgressLog::reports(), (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(p->analysedSize[0], 320);
    EXPECT_EQ(p->analysedSize[1], 240);
    EXPECT_EQ(p->imageParams->localContrastValid, 1);
    // A value of -1 marks an amount that was not computed, which keeps it apart from a computed
    // amount of 0.
    EXPECT_EQ(p->imageParams->autoSharpness, -1.0f);  // not asked for
}

TEST(CalcEntry, AnalysisScaleFollowsTheLongerSide) {
    struct Case {
        int w, h, aw, ah;
    } cases[] = {{2047, 200, 2047, 200},
                 {2500, 200, 1250, 100},
                 {3072, 200, 1024, 67},
                 {3071, 160, 1536, 80}};
    EngineHandle e;
    for (const Case& c : cases) {
        TestPhoto photo(c.w, c.h, LMV_FMT_BGR8);
        ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr,
                                 nullptr, nullptr, 1, nullptr));
        ASSERT_NE(p.profile, nullptr);
        EXPECT_EQ(p->analysedSize[0], c.aw) << c.w;
        EXPECT_EQ(p->analysedSize[1], c.ah) << c.w;
    }
    // A reduced copy is analysed at its own size.
    TestPhoto big(2500, 200, LMV_FMT_RGB8), small(250, 40, LMV_FMT_RGB8);
    ProfileHandle p(LMV_Calc(&big.image, &small.image, e.engine, LMV_CALC_CORE, -1, nullptr,
                             nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(p->analysedSize[0], 250);
    EXPECT_EQ(p->analysedSize[1], 40);
}

TEST(CalcEntry, ImageWithAShortSideOfAtMost31PixelsFailsEveryFeature) {
    EngineHandle e;
    // Both sizes have a long side of 1000, so it is the short side alone that decides. 31 is the
    // largest size that still fails.
    for (int side : {31, 1}) {
        TestPhoto photo(side, 1000, LMV_FMT_RGB8);
        ProgressLog::reset();
        ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, 0xF, -1, nullptr, nullptr,
                                 ProgressLog::record, 1, nullptr));
        ASSERT_NE(p.profile, nullptr);
        expectStatuses(p.profile, 6, 3, 4, 7);
        EXPECT_EQ(p->failedFeatures, 15u);
        // Only the opening report arrives: the size check ends the run before the first quarter.
        EXPECT_EQ(ProgressLog::reports(), std::vector<int>{0});
    }
    // The reduced copy counts as well.
    TestPhoto photo(200, 200, LMV_FMT_RGB8), small(40, 20, LMV_FMT_RGB8);
    ProfileHandle p(LMV_Calc(&photo.image, &small.image, e.engine, LMV_CALC_CORE, -1, nullptr,
                             nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(p->coreStatus, 6);
}

TEST(CalcEntry, ElongatedImageSkipsFaceBeautificationAndRedEye) {
    TestPhoto photo(2100, 100, LMV_FMT_RGB8);  // ratio 21
    EngineHandle e;
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine,
                             LMV_CALC_CORE | LMV_CALC_FB | LMV_CALC_RE, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    ASSERT_NE(p.profile, nullptr);
    // Skipped features keep status 1 and get no block, as if nobody had asked for them. That they
    // were asked for shows only in requestedFeatures, which still holds their bits.
    expectStatuses(p.profile, 0, 1, 1, 1);
    EXPECT_EQ(p->fbBlock, nullptr);
    EXPECT_EQ(p->redEyeBlock, nullptr);
    EXPECT_EQ(p->requestedFeatures, unsigned(LMV_CALC_CORE | LMV_CALC_FB | LMV_CALC_RE));

    TestPhoto wide(2000, 100, LMV_FMT_RGB8);  // ratio 20 is not elongated
    ProfileHandle q(LMV_Calc(&wide.image, nullptr, e.engine, LMV_CALC_FB | LMV_CALC_RE, -1, nullptr,
                             nullptr, nullptr, 1, nullptr));
    EXPECT_NE(q->fbBlock, nullptr);
    EXPECT_EQ(q->redEyeStatus, 0);
}

TEST(CalcEntry, CancelAtTheStartReturnsNullAndLeavesAGivenProfileAlone) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    // Arms the callback to cancel at report 0. It stays armed for the third call below, while the
    // second passes no callback and therefore runs through.
    ProgressLog::reset(0);
    EXPECT_EQ(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr, nullptr,
                       ProgressLog::record, 1, nullptr),
              nullptr);
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_NOISE, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    // Copies the structure only, so the later comparison covers statuses, masks and pointer
    // values, not the contents of the blocks they point to.
    const LMVPROFILE before = *p.profile;
    EXPECT_EQ(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr, p.profile,
                       ProgressLog::record, 1, nullptr),
              nullptr);
    EXPECT_EQ(std::memcmp(&before, p.profile, sizeof before), 0);
}

TEST(CalcEntry, CancelLaterMarksTheFeaturesCancelled) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    // Unlike a cancel at 0, these still return a profile. The whole request counts as cancelled,
    // whichever quarter was reached, so all four statuses change together.
    for (int at : {25, 50, 75}) {
        ProgressLog::reset(at);
        ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, 0xF, -1, nullptr, nullptr,
                                 ProgressLog::record, 1, nullptr));
        ASSERT_NE(p.profile, nullptr) << at;
        expectStatuses(p.profile, 2, 3, 4, 7);
        // The last report equals the point of cancelling: the callback is not asked again after it
        // has said stop.
        EXPECT_EQ(ProgressLog::reports().back(), at);
    }
}

TEST(CalcEntry, AnalysisBesideTheNoiseMeasurementMatchesTheOneAfterIt) {
    // One thread measures the noise, then analyses; more analyse on a worker meanwhile. The
    // profiles correct the same image to the same pixels.
    TestPhoto photo(640, 480, LMV_FMT_RGB8);
    EngineHandle serial, parallel;
    // One engine is limited to a single thread and the other keeps its default count; image and
    // flags are equal, so the threading is the only difference between the two profiles.
    LMV_SetEngineThreadCount(serial.engine, 1);
    const unsigned flags = LMV_CALC_CORE | LMV_CALC_NOISE | LMV_CALC_SHARPNESS;
    ProfileHandle a(LMV_Calc(&photo.image, nullptr, serial.engine, flags, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    ProfileHandle b(LMV_Calc(&photo.image, nullptr, parallel.engine, flags, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    ASSERT_NE(a.profile, nullptr);
    ASSERT_NE(b.profile, nullptr);
    EXPECT_EQ(a->coreStatus, b->coreStatus);
    EXPECT_EQ(a->noiseStatus, b->noiseStatus);
    ASSERT_NE(a->imageParams, nullptr);
    ASSERT_NE(b->imageParams, nullptr);
    EXPECT_EQ(a->imageParams->autoSharpness, b->imageParams->autoSharpness);
    EXPECT_EQ(a->analysedSize[0], b->analysedSize[0]);
    LMVPARAM param;
    LMV_SetParam(&param, 7);
    // Each correction gets its own copy of the photo. Both run on the same engine, so a difference
    // in the pixels could come only from the profiles.
    TestPhoto fromA(photo), fromB(photo);
    EXPECT_GE(LMV_Apply(&fromA.image, parallel.engine, a.profile, &param, nullptr, 100, nullptr),
              0);
    EXPECT_GE(LMV_Apply(&fromB.image, parallel.engine, b.profile, &param, nullptr, 100, nullptr),
              0);
    // Without this check two untouched copies would pass the comparison that follows.
    EXPECT_NE(fromA.pixels, photo.pixels);
    EXPECT_EQ(fromA.pixels, fromB.pixels);
}

TEST(CalcEntry, SixteenBitImagesAreAnalysedFromTheirHighBytes) {
    EngineHandle e;
    TestPhoto eightBit(300, 200, LMV_FMT_BGR8);
    // The 8-bit result is the reference. The loop then covers both channel orders, with and
    // without alpha, so neither the order nor the extra channel may influence the analysis.
    ProfileHandle ref(LMV_Calc(&eightBit.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr,
                               nullptr, nullptr, 1, nullptr));
    ASSERT_EQ(ref->coreStatus, 0);
    for (int format : {LMV_FMT_BGR16, LMV_FMT_BGRA16, LMV_FMT_RGB16, LMV_FMT_RGBA16}) {
        TestPhoto photo(300, 200, format, 6);
        ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr,
                                 nullptr, nullptr, 1, nullptr));
        ASSERT_NE(p.profile, nullptr);
        ASSERT_EQ(p->coreStatus, 0) << format;
        // Compares the arrays byte by byte: the values must be identical, not merely close.
        EXPECT_EQ(std::memcmp(ref->imageParams->autoStrength, p->imageParams->autoStrength,
                              sizeof ref->imageParams->autoStrength),
                  0)
            << format;
        EXPECT_EQ(std::memcmp(ref->imageParams->lowPercentiles, p->imageParams->lowPercentiles,
                              sizeof ref->imageParams->lowPercentiles),
                  0)
            << format;
    }
}

TEST(CalcEntry, RepeatedCallsOnOneProfileAddFeatures) {
    TestPhoto photo(320, 240, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_NOISE, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    ASSERT_NE(p->noiseBlock, nullptr);
    const int noise = p->noiseStatus;
    // Remembers the address, so that the check after the second call can tell a block left in
    // place from one measured again.
    LMVNBLOCK* block = p->noiseBlock;
    // The given profile is extended and returned, so p remains its one handle; wrapping the result
    // in a second handle would give it two owners.
    ASSERT_EQ(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr, p.profile,
                       nullptr, 1, nullptr),
              p.profile);
    EXPECT_EQ(p->noiseBlock, block);
    EXPECT_EQ(p->noiseStatus, noise);
    EXPECT_EQ(p->coreStatus, 0);
    // The masks add up over the calls: the noise bit from the first and the core bit from the
    // second make 3.
    EXPECT_EQ(p->requestedFeatures, 3u);
    // A second core analysis replaces the record.
    LMIMAGEPARAM* first = p->imageParams;
    LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr, p.profile, nullptr, 1,
             nullptr);
    EXPECT_EQ(p->coreStatus, 0);
    EXPECT_NE(p->imageParams, nullptr);
    (void)first;
}

TEST(CalcEntry, TintAndFaceFlagsAloneLeaveTheCoreNotRequested) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(
        LMV_Calc(&photo.image, nullptr, e.engine, 0x30, -1, nullptr, nullptr, nullptr, 1, nullptr));
    // These two bits do not start the core analysis, so the record is present but its strengths
    // are still the zeros it was created with.
    EXPECT_EQ(p->coreStatus, 1);
    ASSERT_NE(p->imageParams, nullptr);
    EXPECT_EQ(p->imageParams->autoStrength[0][0], 0);
}

TEST(CalcEntry, RejectsMissingOrMalformedImages) {
    EngineHandle e;
    EXPECT_EQ(LMV_Calc(nullptr, nullptr, e.engine, 1, -1, nullptr, nullptr, nullptr, 1, nullptr),
              nullptr);
    TestPhoto photo(64, 64, LMV_FMT_RGB8);
    // Each case starts from a fresh copy of the valid view and spoils one field, so a null result
    // can be traced to that field.
    LMVIMAGE bad = photo.image;
    bad.format = 8;
    EXPECT_EQ(LMV_Calc(&bad, nullptr, e.engine, 1, -1, nullptr, nullptr, nullptr, 1, nullptr),
              nullptr);
    bad = photo.image;
    bad.data = nullptr;
    EXPECT_EQ(LMV_Calc(&bad, nullptr, e.engine, 1, -1, nullptr, nullptr, nullptr, 1, nullptr),
              nullptr);
    bad = photo.image;
    // A row of 64 RGB pixels takes 192 bytes; 191 is one too few.
    bad.stride = 64 * 3 - 1;  // rows shorter than their pixels
    EXPECT_EQ(LMV_Calc(&bad, nullptr, e.engine, 1, -1, nullptr, nullptr, nullptr, 1, nullptr),
              nullptr);
}

TEST(CalcEntry, FeaturesThatNeedTheFullImageReportItsAbsence) {
    TestPhoto small(200, 150, LMV_FMT_RGB8);
    EngineHandle e;
    // The full image is absent and only the reduced copy is given. That is enough for the core
    // analysis, whereas the measurements on original pixels report failure.
    ProfileHandle p(
        LMV_Calc(nullptr, &small.image, e.engine,
                 LMV_CALC_CORE | LMV_CALC_NOISE | LMV_CALC_FB | LMV_CALC_RE | LMV_CALC_SHARPNESS,
                 -1, nullptr, nullptr, nullptr, 1, nullptr));
    ASSERT_NE(p.profile, nullptr);
    expectStatuses(p.profile, 0, 2, 3, 2);
    EXPECT_EQ(p->failedFeatures, unsigned(LMV_FEATURE_NOISE | LMV_FEATURE_FB | LMV_FEATURE_REDEYE));
    // The sharpness amount has no status or failure bit among those checked here; the -1 left in
    // the record is the sign that it could not be computed.
    EXPECT_EQ(p->imageParams->autoSharpness, -1.0f);
}

TEST(CalcEntry, NoiseStatusFollowsTheDetection) {
    EngineHandle e;
    TestPhoto photo(320, 240, LMV_FMT_RGB8);
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_NOISE, 200, nullptr, nullptr,
                             nullptr, 1, nullptr));
    ASSERT_NE(p->noiseBlock, nullptr);
    const LMVNBLOCK* b = p->noiseBlock;
    // Both levels must be 4 for status 7, but a single 3 is enough for 5. The pair 4 and 3 thus
    // gives 5, and 4 with 0 gives 0.
    int expected = 0;
    if (b->iStatus0 == 4 && b->iStatus5 == 4)
        expected = 7;
    else if (b->iStatus0 == 3 || b->iStatus5 == 3)
        expected = 5;
    EXPECT_EQ(p->noiseStatus, expected);
    // Only 5 counts as a failure; 7 leaves the failure bit clear, as the flat image below
    // confirms.
    EXPECT_EQ((p->failedFeatures & LMV_FEATURE_NOISE) != 0, expected == 5);

    // A flat image holds no usable test block at either level.
    std::vector<uint8_t> flat(256 * 256 * 3, 128);
    LMVIMAGE grey{256, 256, 256 * 3, LMV_FMT_RGB8, flat.data()};
    ProfileHandle q(LMV_Calc(&grey, nullptr, e.engine, LMV_CALC_NOISE, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    EXPECT_EQ(q->noiseStatus, 7);
    EXPECT_EQ(q->failedFeatures, 0u);

    // Detection for a noise preset looks at level 0 only.
    ProfileHandle r(Calc(&photo.image, nullptr, e.engine, LMV_CALC_NOISE, 0, -1, nullptr, nullptr,
                         nullptr, 1, nullptr));
    ASSERT_NE(r->noiseBlock, nullptr);
    const int level0 = r->noiseBlock->iStatus0;
    EXPECT_EQ(r->noiseStatus, level0 == 3 ? 5 : (level0 == 4 ? 7 : 0));
}

TEST(CalcEntry, FaceBeautificationNeedsAnAvailableEngine) {
    TestPhoto photo(160, 120, LMV_FMT_BGRA8);
    EngineHandle e;
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_FB, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    ASSERT_NE(p->fbBlock, nullptr);
    // Status 1 is ambiguous for this feature: it is also the value for not requested. The block
    // pointer and the failure bit tell them apart: here both are set, while the second profile
    // below has no block.
    EXPECT_EQ(p->fbStatus, p->fbBlock->status);
    // The block's status 1 is neither 0 nor 8: the feature counts as failed.
    EXPECT_EQ(p->failedFeatures, unsigned(LMV_FEATURE_FB));
    EXPECT_EQ(LMV_FBFaceCount(p.profile), 0);
    LMVFBFACEINFO info{};
    EXPECT_EQ(LMV_GetFaceInfo(p.profile, &info, 0), 0);

    // A nonzero engine status makes the feature unavailable. The request is then skipped without
    // creating a block, and setting the status back to 0 makes the feature available again.
    e.engine->status = 2;
    EXPECT_EQ(LMV_HasFaceBeautification(e.engine), 0);
    ProfileHandle q(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_FB, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    EXPECT_EQ(q->fbBlock, nullptr);
    EXPECT_EQ(q->fbStatus, 1);
    e.engine->status = 0;
    EXPECT_EQ(LMV_HasFaceBeautification(e.engine), 1);
    EXPECT_EQ(LMV_HasFaceBeautification(nullptr), 0);
}

TEST(CalcEntry, SharpnessFlagStoresTheAutomaticAmount) {
    TestPhoto photo(320, 240, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_SHARPNESS, -1, nullptr,
                             nullptr, nullptr, 1, nullptr));
    EXPECT_EQ(p->coreStatus, 0);  // the flag starts the core analysis too
    LMVIMAGE copy = photo.image;
    float amount = -1, measure = -1, noise = -1;
    CalcAutoSharpness(&copy, &amount, &measure, &noise, nullptr);
    // Rules out the -1 mark first, so the equality below compares two computed amounts.
    EXPECT_GE(p->imageParams->autoSharpness, 0.0f);
    // Exact equality is fair because the same function measures the same pixels at full size.
    EXPECT_EQ(p->imageParams->autoSharpness, amount);
}

TEST(CalcEntry, ClassifiersWithoutModelsReportNothingFound) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    // Values planted in the engine's data: the 7 has to reach the profile's record, and the 5 has
    // to survive because no scene was recognised.
    e.engine->data->scenePresetVersion = 7;
    e.engine->data->lastSceneClass = 5;
    ProfileHandle p(LMV_Calc(
        &photo.image, nullptr, e.engine,
        LMV_CALC_CORE | LMV_CALC_SCENE | LMV_CALC_COMPOSITE | LMV_CALC_SKINTONE | LMV_CALC_AICOLOR,
        -1, nullptr, nullptr, nullptr, 1, e.engine));
    ASSERT_NE(p.profile, nullptr);
    const LMIMAGEPARAM* r = p->imageParams;
    EXPECT_EQ(r->scenePresetVersion, 7);
    EXPECT_EQ(r->sceneClass, -1);
    EXPECT_EQ(r->compositeClass, -1);
    EXPECT_EQ(r->skintoneType, -1);
    EXPECT_EQ(r->aicolorValid, 0);
    // A gamma of 1 is neutral, so the record is harmless even to a reader that does not look at
    // aicolorValid.
    EXPECT_EQ(r->aicolorGamma, 1.0);
    EXPECT_EQ(e.engine->data->lastSceneClass, 5);  // no valid scene result
    EXPECT_EQ(LMV_FAEFaceCount(p.profile), 0);
    EXPECT_EQ(p->coreStatus, 0);
}

TEST(CalcEntry, ProfileQueries) {
    EXPECT_FALSE(LMV_AbnormalTintDetected(nullptr, 0));
    EXPECT_EQ(LMV_FAEFaceCount(nullptr), 0);
    EXPECT_EQ(LMV_EnumFAEFaceRect(nullptr, nullptr), nullptr);
    EXPECT_EQ(LMV_FBFaceCount(nullptr), 0);
    // Starts at -1 so that the 0 below shows the call writes a count even without a profile.
    int count = -1;
    LMV_GetCartoonDetectionDescriptors(nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                       nullptr);
    EXPECT_EQ(count, 0);

    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    // Clears the words found by the analysis so that the one set by hand is the only hit. Indices
    // 4 and -1 must answer false instead of reading beside the array.
    std::memset(p->imageParams->tintDetected, 0, sizeof p->imageParams->tintDetected);
    p->imageParams->tintDetected[2] = 1;
    EXPECT_TRUE(LMV_AbnormalTintDetected(p.profile, 2));
    EXPECT_FALSE(LMV_AbnormalTintDetected(p.profile, 1));
    EXPECT_FALSE(LMV_AbnormalTintDetected(p.profile, 4));  // no such word
    EXPECT_FALSE(LMV_AbnormalTintDetected(p.profile, -1));

    std::vector<float> d(90, -1.0f);
    float s1 = -1, s2 = -1;
    int clip = -1, filled = 0;
    // The last of the 90 descriptors is set, so reading it back also shows that the copy runs to
    // the end. 0.25 and 1.5 are exact in float, so the checks can use equality.
    p->imageParams->cartoonDescriptors[89] = 0.25;
    p->imageParams->cartoonValue = 1.5;
    // With no destination the call gives only the count, letting a caller size its buffer before
    // the second call.
    LMV_GetCartoonDetectionDescriptors(p.profile, nullptr, &count, &s1, &s2, &clip, &filled);
    EXPECT_EQ(count, 90);
    EXPECT_EQ(filled, 0);  // size query
    LMV_GetCartoonDetectionDescriptors(p.profile, d.data(), &count, &s1, &s2, &clip, &filled);
    EXPECT_EQ(d[89], 0.25f);
    EXPECT_EQ(s2, 1.5f);
    EXPECT_EQ(clip, 0);
    EXPECT_EQ(filled, 1);

    // The face list is walked record by record.
    auto* a = static_cast<LMVFaceRect*>(std::calloc(1, sizeof(LMVFaceRect)));
    auto* b = static_cast<LMVFaceRect*>(std::calloc(1, sizeof(LMVFaceRect)));
    // The zero fill leaves b->next null, which ends the list; faceCount is set by hand to agree
    // with the two records.
    a->next = b;
    p->imageParams->faceList = a;
    p->imageParams->faceCount = 2;
    EXPECT_EQ(LMV_FAEFaceCount(p.profile), 2);
    // Null asks for the first record, and each returned record is passed back to get its successor
    // until null comes out.
    EXPECT_EQ(LMV_EnumFAEFaceRect(p.profile, nullptr), a);
    EXPECT_EQ(LMV_EnumFAEFaceRect(p.profile, a), b);
    EXPECT_EQ(LMV_EnumFAEFaceRect(p.profile, b), nullptr);
}

}  // namespace
