/*
 * Checks how strength and bias are picked from an analysed image record, and that the picks reach
 * the code that uses them. The first four tests fill a Record with known tables and call
 * getAutoStrength or getAutoBias directly, so every expected number can be worked out by hand.
 * LMV_GetRecommendedParam is then run on a hand-made profile that borrows such a record. The last
 * test uses a real analysis and compares two correction entry points byte for byte; the strength
 * chosen by the first call has to be read back before the second is set up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "auto_strength.h"
#include "calc_images.h"
#include "imageparam.h"
#include "lmv_internal.h"
#include "unified_correction.h"

namespace {

// Rows are aggressiveness levels 0 to 2. In autoStrength, column 0 is the entry without tint
// removal and tint mode m sits in column m + 1. In faceStrength, mode m sits in column m itself,
// and the digits name the cell: 23 is row 1, column 2.
struct Record {
    std::unique_ptr<LMIMAGEPARAM> r{new LMIMAGEPARAM()};
    Record() {
        const int rows[3][5] = {{40, 55, 60, 70, 80}, {50, 65, 70, 80, 90}, {60, 75, 80, 90, 100}};
        const int faces[3][5] = {{11, 12, 13, 14, 15}, {21, 22, 23, 24, 25}, {31, 32, 33, 34, 35}};
        std::memcpy(r->autoStrength, rows, sizeof rows);
        std::memcpy(r->faceStrength, faces, sizeof faces);
    }
    // The Record keeps ownership, so the pointer is good only while the Record lives.
    LMIMAGEPARAM* get() const { return r.get(); }
};

TEST(AutoStrength, BlendsTheTintVariantIntoTheBase) {
    Record rec;
    struct Case {
        int useFaces, aggr, tintOn, tintMode;
        float scale;
        int max, min, expected;
    } cases[] = {
        {0, 0, 1, 2, 0.5f, 100, 0, 55},  // trunc((70 - 40) x 0.5 + 40)
        {0, 0, 0, 2, 0.5f, 100, 0, 40},  // tint off: the variant-0 entry
        {0, 0, 0, 3, 1.5f, 100, 0, 40},
        {0, 1, 1, 3, 1.0f, 100, 0, 90},
        {0, 2, 1, 0, 1.5f, 100, 0, 82},   // 60 + 15 x 1.5 = 82.5
        {0, 0, 1, 2, 0.5f, 50, 0, 50},    // capped at the maximum
        {0, 0, 1, 2, 0.5f, 100, 70, 70},  // raised to the minimum
        {0, 0, 1, 2, 0.5f, 50, 70, 50},   // above the maximum wins over a larger minimum
        {0, 0, 1, 2, 0.0f, 100, 0, 40},
        // Out-of-range modes are taken as the nearest valid one.
        {0, 7, 1, 9, 1.0f, 200, 0, 100},
        {0, -3, 1, -5, 1.0f, 200, 0, 55},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getAutoStrength(rec.get(), c.useFaces, c.aggr, c.tintOn, c.tintMode, c.scale,
                                  c.max, c.min),
                  c.expected)
            << c.aggr << " " << c.tintMode << " " << c.scale;
}

// The face table is used only when the caller asks for it and the record has a face. It holds
// final values: tint switch and scale do not change the 23 read from row 1, column 2.
TEST(AutoStrength, FaceTableIsReadAtTheTintModeEntry) {
    Record rec;
    // faceCount is still zero from the value-initialised record, so this falls back to
    // autoStrength[1][0].
    EXPECT_EQ(getAutoStrength(rec.get(), 1, 1, 0, 2, 0.5f, 100, 0), 50);  // no faces found
    rec.r->faceCount = 1;
    EXPECT_EQ(getAutoStrength(rec.get(), 1, 1, 0, 2, 0.5f, 100, 0), 23);
    EXPECT_EQ(getAutoStrength(rec.get(), 1, 1, 1, 2, 1.5f, 100, 0), 23);  // tint has no effect
    EXPECT_EQ(getAutoStrength(rec.get(), 1, 2, 1, 0, 1.0f, 100, 0), 31);
    EXPECT_EQ(getAutoStrength(rec.get(), 0, 1, 1, 2, 1.0f, 100, 0), 80);  // faces not used
    // The maximum applies to face entries too: 23 is cut to 20.
    EXPECT_EQ(getAutoStrength(rec.get(), 1, 1, 0, 2, 0.5f, 20, 0), 20);
}

// Converting NaN or an infinity to int is undefined in C++, so these must be settled first: NaN
// gives the base entry 40, the infinities end at the maximum 100 and the minimum 0.
TEST(AutoStrength, ScalesThatAreNotNumbersStayDefined) {
    Record rec;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(getAutoStrength(rec.get(), 0, 0, 1, 2, nan, 100, 0), 40);
    EXPECT_EQ(getAutoStrength(rec.get(), 0, 0, 1, 2, inf, 100, 0), 100);
    EXPECT_EQ(getAutoStrength(rec.get(), 0, 0, 1, 2, -inf, 100, 0), 0);
    EXPECT_EQ(getAutoStrength(nullptr, 0, 0, 1, 2, 1.0f, 100, 0), -1);
}

// The expected values rise by 0.04 for each strength point above 60: 61 gives 0.04 and 70 gives
// 0.4. At 90 the same slope would give 1.2, but the result stops at 0.8.
TEST(AutoStrength, BiasLiftsDarkFacesOnStrongCorrections) {
    Record rec;
    rec.r->faceHistogramWeight = 0.5f;
    rec.r->faceHistogramClass = 1;
    struct Case {
        int strength, expectedCurve;
        float expectedBias;
    } cases[] = {{70, BIAS_BRIGHTER_PREFERENCE, 0.4f},
                 {60, BIAS_NONE, 0.0f},
                 {61, BIAS_BRIGHTER_PREFERENCE, 0.04f},
                 {90, BIAS_BRIGHTER_PREFERENCE, 0.8f}};
    for (const Case& c : cases) {
        // Level 0 with tint off reads exactly this cell, so the loop sets the strength directly;
        // the maximum of 150 leaves all four values uncut.
        rec.r->autoStrength[0][0] = c.strength;
        BIASCURVE curve = 5;
        float bias = 0.8f;
        EXPECT_EQ(getAutoBias(rec.get(), 0, 0, 0, 0, 1.0f, 150, &curve, &bias, 0), c.strength);
        EXPECT_EQ(curve, c.expectedCurve) << c.strength;
        EXPECT_NEAR(bias, c.expectedBias, 1e-6) << c.strength;
    }
    // A light face, or no weight, gives no bias.
    rec.r->autoStrength[0][0] = 90;
    // Each pair breaks one condition while the strength stays at 90, which gave a bias of 0.8
    // above.
    for (auto set : {std::make_pair(0, 0.5f), std::make_pair(1, 0.0f)}) {
        rec.r->faceHistogramClass = set.first;
        rec.r->faceHistogramWeight = set.second;
        BIASCURVE curve = 5;
        // Starts non-zero so that the 0.0 expected below proves the output is written even when
        // there is no bias.
        float bias = 0.8f;
        getAutoBias(rec.get(), 0, 0, 0, 0, 1.0f, 150, &curve, &bias, 0);
        EXPECT_EQ(curve, BIAS_NONE);
        EXPECT_EQ(bias, 0.0f);
    }
}

TEST(RecommendedParam, CopiesTheCoreAndFillsStrengthAndBias) {
    LMVPARAM in, out;
    LMV_SetParam(&in, 7);
    LMV_SetParam(&out, -1);
    out.nr.iPreset = 9;
    // Without a profile the core block is still copied, and nothing outside it changes.
    LMV_GetRecommendedParam(nullptr, &out, &in);
    EXPECT_EQ(std::memcmp(&out.core, &in.core, sizeof in.core), 0);
    EXPECT_EQ(out.nr.iPreset, 9);
    EXPECT_EQ(out.fb.bEnabled, 0);  // other members untouched

    LMVPROFILE profile{};
    Record rec;
    // Parameter set 7 picks level 2 with tint off, so this is the cell that decides the
    // recommended strength.
    rec.r->autoStrength[2][0] = 90;
    rec.r->faceHistogramWeight = 1.0f;
    rec.r->faceHistogramClass = 1;
    profile.imageParams = rec.get();
    LMV_GetRecommendedParam(&profile, &out, &in);
    EXPECT_EQ(out.core.iStrength, 90);
    // The flag is cleared along with storing the number, so the returned set carries a fixed
    // strength of 90.
    EXPECT_EQ(out.core.bUseAutomaticStrengthSelection, 0);
    EXPECT_EQ(out.core.eBiasMode, BIAS_BRIGHTER_PREFERENCE);
    EXPECT_FLOAT_EQ(out.core.fBiasScale, 0.76f);

    // With automatic selection off, the caller's 33 passes through. The bias mode is still the
    // brighter one, although 33 lies below the 60 where the bias test gets none.
    in.core.bUseAutomaticStrengthSelection = 0;
    in.core.iStrength = 33;
    LMV_GetRecommendedParam(&profile, &out, &in);
    EXPECT_EQ(out.core.iStrength, 33);
    EXPECT_EQ(out.core.eBiasMode, BIAS_BRIGHTER_PREFERENCE);
}

TEST(ApplyImageParamForwarder, StoresTheAutomaticStrengthThroughThePointer) {
    TestPhoto photo(160, 120, LMV_FMT_RGB8);
    EngineHandle e;
    ProfileHandle p(LMV_Calc(&photo.image, nullptr, e.engine, LMV_CALC_CORE, -1, nullptr, nullptr,
                             nullptr, 1, nullptr));
    ASSERT_EQ(p->coreStatus, 0);
    LMIMAGEPARAM* r = p->imageParams;
    // Describes the interleaved buffer as three channel pointers one byte apart, with a pixel step
    // of 3 and a row step of 480 bytes.
    LumoraImageTransfer view{0,
                             160,
                             120,
                             160 * 3,
                             3,
                             photo.pixels.data(),
                             photo.pixels.data() + 1,
                             photo.pixels.data() + 2};
    // The copy must be taken before the first correction, since that one works in place.
    TestPhoto twin(photo);
    LumoraImageTransfer twinView{0,
                                 160,
                                 120,
                                 160 * 3,
                                 3,
                                 twin.pixels.data(),
                                 twin.pixels.data() + 1,
                                 twin.pixels.data() + 2};
    r->faceCount = 1;  // faces are never used by the forwarder
    // The minimum is 0, so a leftover -7 cannot pass for a chosen strength.
    int32_t strength = -7;
    ASSERT_EQ(
        _ApplyImageParamMT(&view, r, 1.0f, 1, 1, 0.5f, 0, 0, 1, 1, 100, &strength, 1, 0.9f, 0, 12,
                           BIAS_NONE, 0.0f, 0, 0, 1, 0.5f, 0, 0, 0.0f, 0, 0, 0.0f, 0, 0.0f, 1, 2),
        0);
    EXPECT_EQ(strength, getAutoStrength(r, 0, 1, 1, 1, 0.5f, 100, 0));
    CorrectionSettings settings{};
    settings.bAbnormalTintRemoval = 1;
    settings.eTintMode = 1;
    settings.fTintScale = 0.5f;
    // Passing the reported strength as a fixed one must reproduce the same pixels, which shows
    // that the reported number is the one applied.
    settings.iStrength = strength;
    settings.bContrast = 1;
    settings.fContrast = 0.9f;
    settings.iBlackEnhancement = 12;
    settings.eBiasMode = BIAS_NONE;
    settings.bSharpen = 1;
    settings.bDynamicRange = 1;
    ASSERT_EQ(ApplyImageParamMT(&twinView, r, 1.0f, settings, 2), 0);
    EXPECT_EQ(photo.pixels, twin.pixels);

    // Without the flag the strength is read from the variable and left there.
    strength = 25;
    ASSERT_EQ(
        _ApplyImageParamMT(&view, r, 1.0f, 1, 1, 0.5f, 0, 0, 0, 1, 100, &strength, 1, 0.9f, 0, 12,
                           BIAS_NONE, 0.0f, 0, 0, 1, 0.5f, 0, 0, 0.0f, 0, 0, 0.0f, 0, 0.0f, 1, 2),
        0);
    EXPECT_EQ(strength, 25);
}

}  // namespace
