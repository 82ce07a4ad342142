// The library pass: the parameter block, one pass through the bound LMV_Apply, sharpening
// with an automatic amount and resizing into a box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "LibraryPass.h"
#include "pipeline_support.h"

namespace {

// Installs the fake library before each test and removes it afterwards. Tests steer it through
// spy::world(), for instance by replacing an entry with null. The block tests only translate
// parameters and use plain TEST.
class libpass_Pass : public ::testing::Test {
protected:
    void SetUp() override { spy::install(); }
    void TearDown() override { spy::uninstall(); }
};

TEST(libpass_Block, TranslatesTheRunMembers) {
    ParametersLM run = spy::quietRun();
    run.exposureOn = 1;
    run.strength = 40;
    run.contrastOn = 1;
    // The contrast is scaled by 100 and truncated: 0.257 becomes 25, where rounding would give 26.
    run.contrast = 0.257f;
    run.skinDepthOn = true;
    run.skinDepth = 30;
    run.skinDepthBias = 2;
    run.iLightDiffusion = 45;
    run.iFidelity = 70;
    run.noiseRemovalOn = 1;
    run.presetNumber = 3;
    run.noiseStrength = -5;
    run.noiseDetail = 2;
    run.dp2_iDensity = 7;
    run.dp2_fGamma = 1.25f;
    run.dp2_bEnable = true;
    // Sharpening and local contrast are switched on here, yet both flags must be 0 in the block.
    // Their amounts, 0.8 and 33, are still carried over.
    run.sharpenOn = 1;
    run.shrp_scal_1 = 0.8f;
    run.iLocalContrast = 33;
    run.bLocalContrast = true;
    run.fbSmoothOn = true;
    run.fbSmooth = 50;
    run.redeye = 1;
    // Seven distinct values in slot 3, so a swapped member shows up: p must receive 4 and L must
    // receive 7.
    run.selectiveColor[3] = LMVP_SELECTIVECOLOR{1, 2, 3, 4, 5, 6, 7};
    LMVPARAM b;
    // Filled with a nonzero pattern so that a checked member the translation forgets to write
    // cannot pass as zero by luck.
    std::memset(&b, 0xAB, sizeof b);
    setLMV7Param(&b, &run);
    EXPECT_EQ(b.core.bEnabled, 1);
    EXPECT_EQ(b.core.iStrength, 40);
    EXPECT_EQ(b.core.iContrast, 25);
    EXPECT_EQ(b.core.eBiasMode, 2);
    EXPECT_FLOAT_EQ(b.core.fBiasScale, 30.0f / 100.0f);
    // Exact equality, not a tolerance: the value must be the float result of dividing by 100.
    // Multiplying by 0.01f could differ in the last bit.
    EXPECT_EQ(b.core.fLightDiffusion, 45.0f / 100.0f);
    EXPECT_EQ(b.core.fDCF, 70.0f / 100.0f);
    EXPECT_EQ(b.core.bSharpen, 0);
    EXPECT_EQ(b.core.bLocalContrast, 0);
    EXPECT_EQ(b.core.iLocalContrast, 33);
    EXPECT_FLOAT_EQ(b.core.fSharpenScale, 0.8f);
    EXPECT_EQ(b.core.selectiveColor[3].p, 4);
    EXPECT_EQ(b.core.selectiveColor[3].L, 7);
    EXPECT_EQ(b.nr.bEnabled, 1);
    EXPECT_EQ(b.nr.iPreset, 3);
    EXPECT_EQ(b.nr.iStrengthOffset, -5);
    EXPECT_EQ(b.nr.iDetailOffset, 2);
    EXPECT_EQ(b.dp2.iDensity, 7);
    EXPECT_FLOAT_EQ(b.dp2.fGamma, 1.25f);
    EXPECT_EQ(b.dp2.bEnabled, 1);
    // Faces, red eyes and the platform's own looks never reach the library.
    LMVFBPARAM zeroFb;
    std::memset(&zeroFb, 0, sizeof zeroFb);
    // Compares raw bytes, padding included, so the whole fb part must be zero even though
    // fbSmoothOn and fbSmooth were set above.
    EXPECT_EQ(std::memcmp(&b.fb, &zeroFb, sizeof zeroFb), 0);
    EXPECT_EQ(b.re.bEnabled, 0);
    EXPECT_EQ(b.core.iSkintoneType, 0);
    EXPECT_EQ(b.core.iSplitColorWarm, 0);
}

// The first four columns are inputs, the last three the expected block. The run always asks for
// strength 40; it arrives only with exposure on and automatic strength off, otherwise 0 does. In
// mode 1 the dynamic range follows exposure or contrast, so either one is enough.
TEST(libpass_Block, AutomaticStrengthAndDynamicRange) {
    struct Case {
        int exposureOn, ass, contrastOn, mode;
        int strength, useAuto, dynamicRange;
    } cases[] = {
        {1, 1, 0, 0, 0, 1, 1},                           // automatic strength: the library chooses
        {1, 0, 0, 1, 40, 0, 1},                          // mode 1 with exposure on
        {0, 0, 0, 1, 0, 0, 0},                           // mode 1 with exposure and contrast off
        {0, 0, 1, 1, 0, 0, 1},  {1, 0, 1, 2, 40, 0, 0},  // mode 2 never
        {0, 0, 0, 0, 0, 0, 1},                           // mode 0 always
    };
    for (const Case& c : cases) {
        ParametersLM run = spy::quietRun();
        run.exposureOn = c.exposureOn;
        run.ASSOn = c.ass;
        run.contrastOn = c.contrastOn;
        run.iDynamicRangeMode = c.mode;
        run.strength = 40;
        LMVPARAM b;
        setLMV7Param(&b, &run);
        EXPECT_EQ(b.core.iStrength, c.strength);
        EXPECT_EQ(b.core.bUseAutomaticStrengthSelection, c.useAuto);
        EXPECT_EQ(b.core.bDynamicRange, c.dynamicRange) << "mode " << c.mode;
    }
}

TEST(libpass_Block, OffWithoutOpacity) {
    ParametersLM run = spy::quietRun();
    run.exposureOn = 1;
    // Zero opacity overrides exposureOn, so the core is disabled although exposure is on.
    run.lmOpacity = 0;
    LMVPARAM b;
    setLMV7Param(&b, &run);
    EXPECT_EQ(b.core.bEnabled, 0);
}

TEST_F(libpass_Pass, PassReturnsTheChosenStrength) {
    spy::World& w = spy::world();
    w.autoStrength = 77;
    std::vector<uint8_t> px(4 * 4 * 3, 100);
    LumoraImageTransfer image = makeLumoraImageTransfer(px.data(), 0, 4, 4, 12, 3);
    ParametersLM run = spy::quietRun();
    run.exposureOn = 1;
    run.ASSOn = 1;
    // A value the fake does not return, so 77 afterwards proves that the strength chosen by the
    // library came back through the pointer.
    int exposure = -1;
    EXPECT_TRUE(DoLumora(&run, image, spy::precalc(), true, &exposure, false));
    EXPECT_EQ(exposure, 77);
    ASSERT_EQ(w.blocks.size(), 1u);
    EXPECT_EQ(w.blocks[0].core.bUseAutomaticStrengthSelection, 1);

    // A library error leaves the exposure alone and reports false.
    w.applyResult = -1;
    // Reset first, because the successful pass left 77 here and an untouched value could not be
    // told from a rewritten one.
    exposure = -1;
    EXPECT_FALSE(DoLumora(&run, image, spy::precalc(), true, &exposure, false));
    EXPECT_EQ(exposure, -1);
}

TEST_F(libpass_Pass, NoProfileTouchesNothing) {
    spy::World& w = spy::world();
    w.hasProfile = false;
    w.applyDelta = 10;
    std::vector<uint8_t> px(4 * 4 * 3, 100);
    const std::vector<uint8_t> before = px;
    LumoraImageTransfer image = makeLumoraImageTransfer(px.data(), 0, 4, 4, 12, 3);
    ParametersLM run = spy::quietRun();
    run.exposureOn = 1;
    EXPECT_FALSE(DoLumora(&run, image, spy::precalc(), false, nullptr, false));
    // No recorded block means the pass stopped before reaching LMV_Apply, not that its result was
    // thrown away.
    EXPECT_TRUE(w.blocks.empty());
    EXPECT_EQ(px, before);
}

TEST_F(libpass_Pass, AutomaticSharpeningAmounts) {
    spy::World& w = spy::world();
    LMVIMAGE image{8, 8, 24, LMV_FMT_RGB8, nullptr};
    // Pairs of user amount and resulting amount. The automatic amount is 60 at 0. Negative values
    // scale it down towards 0, so -50 gives 60 * 0.5 = 30. Positive values move it towards 150, so
    // 50 gives 60 + 90 * 0.5 = 105.
    const int cases[][2] = {{50, 105}, {-50, 30}, {0, 60}, {100, 150}, {-100, 0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(lmvSharpen(&image, true, true, c[0], spy::platform(), 1.0f, 0));
        EXPECT_EQ(w.sharpenAmount, c[1]) << "user amount " << c[0];
    }
    // With the automatic flag off the user amount passes through unchanged.
    EXPECT_TRUE(lmvSharpen(&image, true, false, 42, spy::platform(), 1.0f, 0));
    EXPECT_EQ(w.sharpenAmount, 42);
    // The marker must survive the next call: with sharpening off the function reports success
    // without sharpening.
    w.sharpenAmount = -1;
    EXPECT_TRUE(lmvSharpen(&image, false, true, 42, spy::platform(), 1.0f, 0));
    EXPECT_EQ(w.sharpenAmount, -1);
    // Without this entry sharpening fails even for a manual amount.
    w.library.LMV_CalcAutoSharpness = nullptr;
    EXPECT_FALSE(lmvSharpen(&image, true, false, 42, spy::platform(), 1.0f, 0));
}

TEST_F(libpass_Pass, ResizeFitsTheBox) {
    struct Case {
        // The box is turned to suit the picture, so 1000 x 2000 and 2000 x 1000 give the same
        // size. For 4000 x 3000 the smaller of 2000/4000 and 1000/3000 applies, giving 1333 x
        // 1000; the square box scales by 1/4 to 1000 x 750.
        int boxW, boxH, w, h;
    } cases[] = {{1000, 1000, 1000, 750}, {1000, 2000, 1333, 1000}, {2000, 1000, 1333, 1000}};
    LMVIMAGE source{4000, 3000, 12000, LMV_FMT_RGB8, nullptr};
    for (const Case& c : cases) {
        LMVIMAGE target{};
        ASSERT_TRUE(allocLmvResized(&source, &target, c.boxW, c.boxH, false, spy::platform()));
        EXPECT_EQ(target.width, c.w);
        EXPECT_EQ(target.height, c.h);
        // Rows are packed without padding: a width of 1333 gives a stride of 3999, which is not a
        // multiple of 4.
        EXPECT_EQ(target.stride, c.w * 3);
        EXPECT_NE(target.data, nullptr);
        // On success the pixels belong to the caller, who releases them with free.
        std::free(target.data);
    }
    // A failing resize leaves no pixels behind.
    spy::world().library.LMV_Resize = [](const LMVIMAGE*, LMVIMAGE*) { return -4; };
    LMVIMAGE target{};
    EXPECT_FALSE(allocLmvResized(&source, &target, 100, 100, false, spy::platform()));
    EXPECT_EQ(target.data, nullptr);
}

TEST(libpass_Formats, PropertiesOfEveryPixelType) {
    // One row per format number, holding the 16-bit, BGR and alpha flags in that order. Row 4, for
    // example, has all three.
    const bool expected[8][3] = {{false, true, false}, {false, false, false}, {false, false, true},
                                 {true, true, false},  {true, true, true},    {false, true, true},
                                 {true, false, false}, {true, false, true}};
    for (int f = 0; f < 8; ++f) {
        // All three start true, so the function must write false itself where the table says so.
        bool is16 = true, bgr = true, alpha = true;
        lmvimagePropertiesFromFormat(f, &is16, &bgr, &alpha);
        EXPECT_EQ(is16, expected[f][0]) << f;
        EXPECT_EQ(bgr, expected[f][1]) << f;
        EXPECT_EQ(alpha, expected[f][2]) << f;
    }
    bool is16 = true, bgr = true, alpha = true;
    // A format outside the table clears all three flags instead of leaving them as they were.
    lmvimagePropertiesFromFormat(99, &is16, &bgr, &alpha);
    EXPECT_FALSE(is16 || bgr || alpha);
}

// The real library, bound as the platform binds it: an exposure pass brightens a dark image.
TEST(libpass_Library, RealPassBrightensADarkImage) {
    // The spy still supplies the pre-calculation, but its library entries are replaced by the real
    // ones below.
    spy::install();
    LMVLibraryEntries& lib = spy::world().library;
    // Clears the fake entries before binding, so that none of them can stand in for a real
    // function. The engine is created through the bound table and therefore comes after it.
    lib = LMVLibraryEntries();
    bindLinkedLMVLibrary(&lib);
    lib.engine = lib.LMV_CreateEngine();
    ASSERT_NE(lib.engine, nullptr);
    const int w = 96, h = 64;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    // Samples run from 10 to 49, dark enough to leave room for brightening, with the channels 7
    // steps apart.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                px[(static_cast<size_t>(y) * w + x) * 3 + k] =
                    static_cast<uint8_t>(10 + (x + y + 7 * k) % 40);
    LMVIMAGE view{w, h, w * 3, LMV_FMT_RGB8, px.data()};
    LMVPROFILE* profile = lib.LMV_Calc(&view, nullptr, lib.engine, LMV_CALC_CORE, -1, nullptr,
                                       nullptr, nullptr, 0, nullptr);
    ASSERT_NE(profile, nullptr);
    spy::World& world = spy::world();
    world.profileRecord = *profile;  // the fake pre-calculation hands out a copy of the record

    ParametersLM run = spy::quietRun();
    run.exposureOn = 1;
    run.strength = 100;
    // The pass works in place on px, so the original values must be copied first.
    const std::vector<uint8_t> before = px;
    LumoraImageTransfer image = makeLumoraImageTransfer(px.data(), 0, w, h, w * 3, 3);
    EXPECT_TRUE(DoLumora(&run, image, spy::precalc(), false, nullptr, false));
    long long sumBefore = 0, sumAfter = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        sumBefore += before[i];
        sumAfter += px[i];
    }
    // Only the total has to rise; single samples may stay the same or fall.
    EXPECT_GT(sumAfter, sumBefore);
    // Released only after the pass has run, and before the engine that was used to calculate it.
    lib.LMV_ReleaseProfile(profile);
    lib.LMV_DestroyEngine(lib.engine);
    spy::uninstall();
}

}  // namespace
