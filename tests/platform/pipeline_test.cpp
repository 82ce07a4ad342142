// The correction pipeline: stage order, progress and stopping, the opacity blend, masked layers,
// the post steps and the small stage helpers, against a spy library and spy seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "CorrectionPipeline.h"
#include "FinishingCurves.h"
#include "LumoraPro.h"
#include "LutContext.h"
#include "PrecalcParams.h"
#include "RetouchRoad.h"
#include "pipeline_support.h"

namespace {

using Log = std::vector<std::string>;

// Handed to stopCallback as its user pointer. Values are compared after base is taken off, so a
// run started at base 2 that reports 4 counts as report 2. The pipeline's reports start at 2, so
// the default of -1 never matches and the run goes to its end.
struct StopAt {
    int report = -1;  // report number (value - base) that answers true
    int base = 0;
    // Keeps the values as they arrived, base included, while the spy log gets them with the base
    // taken off.
    std::vector<int> seen;
};

// Writes to the same log as the spy stages, so a test can see between which stages a report fell.
// Only the one report equal to s->report answers true; later ones answer false again, which lets
// the tests see whether the pipeline remembers a stop.
bool stopCallback(int current, int total, void* user) {
    auto* s = static_cast<StopAt*>(user);
    s->seen.push_back(current);
    spy::world().log.push_back("report " + std::to_string(current - s->base) + "/" +
                               std::to_string(total));
    return current - s->base == s->report;
}

// Leaves the pixels as they are. With answer true the pipeline takes dynamic tone as done; with
// false it has to do the work itself, which DelegateFailureFallsBackToTheMainProcessor relies on.
class RecordingDelegate : public ILMVProcessingDelegate {
public:
    bool answer = true;
    // Of the tables only the global one is looked at, and only for null: the entry reads "tables"
    // or "none", followed by the strength.
    bool processDynamic(uint8_t*, bool, bool, bool, int, int, int, const int32_t* g, const int32_t*,
                        const int32_t*, int strength, int) override {
        spy::world().log.push_back(std::string("delegate ") + (g ? "tables " : "none ") +
                                   std::to_string(strength));
        return answer;
    }
};

// Gives each test a new spy world with identity tables and a uniform 64 x 48 picture of 8-bit
// samples, all 100. A uniform start lets a test read the effect of a stage from a single sample.
class pipeline_Run : public ::testing::Test {
protected:
    void SetUp() override {
        spy::World& w = spy::install();
        spy::identityTables(&w.global, &w.local, &w.fusion);
        w.hasTables = true;
        pixels.assign(static_cast<size_t>(W) * H * 3, 100);
        // The image only points into the pixels vector. Tests must refill that vector at its
        // present size, by std::fill or assign, because growing it would move the storage and
        // leave the image pointing at freed memory.
        image = makeLumoraImageTransfer(pixels.data(), 0, W, H, W * 3, 3);
        // The logs below list the stages one after the other.
        PrecalcParams::setStepsSideBySide(false);
    }
    void TearDown() override {
        // The switch is static and outlives the fixture, so it is turned on again for the tests
        // that follow.
        PrecalcParams::setStepsSideBySide(true);
        spy::uninstall();
    }

    // Every stage that reports through the spies switched on.
    static ParametersLM busyRun() {
        // Local contrast, sharpening and the background step stay off here; tests that want them
        // switch them on themselves. Starting from quietRun keeps the log down to the stages named
        // below.
        ParametersLM run = spy::quietRun();
        run.dp2_bEnable = true;
        run.bPreprocessEV = true;
        run.iPreprocessEV = 10;
        run.bDynamic = true;
        run.iDynamic = 80;
        run.noiseRemovalOn = 1;
        run.exposureOn = 1;
        run.strength = 30;
        run.redeye = 1;
        run.fbSmoothOn = true;
        run.fbSmooth = 40;
        return run;
    }

    static constexpr int W = 64, H = 48;
    std::vector<uint8_t> pixels;
    LumoraImageTransfer image;
};

// Runs one layer with nearly everything on and compares the whole log, so a stage that moves,
// repeats or drops out shows up as a difference. The reports are part of the log and fix the
// points where a stop can take effect.
TEST_F(pipeline_Run, StagesRunInOrder) {
    spy::World& w = spy::world();
    RecordingDelegate delegate;
    w.delegate = &delegate;
    w.redEyes = true;
    ParametersLMStack stack(4);
    stack.layers[0] = busyRun();
    ParametersLM& run = stack.layers[0];
    run.bLocalContrast = true;
    // Shows up below as "sharpen 20 25": the amount is passed on unchanged, and 25 is the radius
    // chosen for a picture as small as 64 x 48.
    run.iLocalContrast = 20;
    run.sharpenOn = 1;
    // The amount is passed on as a percentage: 0.5 is logged as 50, next to the radius 2, in
    // "sharpen 50 2".
    run.shrp_scal_1 = 0.5f;
    run.fSharpenRadius = 2.0f;
    run.bgm_bEnable = true;
    LMVDetector detector;
    // Clears the done flag as well, so finding it true afterwards proves that the run set it.
    std::memset(&detector, 0, sizeof detector);
    detector.bDoBGDetection = true;
    StopAt stop;
    // Equal to the base given to the correction call, so the log counts from 2 to 6 although the
    // callback receives 4 to 8.
    stop.base = 2;
    EXPECT_TRUE(applyCorrectionToBufferStacked(image, nullptr, &stack, spy::precalc(), &detector,
                                               nullptr, 2, 11, stopCallback, &stop));
    // The white balance and the exposure step change the pixels before dynamic tone, which
    // therefore needs an analysis of its own; dynamic tone changes them again, hence the second
    // one for the later passes. Each fresh analysis is matched by one release. Local contrast
    // comes before sharpening, and the background step reads the finished picture.
    const Log expected = {"apply dp2",
                          "report 2/11",
                          "fresh dynamic analysis",
                          "delegate tables 80",
                          "release fresh",
                          "fresh analysis",
                          "apply noise",
                          "apply main",
                          "release fresh",
                          "report 3/11",
                          "report 4/11",
                          "red-eye 5",
                          "report 5/11",
                          "face kit",
                          "report 6/11",
                          "sharpen 20 25",
                          "sharpen 50 2",
                          "bg profile",
                          "bg calc",
                          "bg apply"};
    EXPECT_EQ(w.log, expected);
    // The switches the run cleared while it worked are back.
    EXPECT_TRUE(stack.layers[0].dp2_bEnable);
    EXPECT_EQ(stack.layers[0].noiseRemovalOn, 1);
    // The main pass ran without noise removal and with the user's strength.
    ASSERT_EQ(w.blocks.size(), 3u);
    // Block 0 is the white balance, block 1 noise removal and block 2 the main pass. Noise removal
    // has had its own call by then, so leaving it on here would apply it twice.
    EXPECT_EQ(w.blocks[2].nr.bEnabled, 0);
    EXPECT_EQ(w.blocks[2].core.iStrength, 30);
    EXPECT_TRUE(detector.bDoneBGDetection);
    EXPECT_EQ(detector.rgbBG, (10u << 16) | (20u << 8) | 30u);
}

// Beside noise removal the fresh analysis reads a copy of the pixels noise removal starts
// from, as it does when it runs first; the library pass follows both.
TEST_F(pipeline_Run, TheFreshAnalysisReadsThePixelsBeforeNoiseRemoval) {
    spy::World& w = spy::world();
    RecordingDelegate delegate;  // dynamic tone that leaves the pixels as they are
    w.delegate = &delegate;
    // Each LMV_Apply call adds 5, which makes the number of passes readable from the pixels: 100 +
    // 5 + 5 = 110. An analysis that read the picture after noise removal would have seen 105
    // instead of 100.
    w.applyDelta = 5;
    for (const bool sideBySide : {false, true}) {
        SCOPED_TRACE(sideBySide ? "side by side" : "one after the other");
        PrecalcParams::setStepsSideBySide(sideBySide);
        w.log.clear();
        w.freshSaw.clear();
        pixels.assign(pixels.size(), 100);
        ParametersLM run = spy::quietRun();
        run.bDynamic = true;
        run.iDynamic = 80;
        run.noiseRemovalOn = 1;
        run.exposureOn = 1;
        run.strength = 30;
        // No callback is given, so no reports are logged and the log holds just the five entries
        // checked below.
        EXPECT_TRUE(applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), nullptr, nullptr,
                                            0, 0, nullptr, nullptr));
        EXPECT_EQ(w.freshSaw, std::vector<int>{100});
        EXPECT_EQ(pixels.front(), 110) << "noise removal and the library pass each add 5";
        EXPECT_EQ(pixels.back(), 110);
        ASSERT_EQ(w.log.size(), 5u);
        EXPECT_EQ(w.log[0], "delegate tables 80");
        // Side by side, noise removal and the analysis may log in either order, so these two
        // entries are sorted before the comparison. The entries around them keep fixed places in
        // both modes: the library pass must wait for both, and the analysis may be released only
        // after that pass.
        Log both(w.log.begin() + 1, w.log.begin() + 3);
        std::sort(both.begin(), both.end());
        EXPECT_EQ(both, (Log{"apply noise", "fresh analysis"}));
        EXPECT_EQ(w.log[3], "apply main");
        EXPECT_EQ(w.log[4], "release fresh");
        EXPECT_EQ(run.noiseRemovalOn, 1);
    }
}

// Stops the run at each report in turn and checks which stages still ran. The rows for 3 and 4
// expect the same outcome, because no stage checked here lies between those two reports.
TEST_F(pipeline_Run, StopTable) {
    struct Case {
        int stopAt;
        bool mainPass, redEye, faces, tail;
    } cases[] = {
        {2, false, false, false, false}, {3, true, false, false, false},
        {4, true, false, false, false},  {5, true, true, false, false},
        {6, true, true, true, false},    {-1, true, true, true, true},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty log and default answers, so the red eyes have to be
        // switched on again. The tables are left out, as dynamic tone is off here.
        spy::World& w = spy::install();
        w.redEyes = true;
        ParametersLM run = busyRun();
        run.bDynamic = false;
        run.iDeltaR = 5;  // the colour delta shows whether the tail of the run ran
        std::fill(pixels.begin(), pixels.end(), 100);
        StopAt stop;
        stop.report = c.stopAt;
        const bool done = applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), nullptr,
                                                  nullptr, 0, 11, stopCallback, &stop);
        EXPECT_EQ(done, c.stopAt < 0) << "stop at " << c.stopAt;
        // All five reports arrive even after a stop. The callback says true only once, yet the
        // later stages stay out, so the pipeline has to remember the stop instead of relying on
        // the latest answer.
        EXPECT_EQ(stop.seen, (std::vector<int>{2, 3, 4, 5, 6})) << "stop at " << c.stopAt;
        auto has = [&](const std::string& s) {
            return std::find(w.log.begin(), w.log.end(), s) != w.log.end();
        };
        EXPECT_TRUE(has("apply dp2"));  // before the first report
        EXPECT_EQ(has("apply main"), c.mainPass) << "stop at " << c.stopAt;
        EXPECT_EQ(has("red-eye 5"), c.redEye) << "stop at " << c.stopAt;
        EXPECT_EQ(has("face kit"), c.faces) << "stop at " << c.stopAt;
        EXPECT_NE(pixels[1], 100);  // the exposure pre-step ran before the first report
        // The picture is grey and the other stages treat the three channels alike, so red and
        // green differ by 5 exactly when the colour delta ran.
        EXPECT_EQ(pixels[0] - pixels[1] == 5, c.tail) << "stop at " << c.stopAt;
        // The run clears these switches while it works and has to restore them on the early way
        // out too, since the caller owns the parameters and may use them again.
        EXPECT_TRUE(run.dp2_bEnable) << "stop at " << c.stopAt;
        EXPECT_EQ(run.noiseRemovalOn, 1) << "stop at " << c.stopAt;
    }
}

// An analysis describes the pixels it was made from. Once the white balance, the exposure step or
// dynamic tone has run, the library pass needs a new one; with none of them it uses the one handed
// in. Dynamic tone counts as a change even with identity tables.
TEST_F(pipeline_Run, FreshAnalysisAfterEveryPixelChange) {
    struct Case {
        bool dp2, ev, dynamic;
        bool fresh;
    } cases[] = {{false, false, false, false},
                 {true, false, false, true},
                 {false, true, false, true},
                 {false, false, true, true}};
    for (const Case& c : cases) {
        spy::World& w = spy::install();
        spy::identityTables(&w.global, &w.local, &w.fusion);
        w.hasTables = true;
        ParametersLM run = spy::quietRun();
        run.dp2_bEnable = c.dp2;
        run.bPreprocessEV = c.ev;
        run.iPreprocessEV = 5;
        run.bDynamic = c.dynamic;
        run.iDynamic = 50;
        run.exposureOn = 1;
        applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), nullptr, nullptr, 0, 11,
                                nullptr, nullptr);
        const bool fresh = std::find(w.log.begin(), w.log.end(), "fresh analysis") != w.log.end();
        EXPECT_EQ(fresh, c.fresh) << c.dp2 << c.ev << c.dynamic;
        const bool dynamicFresh =
            std::find(w.log.begin(), w.log.end(), "fresh dynamic analysis") != w.log.end();
        EXPECT_FALSE(dynamicFresh);  // only the exposure step or looks call for one
    }
}

// The opacity mixes the corrected picture with the one before it. With a correction of +40,
// opacity 50 gives 100 + 40 x 50 / 100 = 120. At 0 the stages are skipped altogether, red-eye
// included, instead of being run and then blended away.
TEST_F(pipeline_Run, OpacityBlendsTheCorrection) {
    spy::World& w = spy::world();
    w.applyDelta = 40;
    struct Case {
        int opacity;
        int expected;
        bool libraryRan;
    } cases[] = {{100, 140, true}, {50, 120, true}, {0, 100, false}};
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), 100);
        w.blocks.clear();
        w.log.clear();
        w.redEyes = true;
        ParametersLM run = spy::quietRun();
        run.exposureOn = 1;
        run.redeye = 1;
        run.lmOpacity = c.opacity;
        EXPECT_TRUE(applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), nullptr, nullptr,
                                            0, 11, nullptr, nullptr));
        // One step of tolerance leaves room for rounding in the blend.
        EXPECT_NEAR(pixels[7], c.expected, 1) << "opacity " << c.opacity;
        EXPECT_EQ(!w.blocks.empty(), c.libraryRan) << "opacity " << c.opacity;
        const bool redEye = std::find(w.log.begin(), w.log.end(), "red-eye 5") != w.log.end();
        EXPECT_EQ(redEye, c.opacity > 0);
    }
}

// The black-and-white mixer is part of the library pass: switched on alone it starts the pass.
TEST_F(pipeline_Run, TheBlackAndWhiteMixerAloneRunsTheLibraryPass) {
    spy::World& w = spy::world();
    ParametersLM run = spy::quietRun();
    // Makes sure the quiet run does not ask for the library pass by itself, so the single block
    // found below must come from the mixer switch.
    ASSERT_FALSE(run.doLM());
    run.bSelectiveColor2 = true;
    EXPECT_TRUE(applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), nullptr, nullptr, 0,
                                        11, nullptr, nullptr));
    ASSERT_EQ(w.blocks.size(), 1u);
    EXPECT_EQ(w.blocks.front().core.bEnabled, 1);
    EXPECT_EQ(w.blocks.front().core.bSelectiveColor2, 1);
}

TEST_F(pipeline_Run, AutomaticExposureReachesTheDetector) {
    spy::World& w = spy::world();
    // The spy writes this strength back when the exposure is automatic, and from there it has to
    // travel through the run to the detector.
    w.autoStrength = 64;
    ParametersLM run = spy::quietRun();
    run.exposureOn = 1;
    run.ASSOn = 1;
    LMVDetector detector;
    std::memset(&detector, 0, sizeof detector);
    applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), &detector, nullptr, 0, 11,
                            nullptr, nullptr);
    EXPECT_TRUE(detector.bAutoExposureDone);
    EXPECT_EQ(detector.iAutoexposure, 64);
    // Without a profile the pass does not run and the detector gets 0.
    w.hasProfile = false;
    // Removes the 64 and the done flag of the first run. The flag found true below then shows that
    // the detector is answered even when the pass did not run.
    std::memset(&detector, 0, sizeof detector);
    applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), &detector, nullptr, 0, 11,
                            nullptr, nullptr);
    EXPECT_TRUE(detector.bAutoExposureDone);
    EXPECT_EQ(detector.iAutoexposure, 0);
}

// The delegate is asked first and refuses, which the first log entry shows. The tables must then
// be applied by the pipeline's own pass, and the run still counts as successful.
TEST_F(pipeline_Run, DelegateFailureFallsBackToTheMainProcessor) {
    spy::World& w = spy::world();
    RecordingDelegate delegate;
    delegate.answer = false;
    w.delegate = &delegate;
    // Halving tables: the main-processor pass must change the pixels.
    for (int i = 0; i < 54; i += 2) w.global[i] = 65025 / 2;
    ParametersLM run = spy::quietRun();
    run.bDynamic = true;
    run.iDynamic = 100;
    run.iDynamicWB = 100;
    EXPECT_TRUE(applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), nullptr, nullptr, 0,
                                        11, nullptr, nullptr));
    EXPECT_EQ(w.log.front(), "delegate tables 100");
    EXPECT_NEAR(pixels[0], 50, 1);
}

// The skip flag covers the post steps as well as the runs: local contrast and sharpening are on
// here, yet nothing is logged. The answer is still true, because skipping is not a failure.
TEST_F(pipeline_Run, SkippedStackChangesNothing) {
    ParametersLMStack stack(4);
    stack.layers[0] = busyRun();
    stack.layers[0].bLocalContrast = true;
    stack.layers[0].sharpenOn = 1;
    stack.skip = true;
    const std::vector<uint8_t> before = pixels;
    EXPECT_TRUE(applyCorrectionToBufferStacked(image, nullptr, &stack, spy::precalc(), nullptr,
                                               nullptr, 2, 11, nullptr, nullptr));
    EXPECT_EQ(pixels, before);
    EXPECT_TRUE(spy::world().log.empty());
}

// Layers 1 and 3 have no mask and do not run, which leaves two library passes. A layer 2 that
// started from the untouched picture would end at 110; 120 shows that it built on the result of
// run 0.
TEST_F(pipeline_Run, MiddleLayerStartsFromRunZero) {
    spy::World& w = spy::world();
    w.applyDelta = 10;
    ParametersLMStack stack(4);
    for (int i = 0; i < 4; ++i) {
        stack.layers[i] = spy::quietRun();
        stack.layers[i].exposureOn = 1;
    }
    stack.masks[1].type = MASK_NONE;
    stack.masks[2].type = MASK_ALL;
    stack.masks[3].type = MASK_NONE;
    StopAt stop;
    EXPECT_TRUE(applyCorrectionToBufferStacked(image, nullptr, &stack, spy::precalc(), nullptr,
                                               nullptr, 2, 22, stopCallback, &stop));
    EXPECT_EQ(w.blocks.size(), 2u);
    // Run 0 adds 10, layer 2 adds 10 to a copy of that and is blended in whole.
    EXPECT_NEAR(pixels[0], 120, 1);
    // A second sample from the middle of the buffer checks that the blend reached beyond the first
    // rows.
    EXPECT_NEAR(pixels[pixels.size() / 2], 120, 1);
    // Run 0 reports from the caller's base, layer 2 from 1 x 22 / 2.
    EXPECT_EQ(stop.seen, (std::vector<int>{4, 5, 6, 7, 8, 13, 14, 15, 16, 17}));
}

// A stop belongs to the run that received it. Run 0 skips its library pass, while layer 2 starts
// with a clear state and makes the only block. Layer 1 has its exposure on too but is given no
// mask, and adds neither a block nor reports.
TEST_F(pipeline_Run, StopInRunZeroStillRunsLaterRunsAndPostSteps) {
    spy::World& w = spy::world();
    ParametersLMStack stack(3);
    for (int i = 0; i < 3; ++i) {
        stack.layers[i] = spy::quietRun();
        stack.layers[i].exposureOn = 1;
    }
    stack.layers[0].sharpenOn = 1;
    stack.layers[0].shrp_scal_1 = 0.3f;
    stack.masks[2].type = MASK_ALL;
    StopAt stop;
    stop.report = 2;  // run 0 stops at its first report
    applyCorrectionToBufferStacked(image, nullptr, &stack, spy::precalc(), nullptr, nullptr, 0, 22,
                                   stopCallback, &stop);
    // Run 0 asked 2..6; run 2 (base 11) asked again and ran its library pass.
    EXPECT_EQ(stop.seen, (std::vector<int>{2, 3, 4, 5, 6, 13, 14, 15, 16, 17}));
    EXPECT_EQ(w.blocks.size(), 1u);
    // The post steps take their settings from layer 0 even though its run was stopped: 0.3 becomes
    // an amount of 30.
    EXPECT_EQ(w.log.back(), "sharpen 30 0");
}

// Run 0 has nothing switched on, so the single block belongs to layer 1: its correction is
// computed although the custom mask has no image. The mask itself is asked for once.
TEST_F(pipeline_Run, CustomMaskWithoutImageKeepsRunZero) {
    spy::World& w = spy::world();
    w.applyDelta = 10;
    ParametersLMStack stack(2);
    stack.layers[0] = spy::quietRun();
    stack.layers[1] = spy::quietRun();
    stack.layers[1].exposureOn = 1;
    stack.masks[1].type = MASK_CUSTOM;
    EXPECT_TRUE(applyCorrectionToBufferStacked(image, nullptr, &stack, spy::precalc(), nullptr,
                                               nullptr, 0, 22, nullptr, nullptr));
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "custom mask"), 1);
    EXPECT_EQ(w.blocks.size(), 1u);
}

// The block is a row of switch and level pairs, for example word 1 for the smoothing switch and
// word 2 for its level. Each feature gets a different level, so a value written to the wrong word
// cannot go unnoticed.
TEST(pipeline_Helpers, RetouchBlockWords) {
    ParametersLM run = spy::quietRun();
    run.fbSmoothOn = true;
    run.fbSmooth = 11;
    run.fbEyeEnlargeOn = true;
    run.fbEyeEnlarge = 12;
    run.fbEyeEnhance = 13;  // switch off: the level is still passed
    run.fbEyeCirclesOn = true;
    run.fbEyeCircles = 14;
    run.fbTeethOn = true;
    run.fbTeeth = 15;
    run.fbBlemishOn = true;
    run.fbBlemish = 16;
    run.fbDeflashOn = true;
    run.fbDeflash = 17;
    run.fbDepthVolumeOn = true;
    run.fbDepthVolume = 18;
    run.fbFaceSlimOn = true;  // not a retouch stage
    run.fbFaceSlim = 99;
    // Left without initial values on purpose of the check below: fillRetouchBlock has to write all
    // 33 words, zeros included, and cannot count on the caller to clear them.
    int32_t words[33];
    fillRetouchBlock(&run, words);
    int32_t expected[33] = {};
    // Pairs of word index and value. Word 7 is 0 and word 8 is 13 because the eye enhancement is
    // off but its level is passed on. The 99 of the face slimming appears nowhere.
    const int filled[][2] = {{1, 1},  {2, 11},  {5, 1},  {6, 12},  {7, 0},  {8, 13},
                             {9, 1},  {10, 14}, {11, 1}, {12, 15}, {13, 1}, {14, 16},
                             {17, 1}, {18, 17}, {22, 1}, {23, 18}};
    for (const auto& f : filled) expected[f[0]] = f[1];
    for (int i = 0; i < 33; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;
}

// Sides of 800 and 1000 follow a ratio of 0.035, giving 28 and 35, and 700 x 0.035 = 24.5 is
// expected as 25. At 1360 the ratio would give 47.6, but 50 is expected, the same as for 2000 x
// 1000, so large pictures leave the ratio.
TEST(pipeline_Helpers, LocalContrastRadius) {
    EXPECT_EQ(localContrastRadius(1000, 1000), 35);
    EXPECT_EQ(localContrastRadius(700, 700), 25);
    EXPECT_EQ(localContrastRadius(2000, 1000), 50);
    EXPECT_EQ(localContrastRadius(1360, 1360), 50);
    EXPECT_EQ(localContrastRadius(800, 800), 28);
}

TEST(pipeline_Helpers, BackgroundColourPacking) {
    EXPECT_EQ(packBackgroundColour(10.9, 20.2, 30.0), (10u << 16) | (20u << 8) | 30u);
    EXPECT_EQ(packBackgroundColour(256.5, 511.0, 0.0), (0u << 16) | (255u << 8) | 0u);
}

// The correction library and the red-eye library number the pixel layouts differently, so each has
// its own lookup. With four 16-bit samples the red-eye code is 22 for both channel orders, while
// the correction library tells them apart as 7 and 4.
TEST(pipeline_Helpers, PixelCodes) {
    struct Case {
        int depth, samples;
        bool bgr;
        int lm, re;
    } cases[] = {{0, 3, false, 1, 5},  {0, 3, true, 0, 2},  {0, 4, false, 2, 21},
                 {0, 4, true, 5, 3},   {1, 3, false, 6, 7}, {1, 3, true, 3, 15},
                 {1, 4, false, 7, 22}, {1, 4, true, 4, 22}};
    for (const Case& c : cases) {
        // Bytes per sample: depth 1 means 16-bit samples. Both the row length and the pixel step
        // are given in bytes, so both grow with it.
        const int b = c.depth == 1 ? 2 : 1;
        LumoraImageTransfer im =
            makeLumoraImageTransfer(nullptr, c.depth, 10, 1, 10 * c.samples * b, c.samples * b);
        EXPECT_EQ(getLMFmt(im, c.bgr), c.lm);
        EXPECT_EQ(getReFmt(im, c.bgr), c.re);
    }
}

// Code 22 does not say which channel order the pixels have. The spy changes no samples, so any
// reordering DoRedEye does around the call has to be undone by the time it returns, and all eight
// samples must be where they started.
TEST(pipeline_Helpers, RedEyeOnSixteenBitBGRAKeepsTheOrder) {
    spy::World& w = spy::install();
    std::vector<uint16_t> px = {1, 2, 3, 4, 5, 6, 7, 8};
    LumoraImageTransfer im =
        makeLumoraImageTransfer(reinterpret_cast<uint8_t*>(px.data()), 1, 2, 1, 16, 8);
    // Without red eyes the correction is not called at all, which is why the log later holds a
    // single entry for two calls.
    EXPECT_FALSE(DoRedEye(spy::precalc(), im, true));  // nothing found
    w.redEyes = true;
    EXPECT_TRUE(DoRedEye(spy::precalc(), im, true));
    EXPECT_EQ(w.log, (Log{"red-eye 22"}));
    EXPECT_EQ(px, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // This test does not use the fixture, so it has to remove the seams itself.
    spy::uninstall();
}

// Sums are clamped to the sample range: 250 + 10 stops at 255 and 10 - 20 at 0. The fourth sample
// of each pixel, 7 and 9 here, is left alone.
TEST(pipeline_Helpers, DeltaCorrection) {
    std::vector<uint8_t> px = {250, 10, 100, 7, 0, 128, 255, 9};
    LumoraImageTransfer im = makeLumoraImageTransfer(px.data(), 0, 2, 1, 8, 4);
    DoDeltaCorrection(im, 10, -20, 5, false);
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 0, 105, 7, 10, 108, 255, 9}));
    // The red delta of 1 now goes to the third sample, 105 to 106, and the blue delta of -1 to the
    // first, 255 to 254. This works on the result of the call above, not on the starting values.
    DoDeltaCorrection(im, 1, 0, -1, true);  // red and blue trade places
    EXPECT_EQ(px, (std::vector<uint8_t>{254, 0, 106, 7, 9, 108, 255, 9}));
    std::vector<uint16_t> px16 = {65500, 100, 300};
    LumoraImageTransfer im16 =
        makeLumoraImageTransfer(reinterpret_cast<uint8_t*>(px16.data()), 1, 1, 1, 6, 6);
    // Deltas are given in 8-bit steps and scaled by 256 for 16-bit samples: 300 + 256 = 556, while
    // 65500 + 256 is held at 65535 and 100 - 256 at 0.
    DoDeltaCorrection(im16, 1, -1, 1, false);
    EXPECT_EQ(px16, (std::vector<uint16_t>{65535, 0, 556}));
}

// The white point is handed to the finishing curves with its sign turned round: a setting of 10
// must match a direct call with -10.
TEST_F(pipeline_Run, ToneWhitePointFoldsIntoWhites) {
    // As 7 and 256 share no factor, the pattern goes through all 256 sample values, so the two
    // pictures are compared over the whole curve. The samples are written in place to keep the
    // image valid.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 256);
    std::vector<uint8_t> expected = pixels;
    ASSERT_TRUE(
        applyFinishingCurves(expected.data(), W * 3, W, H, false, 0, false, 0, 0, 0, 0, -10, 0, 0));
    ParametersLM run = spy::quietRun();
    run.bToneWhitePoint = true;
    run.iToneWhitePoint = 10;
    EXPECT_TRUE(applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), nullptr, nullptr, 0,
                                        11, nullptr, nullptr));
    EXPECT_EQ(pixels, expected);
}

// A 16-point context mapping every colour to k x colour (k < 1 darkens).
LutContext* scalingContext(float k) {
    // The caller owns the context and frees it with deleteLutContext.
    LutContext* c = createLutContext(nullptr);
    LutTable* t = c->table;
    t->lutsize = LUT_LATTICE_SIZE;
    // Lattice point 15 stands for full intensity, so r / 15 is the input colour itself and k
    // scales it. With k = 0.5 the last point maps to 0.5.
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b)
                t->lut[r][g][b] = LutRgb{k * r / 15.0f, k * g / 15.0f, k * b / 15.0f};
    return c;
}

// At -30 the minus context turns 100 into 50, and 30 percent of that change gives 100 - 0.3 x 50 =
// 85. The plus context maps everything to black and would give about 70, so a wrong choice is well
// outside the tolerance. At 0 neither look is applied.
TEST_F(pipeline_Run, FinishingLookSignSelectsTheContext) {
    LutContext* minus = scalingContext(0.5f);
    LutContext* plus = scalingContext(0.0f);
    struct Case {
        int saturation;
        int expected;  // for a sample of 100
    } cases[] = {{-30, 85}, {0, 100}};
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), 100);
        ParametersLM run = spy::quietRun();
        run.lutContexts[LUT_FINISH_SATURATION_MINUS] = minus;
        run.lutContexts[LUT_FINISH_SATURATION_PLUS] = plus;
        run.iFinishSaturation = c.saturation;
        EXPECT_TRUE(applyCorrectionToBuffer(image, nullptr, &run, spy::precalc(), nullptr, nullptr,
                                            0, 11, nullptr, nullptr));
        EXPECT_NEAR(pixels[0], c.expected, 2) << "saturation " << c.saturation;
    }
    // The run only carries the pointers, so the contexts stay alive for all cases and are freed
    // once at the end.
    deleteLutContext(minus);
    deleteLutContext(plus);
}

// ---- Failures: the first stage that fails ends the correction, naming itself.

// The stage the seam makes fail (null: none), and every stage the seam saw end.
const char* gFailing = nullptr;
std::vector<std::string> gEnded;

// Called by the pipeline when a stage ends, with the result of that stage; what it returns takes
// the place of that result. The name is recorded before the comparison, so a stage made to fail is
// still the last entry in gEnded.
StageResult failNamed(const char* stage, StageResult result) {
    gEnded.push_back(stage);
    if (gFailing && std::strcmp(stage, gFailing) == 0)
        return StageResult::failure(stage, StageResult::Source::Library, LMV_ERR_ENGINE);
    return result;
}

// A face mesh of one face: every landmark on a small ellipse around the centre.
void addOneFace(spy::World* w) {
    // Each landmark takes three floats, x, y and z, so the loop appends 1434 values. It adds to
    // what is there, so it should be called once for each new world.
    for (int i = 0; i < 478; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 478.0f;
        w->landmarks.push_back(0.5f + 0.15f * std::cos(a));
        w->landmarks.push_back(0.5f + 0.2f * std::sin(a));
        w->landmarks.push_back(0.0f);
    }
    w->faces.faceCount = 1;
    // Taken only after the loop, since growing the vector moves its storage. The landmarks must
    // not be extended after this.
    w->faces.landmarks = w->landmarks.data();
}

class pipeline_Failure : public pipeline_Run {
protected:
    void SetUp() override {
        // The base fixture comes first because it builds the picture and the image; prepare() then
        // replaces the world but keeps that buffer.
        pipeline_Run::SetUp();
        prepare();
    }
    void TearDown() override {
        // gFailing is a global and would otherwise make the same stage fail in a later test that
        // installs failNamed.
        gFailing = nullptr;
        pipeline_Run::TearDown();
    }
    // Every stage of a run wanted, with a masked layer and both post steps.
    void prepare() {
        // Renews whatever a run uses up or changes: the world, the pixels, the stack and the list
        // of ended stages. Tests call it before each case. It leaves gFailing alone, so a test
        // sets that for itself.
        spy::World& w = spy::install();
        spy::identityTables(&w.global, &w.local, &w.fusion);
        w.hasTables = true;
        w.delegate = &delegate;
        w.redEyes = true;
        addOneFace(&w);
        pixels.assign(pixels.size(), 100);
        stack = ParametersLMStack(4);
        ParametersLM& run = stack.layers[0];
        run = busyRun();
        // Anything between 0 and 100 makes the opacity blend a stage of its own.
        run.lmOpacity = 50;
        run.bPortraitLight = true;
        run.iPortraitLight = 40;
        run.iDeltaR = 5;
        run.bFinishExposure = true;
        run.iFinishExposure = 10;
        run.bLocalContrast = true;
        run.iLocalContrast = 20;
        run.sharpenOn = 1;
        run.shrp_scal_1 = 0.5f;
        // Corrects nothing itself, but together with its mask it brings the layer blend into the
        // run.
        stack.layers[1] = spy::quietRun();
        stack.masks[1].type = MASK_CUSTOM;
        gEnded.clear();
        // Set after install(), which puts the seams in place.
        pipelineSeams().stageEnded = failNamed;
    }
    bool correct(StageResult* failure) {
        return applyCorrectionToBufferStacked(image, nullptr, &stack, spy::precalc(), nullptr,
                                              nullptr, 0, 22, nullptr, nullptr, nullptr, failure);
    }
    bool logged(const std::string& entry) const {
        const Log& log = spy::world().log;
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    RecordingDelegate delegate;
    ParametersLMStack stack{4};
};

// First lets a run succeed to learn which stages take part, then fails each listed stage in turn.
// Without that first list, a stage that never ran could not be told from one whose failure was
// ignored.
TEST_F(pipeline_Failure, EachStageThatFailsEndsTheCorrectionThereAndNamesIt) {
    const char* const stages[] = {
        "white balance",   "exposure pre-step", "dynamic tone",   "fresh analysis",
        "library pass",    "portrait light",    "opacity blend",  "red-eye",
        "faces",           "output looks",      "colour delta",   "finishing curves",
        "finishing looks", "layer blend",       "local contrast", "sharpening"};
    StageResult none;
    ASSERT_TRUE(correct(&none));
    EXPECT_FALSE(none.failed());
    // A copy, because prepare() empties gEnded before each case.
    const std::vector<std::string> everyStage = gEnded;
    for (const char* name : stages) {
        SCOPED_TRACE(name);
        // The stage runs when nothing fails.
        ASSERT_NE(std::find(everyStage.begin(), everyStage.end(), name), everyStage.end());
        prepare();
        gFailing = name;
        StageResult failure;
        EXPECT_FALSE(correct(&failure));
        ASSERT_TRUE(failure.failed());
        EXPECT_STREQ(failure.stage, name);
        EXPECT_EQ(failure.code, LMV_ERR_ENGINE);
        EXPECT_EQ(failure.describe(),
                  std::string(name) + ": " + lmvResultText(LMV_ERR_ENGINE) + " (library code -2)");
        // Nothing after it ran: no later stage, no background step.
        EXPECT_EQ(gEnded.back(), name);
        EXPECT_FALSE(logged("bg profile"));
        // The switches the run clears while it works are back.
        EXPECT_TRUE(stack.layers[0].dp2_bEnable);
        EXPECT_EQ(stack.layers[0].noiseRemovalOn, 1);
    }
}

// Here the failures come from the answers of the fake libraries, not from the seam, so the test
// covers the pipeline's own reading of those answers and the source it records.
TEST_F(pipeline_Failure, ResultsOfTheLibraryTheRedEyeLibraryAndTheFaceKitAreChecked) {
    // LMV_Apply is called for the white balance (0), noise removal (1), the library pass (2)
    // and portrait light (3).
    struct Case {
        const char* what;
        // Position of the failing LMV_Apply call, counted from 0 within the run. With -1 no call
        // matches and all of them answer normally.
        int applyAt, applyCode;
        uint32_t redEye;
        // The face kit answers only true or false, so a failure there is reported with code 0.
        bool faceKit;
        // Local contrast and sharpening both go through LMV_Sharpen. Local contrast runs first, so
        // it is the stage that gets named.
        int sharpen;
        const char* stage;  // null: the correction goes to its end
        StageResult::Source source;
        int code;
    } cases[] = {
        {"white balance", 0, LMV_ERR_ENGINE, 0, true, 0, "white balance",
         StageResult::Source::Library, LMV_ERR_ENGINE},
        // Automatic white balance without AI detection is skipped, as without a profile.
        {"white balance without AI", 0, LMV_ERR_NO_AI, 0, true, 0, nullptr,
         StageResult::Source::None, 0},
        {"noise removal", 1, LMV_ERR_ENGINE, 0, true, 0, "noise removal",
         StageResult::Source::Library, LMV_ERR_ENGINE},
        {"library pass", 2, LMV_ERR_FORMAT, 0, true, 0, "library pass",
         StageResult::Source::Library, LMV_ERR_FORMAT},
        {"core correction failed", 2, 0x0400, 0, true, 0, "library pass",
         StageResult::Source::Library, 0x0400},
        {"noise filter failed", 2, 0x0005, 0, true, 0, "library pass", StageResult::Source::Library,
         0x0005},
        {"image refused as too small", 2, 0x07040603, 0, true, 0, nullptr,
         StageResult::Source::None, 0},
        {"portrait light", 3, LMV_ERR_NO_MEMORY, 0, true, 0, "portrait light",
         StageResult::Source::Library, LMV_ERR_NO_MEMORY},
        {"red-eye", -1, 0, 3, true, 0, "red-eye", StageResult::Source::RedEye, 3},
        {"face kit", -1, 0, 0, false, 0, "faces", StageResult::Source::FaceKit, 0},
        {"local contrast (LMV_Sharpen)", -1, 0, 0, true, LMV_ERR_NO_MEMORY, "local contrast",
         StageResult::Source::Library, LMV_ERR_NO_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings in a new world with default answers, so the overrides below have to be set after
        // it, and none carries over from the case before.
        prepare();
        spy::World& w = spy::world();
        w.failApplyAt = c.applyAt;
        w.failApplyCode = c.applyCode;
        w.redEyeResult = c.redEye;
        w.faceKitResult = c.faceKit;
        w.sharpenResult = c.sharpen;
        StageResult failure;
        const bool done = correct(&failure);
        EXPECT_EQ(done, c.stage == nullptr);
        EXPECT_EQ(failure.failed(), c.stage != nullptr);
        if (!c.stage) continue;
        EXPECT_STREQ(failure.stage, c.stage);
        EXPECT_EQ(failure.source, c.source);
        EXPECT_EQ(failure.code, c.code);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // description begins with the stage name.
        EXPECT_EQ(failure.describe().rfind(std::string(c.stage) + ": ", 0), 0u)
            << failure.describe();
    }
}

// Covers the two kinds of result: the named codes, each with a text of its own, and packed words
// that hold one status per stage.
TEST(pipeline_StageResult, EveryLibraryResultCodeHasAText) {
    const int codes[] = {LMV_OK,
                         LMV_ERR_PROFILE,
                         LMV_ERR_ENGINE,
                         LMV_ERR_CANCELLED,
                         LMV_ERR_IMAGE,
                         LMV_ERR_FORMAT,
                         LMV_ERR_XML_NO_TEXT,
                         LMV_ERR_XML_DEPTH,
                         LMV_ERR_NO_PRESET,
                         LMV_ERR_PRESET_GROUP,
                         LMV_ERR_SCENE_MODEL,
                         LMV_ERR_NO_MEMORY,
                         LMV_ERR_NO_AI};
    std::set<std::string> texts;
    for (const int code : codes) {
        SCOPED_TRACE(code);
        const std::string text = lmvResultText(code);
        // Equal texts fall together in the set, so its size matches the number of codes only if no
        // two codes share a text.
        EXPECT_EQ(text.find("unknown"), std::string::npos) << text;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), sizeof codes / sizeof codes[0]) << "each code its own text";
    EXPECT_EQ(lmvResultText(-99), "unknown error -99");
    // A packed word names the stages that did not run.
    EXPECT_EQ(lmvResultText(0x0400), "the core correction failed");
    // The lowest byte holds the status of noise removal and the next one that of the core
    // correction: in 0x0605 the core has 6, skipped, and noise removal 5, failed. The core comes
    // first in the text.
    EXPECT_EQ(lmvResultText(0x0605),
              "the core correction was skipped (status 6); noise removal "
              "failed");

    // Only errors and failed core or noise stages are failures of a pass.
    struct Case {
        // Only the two low bytes decide for a packed word. 0x07040603 has 6 for the core and 3 for
        // noise removal and passes, although a higher byte holds 4; 0x07040403 has that 4 in the
        // core byte and fails.
        int code;
        bool failed;
    } cases[] = {{0, false},         {LMV_ERR_PROFILE, true}, {LMV_ERR_NO_AI, true},
                 {0x0400, true},     {0x0005, true},          {0x0007, false},
                 {0x0600, false},    {0x0700, false},         {0x07040603, false},
                 {0x07040403, true}, {0x00000200, false}};
    for (const Case& c : cases) EXPECT_EQ(lmvApplyFailed(c.code), c.failed) << std::hex << c.code;
}

}  // namespace
