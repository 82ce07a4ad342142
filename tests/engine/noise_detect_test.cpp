/*
 * Checks noise measurement from the choice of parameters to the finished block. A camera model and
 * ISO select the default strength and detail, synthetic images with known noise go through the
 * survey, and the resulting block holds one status and one profile each for level 0 and level 5.
 * Statuses link the tests: 0 means a usable profile, 1 a stop by the callback, 3 an ISO or level
 * out of range, and 4 a level with no noise found or not measured. Presets 0 and 1 are answered
 * from level 0, presets 3 and 4 from level 5. The last test pins whole blocks by hash, so even a
 * last-bit change in the arithmetic shows.
 */
#include "noise_detect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lmv_internal.h"
#include "noise_common.h"
#include "noise_test_images.h"

namespace {

// Case is ignored but length is not: one trailing space turns class 1 into class 0, and the bare
// prefix "Nikon" matches nothing. Null and the empty string also give class 0, so callers need no
// check of their own.
TEST(NoiseDetect, CameraClassIsAWholeCaseInsensitiveMatch) {
    struct Case {
        const char* model;
        int32_t cls;
    } cases[] = {
        {"Canon EOS 5D", 1},  {"canon eos 5d", 1}, {"Canon EOS 5D ", 0},
        {"DCS Pro SLR/n", 1}, {"Nikon D700", 2},   {"CANON EOS 400D DIGITAL", 2},
        {"Nikon D3000", 3},   {"SIGMA SD15", 3},   {"pentax *ist ds2", 3},
        {"Nikon D3", 2},      {"Nikon", 0},        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CameraTypeFromModelString(c.model), c.cls) << c.model;
    EXPECT_EQ(CameraTypeFromModelString(nullptr), 0);
}

// Defaults move through three pairs of strength and detail as ISO rises: 55/15, 60/10 and 65/5.
// The class sets the thresholds, so rows sit on both sides of each one, such as 400 and 401 for
// class 3. ISO -1 means unknown and lands on the middle pair for class 3 but on the first for
// classes 1 and 2. Presets 1 to 3 bring fixed values, preset 4 keeps the ISO choice at level 5,
// and -1 or 9 act like preset 0.
TEST(NoiseDetect, PrefillParamsFollowsClassIsoAndPreset) {
    struct Case {
        const char* model;
        int32_t iso, preset;
        int32_t level, strength, detail;
    } cases[] = {
        // Class 1: always the lowest ISO index.
        {"canon eos 5d", 100, 0, 0, 55, 15},
        {"canon eos 5d", 3200, 0, 0, 55, 15},
        {"canon eos 5d", -1, 0, 0, 55, 15},
        {"Canon EOS 5D ", 100, 0, 0, 55, 15},  // class 0, ISO 100
        {"Canon EOS 5D ", 3200, 0, 0, 65, 5},  // class 0, high ISO
        // Class 2: index 1 from ISO 801.
        {"Nikon D700", 800, 0, 0, 55, 15},
        {"Nikon D700", 801, 0, 0, 60, 10},
        {"Nikon D700", -1, 0, 0, 55, 15},
        // Class 3.
        {"Nikon D90", 400, 0, 0, 55, 15},
        {"Nikon D90", 401, 0, 0, 60, 10},
        {"Nikon D90", 1250, 0, 0, 60, 10},
        {"Nikon D90", 1251, 0, 0, 65, 5},
        {"Nikon D90", -1, 0, 0, 60, 10},
        // No model.
        {nullptr, 100, 0, 0, 55, 15},
        {nullptr, 101, 0, 0, 60, 10},
        {nullptr, 250, 0, 0, 60, 10},
        {nullptr, 251, 0, 0, 65, 5},
        {nullptr, 0, 0, 0, 60, 10},
        // Presets.
        {nullptr, 100, 1, 0, 75, 4},
        {nullptr, 251, 2, 0, 60, 10},
        {nullptr, 100, 3, 5, 50, 7},
        {"Nikon D90", 1251, 3, 5, 50, 7},
        {nullptr, 100, 4, 5, 55, 15},
        {nullptr, 251, 4, 5, 65, 5},
        {nullptr, 251, -1, 0, 65, 5},
        {nullptr, 100, 9, 0, 55, 15},
    };
    for (const Case& c : cases) {
        // Level 3 and the two -1 values occur in no expected row, so a field that PrefillParams
        // failed to write would show up.
        LMVNParams p{c.iso, 3, -1, -1, c.model};
        PrefillParams(&p, c.preset);
        SCOPED_TRACE(testing::Message() << (c.model ? c.model : "(none)") << " iso " << c.iso
                                        << " preset " << c.preset);
        EXPECT_EQ(p.iNoiseLevel, c.level);
        EXPECT_EQ(p.iStrength, c.strength);
        EXPECT_EQ(p.iDetail, c.detail);
    }
}

// Accepted values are ISO -1 to 3200 and level 0 to 5, both ends included; one step outside either
// range gives status 3.
TEST(NoiseDetect, IsoAndLevelRangesAreChecked) {
    LMVNProfile profile;
    struct Case {
        int32_t iso, level, status;
    } cases[] = {{3200, 0, 0}, {-1, 5, 0}, {3201, 0, 3}, {-2, 0, 3}, {100, 6, 3}, {100, -1, 3}};
    for (const Case& c : cases) {
        // The phone path needs no pixels, so only the range checks decide.
        LMVNParams p{c.iso, c.level, 0, 0, "iPhone"};
        EXPECT_EQ(NoiseDetect(&p, nullptr, 0, 0, 0, 0, nullptr, nullptr, &profile), c.status)
            << c.iso << " " << c.level;
    }
    NoiseTestImage img(128, 128, LMV_FMT_RGB8);
    fillFlatNoise(img, 128, 128, 128, 2.0);
    // A bad ISO does not make PrecalcNoise return null. The block still arrives, with status 3 at
    // both levels, so callers must read the statuses and not just test the pointer.
    for (int32_t iso : {3201, -2}) {
        BlockPtr block(PrecalcNoise(&img.image, iso, nullptr));
        ASSERT_TRUE(block);
        EXPECT_EQ(block->iStatus0, 3);
        EXPECT_EQ(block->iStatus5, 3);
    }
}

// The built-in path works without pixels. For the 3GS the ISO picks the set, and in these rows the
// detail is 18 minus the set's index: ISO 640 gives set 5 and detail 13. Plain "iPhone" stays on
// set 0 with detail 15 whatever the ISO.
TEST(NoiseDetect, PhoneModelsTakeBuiltInProfiles) {
    struct Case {
        const char* model;
        int32_t iso, set, detail;
    } cases[] = {{"iPhone 3GS", 640, 5, 13},
                 {"IPHONE 3gs", -1, 1, 17},
                 {"iPhone 3GS", 3200, 6, 12},
                 {"iPhone", 100, 0, 15},
                 {"iphone", 3200, 0, 15}};
    for (const Case& c : cases) {
        LMVNParams p{c.iso, 0, 0, 0, c.model};
        LMVNProfile profile;
        ASSERT_EQ(NoiseDetect(&p, nullptr, 0, 0, 0, 0, nullptr, nullptr, &profile), 0);
        const LMVNProfile& set = kPhoneNoiseProfiles[c.set];
        EXPECT_EQ(p.iStrength, 60);
        EXPECT_EQ(p.iDetail, c.detail) << c.model << " " << c.iso;
        // The full-resolution gains come out as 1.0 although the table holds 2.94 or more there.
        // The result is therefore not a plain copy of the set, and it is compared field by field
        // instead of as a whole.
        EXPECT_EQ(profile.gainY[3], 1.0);
        EXPECT_EQ(profile.gainU[3], 1.0);
        EXPECT_EQ(profile.gainV[3], 1.0);
        EXPECT_EQ(std::memcmp(profile.sigmaY, set.sigmaY, sizeof set.sigmaY), 0);
        EXPECT_EQ(profile.gainU[0], set.gainU[0]);
    }
    // The quoted rows of set 0 and the gains are exact.
    const double step0[9] = {0.704, 1.856, 1.528, 0.840, 0.836, 0.624, 0.977, 0.797, 0.705};
    const double step3[9] = {2.624, 2.795, 2.667, 2.500, 2.524, 2.327, 2.177, 1.901, 1.555};
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(kPhoneNoiseProfiles[0].sigmaY[0][b], step0[b]);
        EXPECT_EQ(kPhoneNoiseProfiles[0].sigmaY[3][b], step3[b]);
    }
    const double gain3[7] = {3.467, 3.263, 3.233, 3.3, 3.38, 3.611, 3.78};
    for (int s = 0; s < 7; ++s) {
        const LMVNProfile& p = kPhoneNoiseProfiles[s];
        EXPECT_EQ(p.gainY[3], gain3[s]);
        EXPECT_EQ(std::memcmp(p.gainV, p.gainY, sizeof p.gainY), 0);
        // Set 1 is the one set whose U gains differ from its Y gains; in the others all three gain
        // rows are identical byte for byte.
        if (s == 1) {
            EXPECT_EQ(p.gainU[0], 0.965);
            EXPECT_EQ(p.gainU[3], 2.94);
        } else {
            EXPECT_EQ(std::memcmp(p.gainU, p.gainY, sizeof p.gainY), 0);
        }
        for (int j = 0; j < 4; ++j)
            for (int b = 0; b < 9; ++b) {
                EXPECT_GE(p.sigmaU[j][b], 0.5);
                EXPECT_LE(p.sigmaV[j][b], 5.0);
            }
    }
    // With a second argument of 1 the ISO selects the set, and an unknown ISO shares index 1 with
    // values below 100. With 0 the ISO is ignored and the index is 0; -1 is handed back as -1.
    EXPECT_EQ(GetProfileIndex(-1, 1), 1);
    EXPECT_EQ(GetProfileIndex(99, 1), 1);
    EXPECT_EQ(GetProfileIndex(100, 1), 2);
    EXPECT_EQ(GetProfileIndex(499, 1), 4);
    EXPECT_EQ(GetProfileIndex(800, 1), 6);
    EXPECT_EQ(GetProfileIndex(800, 0), 0);
    EXPECT_EQ(GetProfileIndex(800, -1), -1);
    LMVNProfile out;
    // An index past the table falls back to set 0. The copy is complete, including the gain of
    // 3.467 at full resolution, so the 1.0 seen in the results of NoiseDetect is not put in by
    // this function.
    EXPECT_EQ(GetProfileParams(9, &out), 60.0);
    EXPECT_EQ(std::memcmp(&out, &kPhoneNoiseProfiles[0], sizeof out), 0);
}

// Noise of a known sigma is drawn on a flat colour, so the measured value can be checked against
// the input, in 8 bits without alpha and in 16 bits with it.
TEST(NoiseDetect, FlatImageWithGaussianNoiseIsDetected) {
    for (int32_t format : {LMV_FMT_RGB8, LMV_FMT_BGRA16}) {
        NoiseTestImage img(512, 384, format);
        fillFlatNoise(img, 120, 128, 110, 3.0);
        BlockPtr block(PrecalcNoise(&img.image, -1, "Nikon D90"));
        ASSERT_TRUE(block);
        EXPECT_EQ(block->iWidth, 512);
        EXPECT_EQ(block->iISO, -1);
        // An assertion rather than an expectation, because the string comparison after it needs a
        // model to read.
        ASSERT_NE(block->szCameraModel, nullptr);
        EXPECT_STREQ(block->szCameraModel, "Nikon D90");
        // Level 5 takes iid noise of this size; level 0 wants finer noise.
        ASSERT_EQ(block->iStatus5, 0) << format;
        EXPECT_EQ(block->iStatus0, 4) << format;
        const LMVNProfile& p = *block->pProfile5;
        // The flat colour has Y = 122, brightness bin 4: the full-resolution sigma is the
        // noise's sigma.
        EXPECT_NEAR(p.sigmaY[3][4], 3.0, 0.3);
        // Independent noise averages out as resolution falls, so the coarsest step, 0, must show a
        // smaller sigma than the full-resolution step, 3.
        EXPECT_LT(p.sigmaY[0][4], p.sigmaY[3][4]);
        for (int j = 0; j < 4; ++j) EXPECT_GT(p.gainY[j], 0.4);
        LMVPROFILE profile{};
        // The profile only borrows the block, which BlockPtr still owns. Passing this profile to
        // LMV_ReleaseProfile would free the block twice.
        profile.noiseBlock = block.get();
        EXPECT_EQ(LMV_IsNoiseDetected(&profile, 4), 1);
        EXPECT_EQ(LMV_IsNoiseDetected(&profile, 0), 0);
    }

    // Fine noise is found at both levels.
    NoiseTestImage fine(256, 256, LMV_FMT_RGB8);
    fillFlatNoise(fine, 120, 128, 110, 1.0);
    BlockPtr block(PrecalcNoise(&fine.image, 400, nullptr));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->iStatus0, 0);
    EXPECT_EQ(block->iStatus5, 0);
    EXPECT_NEAR(block->pProfile0->sigmaY[3][4], 1.0, 0.15);
    EXPECT_EQ(IsNoiseDetected(block.get(), 0), 1);
    EXPECT_EQ(IsNoiseDetected(block.get(), 3), 1);
}

// Status 4 must come back both for images without noise and for images too small to survey; the
// block itself is still returned.
TEST(NoiseDetect, CleanAndFeaturelessImagesAreNotDetected) {
    struct Case {
        int32_t width, height;
        bool gradient;
    } cases[] = {{512, 384, true}, {256, 256, false}, {31, 200, false}, {200, 32, false}};
    for (const Case& c : cases) {
        NoiseTestImage img(c.width, c.height, LMV_FMT_BGR8);
        // The two small images get noise of sigma 3, so their refusal comes from their size and
        // not from a lack of noise. Level 5 is the telling status here, since level 0 turns down
        // this sigma even at 512x384.
        if (c.gradient)
            fillGradient(img, 10, 240);
        else
            fillFlatNoise(img, 100, 100, 100, c.width < 32 || c.height <= 32 ? 3.0 : 0.0);
        BlockPtr block(PrecalcNoise(&img.image, -1, nullptr));
        ASSERT_TRUE(block);
        EXPECT_EQ(block->iStatus0, 4) << c.width << "x" << c.height;
        EXPECT_EQ(block->iStatus5, 4) << c.width << "x" << c.height;
        EXPECT_EQ(IsNoiseDetected(block.get(), 0), 0);
        EXPECT_EQ(IsNoiseDetected(block.get(), 4), 0);
    }
}

// Noise of sigma 1 can be found at both levels, as the fine image above shows, so a status of 4
// here means that the level was skipped.
TEST(NoiseDetect, PresetBlocksMeasureOnlyTheirLevel) {
    NoiseTestImage img(256, 256, LMV_FMT_RGBA8);
    fillFlatNoise(img, 120, 128, 110, 1.0);
    BlockPtr three(PrecalcNoisePreset(&img.image, 3, -1, nullptr));
    ASSERT_TRUE(three);
    EXPECT_EQ(three->iStatus0, 4);
    EXPECT_EQ(three->iStatus5, 0);
    EXPECT_EQ(IsNoiseDetected(three.get(), 3), 1);
    // Preset 1 asks for level 0, which this block did not measure, so the answer is no although
    // the image is noisy.
    EXPECT_EQ(IsNoiseDetected(three.get(), 1), 0);
    BlockPtr one(PrecalcNoisePreset(&img.image, 1, -1, nullptr));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->iStatus0, 0);
    EXPECT_EQ(one->iStatus5, 4);
    EXPECT_EQ(IsNoiseDetected(one.get(), 1), 1);
    EXPECT_EQ(IsNoiseDetected(one.get(), 4), 0);
    EXPECT_EQ(IsNoiseDetected(nullptr, 0), 0);
    LMVPROFILE empty{};
    EXPECT_EQ(LMV_IsNoiseDetected(&empty, 0), 0);
    EXPECT_EQ(LMV_IsNoiseDetected(nullptr, 0), 0);
    FreeNoiseBlock(nullptr);  // a null block is ignored

    // Releasing a profile releases its block, the profiles and the model copy with it.
    auto* profile = static_cast<LMVPROFILE*>(std::calloc(1, sizeof(LMVPROFILE)));
    ASSERT_NE(profile, nullptr);
    // The raw pointer is stored without a BlockPtr because the profile becomes the block's only
    // owner; LMV_ReleaseProfile then frees it exactly once.
    profile->noiseBlock = PrecalcNoise(&img.image, 200, "Nikon D90");
    ASSERT_NE(profile->noiseBlock, nullptr);
    EXPECT_EQ(LMV_IsNoiseDetected(profile, 0), 1);
    LMV_ReleaseProfile(profile);
}

bool stopAtOnce(int, int) {
    return true;
}
// The callback receives two integers and no user pointer, so what it saw has to be kept in a
// global. Starting at -1 shows that a value of 100 came from a call.
int g_lastPercent = -1;
// Lets the survey run to its end and refuses only at 100 percent, which checks that the answer to
// the last call still counts.
bool stopAtSurveyEnd(int percent, int total) {
    EXPECT_EQ(total, 100);
    g_lastPercent = percent;
    return percent >= 100;
}

TEST(NoiseDetect, CallbackStopsTheMeasurement) {
    NoiseTestImage img(256, 256, LMV_FMT_RGB8);
    // This noise would be detected at level 0 with status 0, so a status of 1 below can only come
    // from the callback.
    fillFlatNoise(img, 120, 128, 110, 1.0);
    const uint8_t layout = NoiseLayoutFlags(img.image.format);
    LMVNParams p{-1, 0, 0, 0, nullptr};
    LMVNProfile profile;
    EXPECT_EQ(NoiseDetect(&p, img.pixels.data(), layout, 256, 256, img.image.stride, stopAtOnce,
                          nullptr, &profile),
              1);
    EXPECT_EQ(NoiseDetect(&p, img.pixels.data(), layout, 256, 256, img.image.stride,
                          stopAtSurveyEnd, nullptr, &profile),
              1);
    EXPECT_EQ(g_lastPercent, 100);
}

TEST(NoiseDetect, RefineSigmaProfileSpreadsAndFillsRows) {
    // Values of -1 mark bins without a measurement. The single measured 2.0 in bin 2 fills bins 0
    // to 3 unchanged, then drops by 0.2 a bin to half its value in bin 8.
    double row[9] = {-1, -1, 2.0, -1, -1, -1, -1, -1, -1};
    RefineSigmaProfile(row, false, 1, 60);
    const double expected[9] = {2, 2, 2, 2, 1.8, 1.6, 1.4, 1.2, 1.0};
    for (int b = 0; b < 9; ++b) EXPECT_DOUBLE_EQ(row[b], expected[b]) << b;

    // A single value at or above the limit clears the row.
    double high[9] = {0, 0, 70, 0, 0, 0, 0, 0, 0};
    // The limit is 60 and the only measured value is 70, so nothing usable is left and the whole
    // row becomes zero.
    RefineSigmaProfile(high, false, 1, 60);
    for (double v : high) EXPECT_EQ(v, 0.0);

    // Chroma: the factor applies, gaps are interpolated from the next measured bin.
    double chroma[9] = {1, 0, 3, 0, 0, 0, 0, 0, 2};
    RefineSigmaProfile(chroma, true, 2.0, 60);
    // Valid after the factor: 2, 6 and 4; the gaps are interpolated towards the next one.
    EXPECT_DOUBLE_EQ(chroma[0], 2.0);
    // A gap takes its left neighbour, weighted by the distance to the next measured bin, plus that
    // bin, divided by the distance plus one. Bin 1 is one away from bin 2, which gives (6 + 2) / 2
    // = 4.
    EXPECT_DOUBLE_EQ(chroma[1], (6.0 + 1 * 2.0) / 2);
    EXPECT_DOUBLE_EQ(chroma[2], 6.0);
    // The next measured bin is 8, five away: (4 + 30) / 6 is about 5.67, the first of six equal
    // steps from 6 down to 4.
    EXPECT_DOUBLE_EQ(chroma[3], (4.0 + 5 * 6.0) / 6);
    EXPECT_DOUBLE_EQ(chroma[8], 4.0);
    for (double v : chroma) EXPECT_GT(v, 0.0);
}

TEST(NoiseDetect, ProfileBlendAndBlockSigma) {
    NoiseTestImage img(128, 128, LMV_FMT_RGB8);
    // The image is left unfilled because its content does not matter: the block is needed only for
    // its two profiles, whose luma sigmas are overwritten below.
    BlockPtr block(PrecalcNoise(&img.image, -1, nullptr));
    ASSERT_TRUE(block);
    for (int j = 0; j < 4; ++j)
        for (int b = 0; b < 9; ++b) {
            block->pProfile0->sigmaY[j][b] = 1.0 + b;
            block->pProfile5->sigmaY[j][b] = 3.0;
        }
    LMVNProfile out;
    // Levels run from 0 to 5; a level outside them gives -1.
    EXPECT_EQ(GetProfile(6, &out, block.get()), -1);
    EXPECT_EQ(GetProfile(-1, &out, block.get()), -1);
    ASSERT_EQ(GetProfile(0, &out, block.get()), 0);
    EXPECT_EQ(std::memcmp(&out, block->pProfile0, sizeof out), 0);
    ASSERT_EQ(GetProfile(5, &out, block.get()), 0);
    // 0.2f is slightly more than 0.2, so the weight is about 1.000000015 and the blend of 1 and 3
    // gives about 3.00000003. The expected value repeats this arithmetic because the comparison is
    // exact.
    const double w = 5 * static_cast<double>(0.2f);
    EXPECT_EQ(out.sigmaY[2][0], (1 - w) * 1.0 + w * 3.0);
    EXPECT_NE(out.sigmaY[2][0], 3.0);  // the single-precision weight is not exactly 1

    const uint8_t flat[16] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    LMVNBlockSigma s = BlockSigma(flat, 4);
    EXPECT_EQ(s.sigma, 0.0);
    EXPECT_EQ(s.mean, 5.0);
    const uint8_t two[4] = {0, 2, 0, 2};
    // The mean is 1 and all four samples are 1 away from it. Dividing the squares by the count
    // gives exactly 1, while dividing by the count less one would give about 1.155.
    s = BlockSigma(two, 2);
    EXPECT_DOUBLE_EQ(s.sigma, 1.0);
    EXPECT_DOUBLE_EQ(s.mean, 1.0);
    // An empty block has no spread, so sigma is NaN while the mean is 0. Ordered comparisons with
    // NaN are false, which a caller's threshold test must allow for.
    s = BlockSigma(two, 0);
    EXPECT_TRUE(std::isnan(s.sigma));
    EXPECT_EQ(s.mean, 0.0);
}

// The flags add up: 1 puts red first, 2 adds alpha, 4 moves alpha to the front and 24 marks 16-bit
// samples, so RGBA16 is 1 + 2 + 24 = 27. For 16 bits the indices name the second byte of each
// sample, hence 1, 3 and 5. An unknown format such as 42 is treated as RGB8.
TEST(NoiseDetect, LayoutFlagsAndSampleIndices) {
    struct Case {
        int32_t format;
        uint8_t flags;
        int32_t size, blue, green, red;
    } cases[] = {
        {LMV_FMT_BGR8, 0, 3, 0, 1, 2},
        {LMV_FMT_RGB8, 1, 3, 2, 1, 0},
        {LMV_FMT_RGBA8, 3, 4, 2, 1, 0},
        {LMV_FMT_BGR16, 24, 6, 1, 3, 5},
        {LMV_FMT_BGRA16, 26, 8, 1, 3, 5},
        {LMV_FMT_BGRA8, 2, 4, 0, 1, 2},
        {LMV_FMT_RGB16, 25, 6, 5, 3, 1},
        {LMV_FMT_RGBA16, 27, 8, 5, 3, 1},
        {42, 1, 3, 2, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoiseLayoutFlags(c.format), c.flags) << c.format;
        const LMVNPixelLayout l = NoisePixelLayout(c.flags);
        EXPECT_EQ(l.pixelSize, c.size) << c.format;
        EXPECT_EQ(l.blue, c.blue) << c.format;
        EXPECT_EQ(l.green, c.green) << c.format;
        EXPECT_EQ(l.red, c.red) << c.format;
    }
    // Alpha first (never set by the library): ARGB.
    const LMVNPixelLayout argb = NoisePixelLayout(1 | 2 | 4);
    // Leading alpha takes byte 0 and shifts each colour by one, so red moves from 0 to 1 and blue
    // from 2 to 3.
    EXPECT_EQ(argb.blue, 3);
    EXPECT_EQ(argb.red, 1);
    EXPECT_EQ(argb.green, 2);
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so the limits must
// be applied before the cast. In-range values are cut towards zero: -2.7 becomes -2, not -3.
TEST(NoiseDetect, TruncClampGuardsNaNAndRange) {
    EXPECT_EQ(NoiseTruncClamp(std::nan(""), 0, 255), 0);
    EXPECT_EQ(NoiseTruncClamp(1e300, 0, 255), 255);
    EXPECT_EQ(NoiseTruncClamp(-1e300, -5, 255), -5);
    EXPECT_EQ(NoiseTruncClamp(-2.7, -5, 255), -2);
    EXPECT_EQ(NoiseTruncClamp(13.9, 0, 20), 13);
}

// Statuses and both profiles of a block, as one value.
uint64_t blockFingerprint(const LMVNBLOCK& block) {
    // Each byte is mixed in by xor and then a multiplication modulo 2^64, so the result depends on
    // the order of the bytes. Reordering the add calls or changing the layout of LMVNProfile would
    // change every pinned value.
    uint64_t h = 1469598103934665603ull;
    auto add = [&](const void* data, size_t size) {
        const auto* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    add(&block.iStatus0, sizeof block.iStatus0);
    add(&block.iStatus5, sizeof block.iStatus5);
    add(block.pProfile0, sizeof(LMVNProfile));
    add(block.pProfile5, sizeof(LMVNProfile));
    return h;
}

TEST(NoiseDetect, MeasuredProfilesArePinned) {
    // Any change to the survey, its classification or the stretched second pass changes
    // these values (taken before the survey was shared by the levels and split over
    // threads). The images cover edges, a ramp whose width is no multiple of the block, a
    // second pass, and noise too strong to measure.
    NoiseTestImage blocks(328, 1040, LMV_FMT_RGB8);
    fillNoisyBlocks(blocks);
    NoiseTestImage ramp(333, 250, LMV_FMT_BGRA8);
    fillFlatNoise(ramp, 128, 128, 128, 1.0, 11);
    for (int32_t y = 0; y < ramp.image.height; ++y)
        for (int32_t x = 0; x < ramp.image.width; ++x) {
            const LMVNPixelLayout l = ramp.layout();
            uint8_t* p = ramp.at(x, y);
            // The base rises from 20 at the left edge to 219 at x = 332. The image already holds
            // noise around 128, so subtracting 128 leaves the noise alone: a sample of 130 at x =
            // 0 becomes 22.
            const int32_t v = 20 + 200 * x / ramp.image.width;
            for (int32_t c : {l.red, l.green, l.blue})
                p[c] = static_cast<uint8_t>(clampSample(v + p[c] - 128));
        }
    NoiseTestImage fine(256, 256, LMV_FMT_RGB8);
    fillFlatNoise(fine, 120, 128, 110, 1.0);
    NoiseTestImage faint(256, 256, LMV_FMT_RGB8);  // found by the stretched second pass
    fillFlatNoise(faint, 60, 60, 60, 0.4, 3);
    NoiseTestImage loud(256, 200, LMV_FMT_RGB8);
    fillFlatNoise(loud, 128, 128, 128, 20.0, 5);
    const struct {
        const char* name;
        // The same image serves several cases and thread counts, which relies on the measurement
        // leaving its pixels unchanged.
        const NoiseTestImage* image;
        int32_t iso, preset;  // preset -1: both levels
        uint64_t expected;
    } cases[] = {
        {"blocks", &blocks, -1, -1, 210722856862935339ull},
        {"fine", &fine, 400, -1, 17708501201671277260ull},
        {"fine preset 0", &fine, 400, 0, 6825621108280552212ull},
        {"faint", &faint, 100, -1, 15688262724957647011ull},
        {"ramp", &ramp, 200, -1, 15567692616365318691ull},
        {"loud", &loud, -1, -1, 15567692616365318691ull},
    };
    // The survey is split over the threads; the block must not change with their count.
    for (const auto& c : cases)
        for (int32_t threads : {1, 3, 16}) {
            const LMVIMAGE* image = &c.image->image;
            // A negative preset measures both levels; preset 0 leaves level 5 unmeasured, so the
            // fine image has two different fingerprints. The ramp and loud images share one,
            // because size and ISO are not hashed and their statuses and profiles are equal.
            BlockPtr block(c.preset < 0
                               ? PrecalcNoiseMT(image, c.iso, nullptr, threads)
                               : PrecalcNoisePresetMT(image, c.preset, c.iso, nullptr, threads));
            ASSERT_TRUE(block) << c.name;
            EXPECT_EQ(blockFingerprint(*block), c.expected)
                << c.name << ", " << threads << " threads, statuses " << block->iStatus0 << " "
                << block->iStatus5;
        }
}

}  // namespace
