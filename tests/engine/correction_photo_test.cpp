// The analysis and the unified correction together on photograph-like images.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correction_fixture.h"
#include "unified_correction.h"
#include "workers.h"

using namespace correction_test;

namespace {

// Runs the analysis on the image and owns the record it returns. The record stays null when a step
// failed, which is why the tests assert on it before use. The destructor frees a plain pointer, so
// keep one object per record and do not copy it.
struct Analysed {
    LMIMAGEPARAM* record = nullptr;
    explicit Analysed(const Rgb& img) {
        Buffer buf(img, Layout::RGB, 0);
        LUMORAIMAGEBLOB* blob = AllocImageBlob(&buf.view);
        EXPECT_NE(blob, nullptr);
        // The fatal ASSERT macros cannot be used in a constructor, so the failure is noted above
        // and the constructor leaves with the record still null.
        if (!blob) return;
        LMIMAGEPARAM* r = CalcImageBlobParam(blob, 0, 1, nullptr, nullptr, 4);
        FreeImageBlob(blob);
        EXPECT_FALSE(IsAnalysisFailure(r));
        // A failure result is dropped here, so the destructor does not hand it to FreeImageParam.
        if (!IsAnalysisFailure(r)) record = r;
    }
    ~Analysed() { FreeImageParam(record); }
};

// The correction of a studio preset: default tint method, automatic strength of the record.
Rgb correct(const Rgb& img, LMIMAGEPARAM* p, Layout layout, int threads, int depth = 0,
            int highlights = 1) {
    Buffer buf(img, layout, depth);
    // The column of the strength table is the tint mode plus one, while tintDetected is indexed by
    // the mode itself.
    const int strength = p->autoStrength[1][TINTCORRECT_DEFAULT + 1];
    // Value-initialised, so switches not named below, such as sharpening and skin tones, stay off
    // even though some of their amounts are set to 1.
    CorrectionSettings s{};
    s.bAbnormalTintRemoval = 1;
    s.eTintMode = TINTCORRECT_DEFAULT;
    s.fTintScale = 1.0f;
    s.bVibrancy = 1;
    s.iVibrancy = 2;
    s.iStrength = strength;
    s.bContrast = 1;
    s.fContrast = 0.3f;
    s.iBlackEnhancement = 12;
    s.eBiasMode = BIAS_NONE;
    s.iHighlightPreservation = 50;
    s.bHighlightPreservation = highlights;
    s.fInfrared = 1.0f;
    s.fDCF = 1.0f;
    s.fLightDiffusion = 1.0f;
    s.bDynamicRange = 1;
    EXPECT_EQ(ApplyImageParamMT(&buf.view, p, 1.0f, s, threads), 0);
    return buf.read();
}

double mean(const Rgb& img) {
    double s = 0;
    for (size_t i = 0; i < img.r.size(); ++i) s += img.r[i] + img.g[i] + img.b[i];
    return s / (3.0 * img.r.size());
}

// A signed mean difference, not a ratio: red 75 and blue 130 give 55, a red image gives a negative
// number and a grey one gives 0.
double blueOverRed(const Rgb& img) {
    double s = 0;
    for (size_t i = 0; i < img.r.size(); ++i) s += img.b[i] - img.r[i];
    return s / img.r.size();
}

TEST(CorrectionPhoto, DarkBrightAndTintedImagesMoveTheRightWay) {
    const Rgb dark = makePhoto(96, 64, 4, 100);
    const Rgb bright = makePhoto(96, 64, 140, 250);
    const Rgb tinted = makePhoto(96, 64, 30, 200, 0.75, 1.0, 1.3);

    Analysed a(dark);
    ASSERT_NE(a.record, nullptr);
    EXPECT_EQ(a.record->localContrastValid, 1);
    const Rgb darkOut = correct(dark, a.record, Layout::RGB, 4);
    EXPECT_GT(mean(darkOut), mean(dark) + 25);

    Analysed b(bright);
    ASSERT_NE(b.record, nullptr);
    const Rgb brightOut = correct(bright, b.record, Layout::RGB, 4);
    EXPECT_LT(mean(brightOut), mean(bright) + 12);
    // The bright image must gain less than half of what the dark one gains: if the dark mean rises
    // by 30, the bright one may rise by less than 15, and by less than 12 from the line above.
    EXPECT_LT(mean(brightOut) - mean(bright), (mean(darkOut) - mean(dark)) / 2);

    Analysed t(tinted);
    ASSERT_NE(t.record, nullptr);
    // Without the detection flag the cast is left in place, and the comparison below would fail
    // for a reason that has nothing to do with the correction.
    ASSERT_EQ(t.record->tintDetected[TINTCORRECT_DEFAULT], 1u);
    const Rgb tintedOut = correct(tinted, t.record, Layout::RGB, 4);
    EXPECT_LT(std::fabs(blueOverRed(tintedOut)), std::fabs(blueOverRed(tinted)) / 2);

    // The same corrections in other layouts, depths and thread counts.
    for (Layout layout : {Layout::BGRA, Layout::Planar}) {
        EXPECT_EQ(correct(dark, a.record, layout, 1), darkOut);
        EXPECT_EQ(correct(tinted, t.record, layout, 1), tintedOut);
    }
    // Highlight preservation is an 8-bit stage.
    const Rgb tinted8 = correct(tinted, t.record, Layout::RGB, 4, 0, 0);
    const Rgb tinted16 = correct(tinted, t.record, Layout::RGB, 4, 1, 0);
    Rgb scaled(tinted16.width, tinted16.height);
    for (size_t i = 0; i < scaled.r.size(); ++i) {
        // Integer division keeps the high byte, so the 16-bit top of 65280 becomes 255 and the
        // means are on the 8-bit scale.
        scaled.r[i] = tinted16.r[i] / 256;
        scaled.g[i] = tinted16.g[i] / 256;
        scaled.b[i] = tinted16.b[i] / 256;
    }
    EXPECT_NEAR(mean(scaled), mean(tinted8), 2.0);
    EXPECT_NEAR(blueOverRed(scaled), blueOverRed(tinted8), 2.0);
}

// The bands of a correction run on whichever kept threads are free: the same pixels at 2, 3 and
// 15 threads, and when corrections run at once.
TEST(CorrectionPhoto, BandsGiveTheSamePixelsOnAnyThreads) {
    const Rgb tinted = makePhoto(480, 320, 30, 200, 0.75, 1.0, 1.3);
    Analysed t(tinted);
    ASSERT_NE(t.record, nullptr);
    const Rgb two = correct(tinted, t.record, Layout::RGB, 2);
    EXPECT_EQ(correct(tinted, t.record, Layout::RGB, 3), two);
    EXPECT_EQ(correct(tinted, t.record, Layout::RGB, 15), two);
    std::vector<Rgb> together(4);
    // Four jobs share one record and each asks for 15 threads itself. Each job writes its own slot
    // of the vector, so the results need no lock.
    runJobs(4, 4, [&](int32_t k) { together[k] = correct(tinted, t.record, Layout::RGB, 15); });
    for (const Rgb& r : together) EXPECT_EQ(r, two);
}

}  // namespace
