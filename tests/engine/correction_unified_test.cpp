/*
 * Tests the whole correction, from the settings to the corrected pixels, on records whose
 * statistics are set by hand. A test describes a correction with Params, settingsOf turns it into
 * engine settings, and apply runs it on a whole image with a number of threads; tests of a single
 * tile call the 8-bit or 16-bit tile routine with a TileRun instead. The trial pass fills the
 * record's local-contrast cache, so tests that depend on local detail run it before they correct.
 * Most expectations are exact: layouts, thread counts and ways of running the stages must give
 * identical pixels. The host-buffer test changes global state, so it has to put the host back
 * before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "correction_fixture.h"
#include "localcontrast.h"
#include "unified_correction.h"
#include "workers.h"

using namespace correction_test;

namespace {

// Lets a unique_ptr release records through FreeImageParam, the counterpart of NewImageParam,
// instead of delete.
struct RecordDeleter {
    void operator()(LMIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LMIMAGEPARAM, RecordDeleter>;

// A record as an analysis of `img` would leave it, with statistics set by hand: black levels
// rise along the percentile columns, white at `white`, an optional cast of tint method 1.
Record makeRecord(const Rgb& img, int black, int white, bool cast = false) {
    Record p(NewImageParam());
    p->analysedWidth = img.width;
    p->analysedHeight = img.height;
    // Rounds the width up to a multiple of 4, as 37 becomes 40. This is the row pitch of the
    // detail plane, so loops over the detail use it and not the image width.
    p->alignedWidth = (img.width + 3) & ~3;
    for (int v = 0; v < 5; ++v) {
        // The black level rises by one every ten columns: with black 6, column 2 holds 6, column
        // 13 holds 7 and column 200 holds 26.
        for (int j = 0; j < 201; ++j) p->lowPercentiles[v][j] = black + j / 10;
        p->highLevels[v] = white;
    }
    for (int q = 0; q < 4; ++q)
        for (int c = 0; c < 3; ++c) p->tintMultipliers[q][c] = 1.0f;
    if (cast) {
        // Sets the cast for method 1 alone and gives row 2 its own black and white levels, so
        // reading another row of levels changes the result.
        p->tintDetected[1] = 1;
        p->tintMultipliers[1][0] = 0.8f;
        p->tintMultipliers[1][1] = 1.0f;
        p->tintMultipliers[1][2] = 1.25f;
        p->lowPercentiles[2][2] = black + 2;
        p->highLevels[2] = white - 4;
    }
    return p;
}

// Parameters of one correction (those of ApplyImageParamMT after the record).
struct Params {
    // The defaults describe a correction with cast removal, levels, contrast, bias and highlights
    // on and the later stages off. Tests change single fields, so a new default reaches many of
    // them, including the pinned output.
    float imageScale = 1.0f;
    int tintOn = 1, tintMode = 1;
    float tintScale = 1.0f;
    int vibrancyOn = 1, vibrancyColumn = 2;
    int strength = 80;
    int contrastOn = 1;
    float contrast = 0.3f;
    int contrastMode = 0, blackEnhancement = 12;
    int biasMode = BIAS_AVERAGE_PREFERENCE;
    float biasScale = 0.8f;
    int highlightAmount = 40, highlightOn = 1;
    int sharpen = 0;
    int skinOn = 0, dcfOn = 0, diffusionOn = 0;
    int dynamicRange = 1;
};

// The default parameters with a bias mode and the stages after the bias on or off.
Params withStages(int bias, int sharpen, int skin, int dcf, int diffusion) {
    Params a;
    a.biasMode = bias;
    a.sharpen = sharpen;
    a.skinOn = skin;
    a.dcfOn = dcf;
    a.diffusionOn = diffusion;
    return a;
}

CorrectionSettings settingsOf(const Params& a) {
    // Value-initialised first, so a setting without a field in Params is zero, not garbage.
    CorrectionSettings s{};
    s.bAbnormalTintRemoval = a.tintOn;
    s.eTintMode = a.tintMode;
    s.fTintScale = a.tintScale;
    s.bVibrancy = a.vibrancyOn;
    s.iVibrancy = a.vibrancyColumn;
    s.iStrength = a.strength;
    s.bContrast = a.contrastOn;
    s.fContrast = a.contrast;
    s.eContrastMode = a.contrastMode;
    // The tone-curve generator follows from the contrast mode, by the same rule that the settings
    // test checks for records: mode 0 gives 2, mode 1 gives 18.
    s.curveMode = a.contrastMode != 0 ? 18 : 2;
    s.iBlackEnhancement = a.blackEnhancement;
    s.eBiasMode = a.biasMode;
    s.fBiasScale = a.biasScale;
    s.iHighlightPreservation = a.highlightAmount;
    s.bHighlightPreservation = a.highlightOn;
    s.bSharpen = a.sharpen;
    s.bInfrared = a.skinOn;
    // The amounts of the later stages are fixed at 1, so their switches alone decide whether they
    // run.
    s.fInfrared = 1.0f;
    s.bDCF = a.dcfOn;
    s.fDCF = 1.0f;
    s.bLightDiffusion = a.diffusionOn;
    s.fLightDiffusion = 1.0f;
    s.bDynamicRange = a.dynamicRange;
    return s;
}

int32_t apply(LumoraImageTransfer* view, LMIMAGEPARAM* p, const Params& a, int threads) {
    return ApplyImageParamMT(view, p, a.imageScale, settingsOf(a), threads);
}

// The tile tests' settings: cast removal of the default method, levels of column 2, the tone
// curves of generator 2 at strength 70, no bias, highlights kept at 50, the later stages off.
CorrectionSettings tileSettings() {
    Params a;
    a.strength = 70;
    a.biasMode = BIAS_NONE;
    a.biasScale = 1.0f;
    a.highlightAmount = 50;
    return settingsOf(a);
}

// The strip tests' settings: sharpened contrast of generator 18, highlights not kept, and the
// given bias, skin tones and fidelity.
CorrectionSettings stripSettings(int bias, int skin, int fidelity) {
    // Starts from the tile settings and overrides just what differs, so a change to those settings
    // changes the strip tests too.
    CorrectionSettings s = tileSettings();
    s.fContrast = 0.6f;
    s.bSharpen = 1;
    s.curveMode = 18;
    s.eBiasMode = bias;
    s.bInfrared = skin;
    s.bDCF = fidelity;
    s.fDCF = 50.0f;
    s.fLightDiffusion = 20.0f;
    s.bHighlightPreservation = 0;
    return s;
}

// Describes how one tile runs. Without a detail pointer the tile resamples its own detail, and
// without a progress function it reports no steps; both choices decide in what order the stages go
// over the rows.
TileRun tileRun(int innerThreads, LMVStepProgress progress, void* context = nullptr,
                const int16_t* detail = nullptr, int32_t detailPitch = 0) {
    TileRun run;
    run.innerThreads = innerThreads;
    run.progress = progress;
    run.context = context;
    run.detail = detail;
    run.detailPitch = detailPitch;
    return run;
}

// The trial pass of the analysis on `img`: fills the local-contrast cache of the record.
int32_t trialPass(const Rgb& img, LMIMAGEPARAM* p, int innerThreads, Rgb* planes = nullptr,
                  LMVStepProgress progress = nullptr, void* context = nullptr) {
    Blob blob(img);
    // The pass reads the blob and writes to separate planes, so the image passed in stays as it
    // was. The result is 1 when the pass ran to its end and 0 when it was cancelled or a buffer
    // could not be had.
    Buffer scratch(Rgb(img.width, img.height), Layout::Planar, 0);
    const int32_t r = ApplyImageUnifiedParam8(&scratch.view, &blob.blob, p, trialSettings(),
                                              tileRun(innerThreads, progress, context));
    if (planes) *planes = scratch.read();
    return r;
}

Rgb corrected(const Rgb& img, LMIMAGEPARAM* p, const Params& a, Layout layout, int threads,
              int32_t* status = nullptr) {
    // Corrects a fresh copy, so the same image and record can be used again for a reference and
    // its variants.
    Buffer buf(img, layout, 0);
    const int32_t r = apply(&buf.view, p, a, threads);
    if (status) *status = r;
    return buf.read();
}

double mean(const Rgb& img) {
    double s = 0;
    for (size_t i = 0; i < img.r.size(); ++i) s += img.r[i] + img.g[i] + img.b[i];
    return s / (3.0 * img.r.size());
}

// Each field of the record that the engine reads reaches its setting: as it is, the contrast
// as a ratio, the contrast mode as the tone-curve generator.
TEST(CorrectionSettings, RecordFieldsReachTheirSettings) {
    // The amounts are mostly different from one another, so a field copied to the wrong setting
    // shows up as a wrong number.
    LMVCOREPARAM c{};
    c.bAbnormalTintRemoval = 1;
    c.eTintMode = TINTCORRECT_STRONGEST;
    c.fTintScale = 0.49f;
    c.iBlackEnhancement = 17;
    c.bVibrancy = 1;
    c.iVibrancy = 13;
    c.iStrength = 71;
    c.bContrast = 1;
    c.eContrastMode = 1;
    // A percentage in the record and a ratio in the settings: 87 must arrive as 0.87.
    c.iContrast = 87;
    c.eBiasMode = BIAS_AVERAGE_PREFERENCE;
    c.fBiasScale = 0.3f;
    c.iHighlightPreservation = 66;
    c.bHighlightPreservation = 1;
    c.bSharpen = 1;
    c.fSharpenScale = 0.7f;
    c.bInfrared = 1;
    c.fInfrared = 0.75f;
    c.bLightDiffusion = 1;
    c.fLightDiffusion = 0.2f;
    c.bDynamicRange = 1;
    c.bDCF = 1;
    c.eDCFMode = DCF_VIVID;
    c.fDCF = 0.45f;
    const CorrectionSettings s = settingsOfRecord(c);
    const struct {
        const char* name;
        double setting, expected;
    } cases[] = {
        {"tint", s.bAbnormalTintRemoval, 1},
        {"tint mode", s.eTintMode, TINTCORRECT_STRONGEST},
        {"tint scale", s.fTintScale, 0.49f},
        {"black enhancement", s.iBlackEnhancement, 17},
        {"vibrancy", s.bVibrancy, 1},
        {"vibrancy column", s.iVibrancy, 13},
        {"strength", s.iStrength, 71},
        {"contrast", s.bContrast, 1},
        {"contrast mode", s.eContrastMode, 1},
        {"contrast ratio", s.fContrast, 0.87f},
        {"curve generator", s.curveMode, 18},
        {"bias mode", s.eBiasMode, BIAS_AVERAGE_PREFERENCE},
        {"bias scale", s.fBiasScale, 0.3f},
        {"highlight amount", s.iHighlightPreservation, 66},
        {"highlights", s.bHighlightPreservation, 1},
        {"sharpen", s.bSharpen, 1},
        {"skin tones", s.bInfrared, 1},
        {"skin strength", s.fInfrared, 0.75f},
        {"light diffusion", s.bLightDiffusion, 1},
        {"diffusion amount", s.fLightDiffusion, 0.2f},
        {"dynamic range", s.bDynamicRange, 1},
        {"fidelity", s.bDCF, 1},
        {"fidelity mode", s.eDCFMode, DCF_VIVID},
        {"fidelity amount", s.fDCF, 0.45f},
    };
    // Floats widen to double without change, so this comparison is exact and not within a
    // tolerance.
    for (const auto& t : cases) EXPECT_EQ(t.setting, t.expected) << t.name;
    c.eContrastMode = 0;
    EXPECT_EQ(settingsOfRecord(c).curveMode, 2);
}

TEST(CorrectionUnified, LayoutsTilesAndThreadsAgree) {
    const Rgb img = makePhoto(37, 23, 10, 220, 1.1, 1.0, 0.85);
    Record p = makeRecord(img, 6, 214, true);
    // Contrast reads the cache that this pass fills; the cases below then share the one record.
    ASSERT_EQ(trialPass(img, p.get(), 1), 1);

    struct Case {
        const char* name;
        Params a;
    };
    std::vector<Case> cases;
    cases.push_back({"defaults", Params{}});
    // Covers the four bias curves as well as 4, the value with which the tests skip the bias
    // stage.
    for (int bias = 0; bias <= 4; ++bias) {
        Params a;
        a.biasMode = bias;
        cases.push_back({"bias", a});
    }
    Params contrastOff;
    contrastOff.contrastOn = 0;
    cases.push_back({"contrast off", contrastOff});
    Params alternative;
    alternative.contrastMode = 1;
    cases.push_back({"alternative curves", alternative});
    Params noLevels;
    noLevels.vibrancyColumn = 0;
    cases.push_back({"no levels table", noLevels});
    Params noCast;
    noCast.tintOn = 0;
    noCast.dynamicRange = 0;
    cases.push_back({"no cast", noCast});
    Params sharpenNoBias;
    sharpenNoBias.biasMode = 4;
    sharpenNoBias.sharpen = 1;
    cases.push_back({"sharpen without bias", sharpenNoBias});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.a.biasMode));
        // The status starts at -7, which no expectation accepts, so a status left unwritten cannot
        // pass for success.
        int32_t status = -7;
        // One thread on interleaved RGB is the reference. The loop below repeats that same
        // combination, which also shows that a correction leaves the record fit for the next one.
        const Rgb reference = corrected(img, p.get(), c.a, Layout::RGB, 1, &status);
        ASSERT_EQ(status, 0);
        for (Layout layout : {Layout::RGB, Layout::BGRA, Layout::Planar})
            for (int threads : {1, 4}) {
                SCOPED_TRACE(static_cast<int>(layout) * 10 + threads);
                EXPECT_EQ(corrected(img, p.get(), c.a, layout, threads, &status), reference);
                EXPECT_EQ(status, 0);
            }
    }
}

TEST(CorrectionUnified, OddSizesSplitIntoFourCoveringTiles) {
    // At width 1, half the width is 0, so cutting the image in halves leaves an empty part that
    // must do no harm.
    for (int w : {1, 2, 5}) {
        for (int h : {1, 3}) {
            const Rgb img = makePhoto(w, h, 30, 200);
            Record p = makeRecord(img, 20, 190);
            Params a;
            a.contrastOn = 0;  // no cache needed
            int32_t one = -7, four = -7;
            const Rgb single = corrected(img, p.get(), a, Layout::RGB, 1, &one);
            EXPECT_EQ(corrected(img, p.get(), a, Layout::RGB, 4, &four), single) << w << "x" << h;
            EXPECT_EQ(one, 0);
            EXPECT_EQ(four, 0);
            // Equality alone would also hold if neither run touched the image.
            EXPECT_NE(single, img);
            // The trial pass works on images this small too.
            Record q = makeRecord(img, 20, 190);
            EXPECT_EQ(trialPass(img, q.get(), 4), 1);
            EXPECT_EQ(q->localContrastValid, 1);
        }
    }
}

TEST(CorrectionUnified, SixteenBitFollowsEightBit) {
    const Rgb img = makePhoto(40, 30, 15, 215, 1.1, 1.0, 0.9);
    Record p = makeRecord(img, 8, 210, true);
    ASSERT_EQ(trialPass(img, p.get(), 1), 1);
    struct Case {
        const char* name;
        int bias, contrastOn, column;
        double tolerance, meanTolerance;
    };
    // The 16-bit path interpolates its curves and keeps fractions, and its bias tone curve is
    // not eased toward the identity.
    // Truncations of the 8-bit cast removal and levels are amplified by the curve gains.
    const Case cases[] = {{"rescale", BIAS_NONE, 1, 2, 5.0, 2.0},
                          {"contrast off", BIAS_NONE, 0, 2, 5.0, 2.0},
                          // The vibrancy stage decides on high bytes and stretches the
                          // full 16-bit samples: up to 3 levels apart before the curves.
                          {"no levels", BIAS_NONE, 1, 0, 6.0, 2.0},
                          {"bias", BIAS_AVERAGE_PREFERENCE, 1, 2, 14.0, 6.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params a;
        a.biasMode = c.bias;
        a.contrastOn = c.contrastOn;
        a.vibrancyColumn = c.column;
        a.highlightOn = 0;  // an 8-bit stage
        a.blackEnhancement = 12;
        for (Layout layout : {Layout::RGB, Layout::Planar}) {
            const Rgb o8 = corrected(img, p.get(), a, layout, 1);
            Buffer b16(img, layout, 1);
            ASSERT_EQ(apply(&b16.view, p.get(), a, 4), 0);
            const Rgb o16 = b16.read();
            double worst = 0, sum = 0;
            for (size_t i = 0; i < o8.r.size(); ++i) {
                // The top of a corrected 16-bit sample is 255 x 256 = 65280, not 65535.
                for (int v : {o16.r[i], o16.g[i], o16.b[i]}) ASSERT_LE(v, 65280);
                // Dividing by 256.0 keeps the fraction, so a 16-bit sample of 25728 compares as
                // 100.5 with the 8-bit level.
                for (double d : {o16.r[i] / 256.0 - o8.r[i], o16.g[i] / 256.0 - o8.g[i],
                                 o16.b[i] / 256.0 - o8.b[i]}) {
                    worst = std::max(worst, std::fabs(d));
                    sum += std::fabs(d);
                }
            }
            // Two limits work together: one sample may be off by the first, while the mean
            // difference must stay much smaller, so a shift of the whole image fails even if each
            // sample is within reach.
            EXPECT_LE(worst, c.tolerance);
            EXPECT_LE(sum / (3.0 * o8.r.size()), c.meanTolerance);
        }
    }
}

// Progress function that records the steps in the vector given as context and cancels at step 4 by
// returning 1; 0 lets the pass go on.
int countSteps(int step, int total, void* context) {
    auto* seen = static_cast<std::vector<int>*>(context);
    EXPECT_EQ(total, 6);
    seen->push_back(step);
    return step == 4 ? 1 : 0;
}

TEST(CorrectionUnified, TrialPassFillsTheCacheAlikeOnOneAndFourThreads) {
    const Rgb img = makePhoto(300, 260, 0, 255);  // both sides >= 256: threaded smoothing
    Record one = makeRecord(img, 4, 250, true);
    Record four = makeRecord(img, 4, 250, true);
    Rgb planesOne, planesFour;
    // The thread count here is that inside a single tile, not the number of tiles or bands.
    ASSERT_EQ(trialPass(img, one.get(), 1, &planesOne), 1);
    ASSERT_EQ(trialPass(img, four.get(), 4, &planesFour), 1);
    EXPECT_EQ(planesOne, planesFour);
    ASSERT_EQ(one->localContrastValid, 1);
    ASSERT_NE(one->localContrastDetail, nullptr);
    // The bounds must span a range, as a photograph with detail cannot have a single detail value.
    EXPECT_LT(one->localContrastLo, one->localContrastHi);
    EXPECT_EQ(one->localContrastLo, four->localContrastLo);
    EXPECT_EQ(one->localContrastHi, four->localContrastHi);
    const int pitch = one->alignedWidth;
    // Walks the aligned pitch, so the padding at the end of each row has to agree as well.
    for (int i = 0; i < pitch * img.height; ++i)
        ASSERT_EQ(one->localContrastDetail[i], four->localContrastDetail[i]) << i;
    // The trial pass skips the bias stage: the planes hold the first pass (cast removed).
    EXPECT_NE(planesOne, img);

    // A second trial pass keeps the cache and replaces nothing.
    const int16_t* detail = one->localContrastDetail;
    ASSERT_EQ(trialPass(img, one.get(), 2), 1);
    // The pointer itself must be the same: the second pass neither frees nor reallocates the
    // cache.
    EXPECT_EQ(one->localContrastDetail, detail);
}

TEST(CorrectionUnified, FlatImageHasNoDetail) {
    Rgb img(12, 9);
    // A level equal to its surroundings has no local detail, so smoothing must give back exactly
    // 120, at the borders too, or the difference would not be 0.
    for (size_t i = 0; i < img.r.size(); ++i) img.r[i] = img.g[i] = img.b[i] = 120;
    Record p = makeRecord(img, 0, 240);
    ASSERT_EQ(trialPass(img, p.get(), 1), 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(p->localContrastDetail[y * p->alignedWidth + x], 0);
}

TEST(CorrectionUnified, ProgressCancelStopsAfterTheStep) {
    const Rgb img = makePhoto(16, 8, 10, 240);
    Record p = makeRecord(img, 5, 235);
    std::vector<int> seen;
    EXPECT_EQ(trialPass(img, p.get(), 1, nullptr, countSteps, &seen), 0);
    // Step 4 is the last one reported, so the cancel takes effect before step 5 and the pass
    // returns 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
}

int cancelAtFour(int step, int, void*) {
    return step == 4 ? 1 : 0;
}

TEST(CorrectionUnified, CancelAtStepFourKeepsTheBiasStage) {
    const Rgb img = makePhoto(19, 11, 10, 200);
    Record p = makeRecord(img, 5, 195);
    ASSERT_EQ(trialPass(img, p.get(), 1), 1);
    for (int depth : {0, 1}) {
        SCOPED_TRACE(depth);
        Buffer full(img, Layout::BGRA, depth), cancelled(img, Layout::BGRA, depth);
        for (Buffer* b : {&full, &cancelled}) {
            const bool cancel = b == &cancelled;
            // The two runs differ in nothing but the progress function.
            const TileRun run = tileRun(0, cancel ? cancelAtFour : nullptr);
            const int32_t r =
                depth == 0
                    ? ApplyImageUnifiedParam8(&b->view, nullptr, p.get(), tileSettings(), run)
                    : ApplyImageUnifiedParam16(&b->view, nullptr, p.get(), tileSettings(), run);
            // A cancelled tile returns 0 even though its pixels have already been corrected, so
            // the return value does not tell whether the image is untouched.
            EXPECT_EQ(r, cancel ? 0 : 1);
        }
        // The stages after the bias change nothing yet, so the planes agree.
        EXPECT_EQ(cancelled.read(), full.read());
        // Shows that the correction had an effect before the cancel; two untouched buffers would
        // agree as well.
        EXPECT_NE(full.read(), Buffer(img, Layout::BGRA, depth).read());
    }
}

TEST(CorrectionUnified, SkippedBiasKeepsTheFirstPass) {
    const Rgb img = makePhoto(11, 7, 10, 240);
    Record p = makeRecord(img, 5, 235);
    Params a;
    // With the bias skipped and cast removal, levels, vibrancy and dynamic range off, no stage is
    // left that may change a pixel. Contrast stays on in the defaults, and the image must come
    // back exactly.
    a.biasMode = 4;
    a.vibrancyColumn = 0;
    a.tintOn = 0;
    a.vibrancyOn = 0;
    a.dynamicRange = 0;
    for (int threads : {1, 4}) EXPECT_EQ(corrected(img, p.get(), a, Layout::BGRA, threads), img);
}

TEST(CorrectionUnified, LevelsStretch) {
    Rgb img(4, 1);
    img.r = {10, 20, 110, 230};
    img.g = {15, 60, 110, 200};
    img.b = {30, 25, 110, 250};
    Record p = makeRecord(img, 20, 200);
    // Row 0 is the row of levels used with the cast removal off, and column 2 is the default of
    // Params.
    p->lowPercentiles[0][2] = 20;
    Params a;
    a.biasMode = 4;  // the planes keep the first pass
    a.contrastOn = 0;
    a.tintOn = 0;
    // Gain trunc(255 / 180 x 1000) = 1416.
    const Rgb stretched = corrected(img, p.get(), a, Layout::RGB, 1);
    // Each sample loses 20 and is then multiplied by 1.416 and truncated: 110 gives 90 x 1.416 =
    // 127 and 230 passes 255 and is cut. In green, 200 gives 254 and not 255, because the gain
    // itself was truncated.
    EXPECT_EQ(stretched.r, (std::vector<int>{0, 0, 127, 255}));
    EXPECT_EQ(stretched.g, (std::vector<int>{0, 56, 127, 254}));
    EXPECT_EQ(stretched.b, (std::vector<int>{14, 7, 127, 255}));

    // Without dynamic range the table only takes the black level off.
    a.dynamicRange = 0;
    const Rgb plain = corrected(img, p.get(), a, Layout::RGB, 1);
    // No gain here: 110 - 20 = 90 and 230 - 20 = 210.
    EXPECT_EQ(plain.r, (std::vector<int>{0, 0, 90, 210}));

    // A white level at or below the black level has no stretch: the plain rule holds.
    for (int v = 0; v < 5; ++v) p->highLevels[v] = 15;
    a.dynamicRange = 1;
    EXPECT_EQ(corrected(img, p.get(), a, Layout::RGB, 4), plain);
}

TEST(CorrectionUnified, CastOfATintedGreyIsRemoved) {
    // A grey ramp seen through a cast of (0.8, 1.0, 1.25) on red, green and blue.
    Rgb img(32, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x) {
            // The levels run from 40 to 195, and 195 x 1.25 = 243 stays below 255, so no channel
            // is cut and the cast can be undone in full.
            const int level = 40 + x * 5;
            const int i = y * 32 + x;
            img.r[i] = static_cast<int>(level * 0.8);
            img.g[i] = level;
            img.b[i] = std::min(255, static_cast<int>(level * 1.25));
        }
    Record p = makeRecord(img, 0, 255);
    p->tintDetected[1] = 1;
    // The multipliers are the inverse of the cast: a level of 100 is seen as 80, 100, 125, and 80
    // x 1.25 and 125 x 0.8 both give 100 again.
    p->tintMultipliers[1][0] = 1.25f;
    p->tintMultipliers[1][1] = 1.0f;
    p->tintMultipliers[1][2] = 0.8f;
    Params a;
    a.biasMode = 4;
    a.contrastOn = 0;
    a.vibrancyColumn = 0;
    a.vibrancyOn = 0;
    a.dynamicRange = 0;
    const Rgb out = corrected(img, p.get(), a, Layout::Planar, 4);
    double before = 0, after = 0;
    for (size_t i = 0; i < out.r.size(); ++i) {
        before += std::abs(img.r[i] - img.b[i]);
        after += std::abs(out.r[i] - out.b[i]);
    }
    // Not zero, because the samples were truncated when the ramp was built and are truncated again
    // by the removal.
    EXPECT_LT(after, before / 10);

    // Without the detection flag, or with the removal off, nothing changes.
    p->tintDetected[1] = 0;
    // The multipliers are still in the record, so this shows that the flag alone decides whether
    // they are used.
    EXPECT_EQ(corrected(img, p.get(), a, Layout::Planar, 4), img);
}

TEST(CorrectionUnified, DarkImageIsBrightenedAndHighlightsKept) {
    const Rgb dark = makePhoto(48, 32, 5, 110);
    Record p = makeRecord(dark, 3, 108);
    ASSERT_EQ(trialPass(dark, p.get(), 1), 1);
    Params a;
    a.biasMode = BIAS_NONE;
    const Rgb out = corrected(dark, p.get(), a, Layout::RGB, 4);
    EXPECT_GT(mean(out), mean(dark) + 20);

    // Highlight preservation lowers the gain of bright levels.
    const Rgb bright = makePhoto(48, 32, 120, 250);
    Record q = makeRecord(bright, 100, 250);
    ASSERT_EQ(trialPass(bright, q.get(), 1), 1);
    a.highlightOn = 0;
    const Rgb lifted = corrected(bright, q.get(), a, Layout::RGB, 1);
    a.highlightOn = 1;
    a.highlightAmount = 1;
    const Rgb kept = corrected(bright, q.get(), a, Layout::RGB, 1);
    // The two means may be equal: preserving highlights must not brighten the image, but it need
    // not darken it.
    EXPECT_LE(mean(kept), mean(lifted));
}

TEST(CorrectionUnified, TilesWithoutACacheStillCorrect) {
    const Rgb img = makePhoto(21, 13, 10, 200);
    Record p = makeRecord(img, 5, 195);  // never analysed: the cache is not valid
    Params a;
    int32_t one = -7, four = -7;
    const Rgb single = corrected(img, p.get(), a, Layout::RGB, 1, &one);
    EXPECT_EQ(corrected(img, p.get(), a, Layout::Planar, 4, &four), single);
    EXPECT_EQ(one, 0);
    EXPECT_EQ(four, 0);
    // A correction does not fill the cache as a side effect; the record comes out without detail,
    // as it went in.
    EXPECT_EQ(p->localContrastValid, 0);
    EXPECT_EQ(p->localContrastDetail, nullptr);
}

TEST(CorrectionUnified, ErrorsAndOutOfRangeArguments) {
    const Rgb img = makePhoto(9, 6, 10, 200);
    Record p = makeRecord(img, 5, 195);
    Buffer buf(img, Layout::RGB, 0);
    Params a;
    // A missing image or a missing record is reported as -1.
    EXPECT_EQ(apply(nullptr, p.get(), a, 4), -1);
    EXPECT_EQ(apply(&buf.view, nullptr, a, 4), -1);
    buf.view.depth = 2;
    // A depth that is neither 8-bit (0) nor 16-bit (1) is not an error: the call returns 0 and the
    // image stays as it is.
    EXPECT_EQ(apply(&buf.view, p.get(), a, 4), 0);
    buf.view.depth = 0;
    EXPECT_EQ(buf.read(), img);

    // A black level the tone-curve generator refuses fails every tile before any pixel moves.
    a.blackEnhancement = 300;
    EXPECT_EQ(apply(&buf.view, p.get(), a, 4), -1);
    // The image must be whole after a failure. The tone curves therefore have to be built before
    // the first pass writes, since a correction in place cannot be taken back.
    EXPECT_EQ(buf.read(), img);

    // Enumerations and columns out of range, and NaN amounts, still give defined results.
    Params odd;
    odd.tintMode = 9;
    odd.vibrancyColumn = 500;
    odd.tintScale = std::nanf("");
    odd.biasScale = std::nanf("");
    odd.imageScale = std::nanf("");
    odd.biasMode = 7;
    for (int threads : {1, 4}) {
        int32_t status = -7;
        // The pixels are not compared, as no particular result is promised here; what counts is
        // that the call ends with status 0.
        corrected(img, p.get(), odd, Layout::BGRA, threads, &status);
        EXPECT_EQ(status, 0);
    }
    Params clampedMode;
    clampedMode.tintMode = 3;
    clampedMode.vibrancyColumn = 200;
    Params highMode = clampedMode;
    highMode.tintMode = 42;
    highMode.vibrancyColumn = 1000;
    // Out-of-range values act like the last valid ones: the multipliers have 4 rows, so 42 acts as
    // 3, and the percentiles have 201 columns, so 1000 acts as 200.
    EXPECT_EQ(corrected(img, p.get(), highMode, Layout::RGB, 1),
              corrected(img, p.get(), clampedMode, Layout::RGB, 1));
}

// Host buffer procedures over the heap that fail from one chosen allocation on.
struct CountingHost {
    // Static, because the host takes plain function pointers that carry no object. A test must
    // reset the count and the limit itself before each use.
    static int calls;
    static int failFrom;
    static int16_t allocate(int32_t size, int64_t* id) {
        // With failFrom 2 the calls numbered 0 and 1 succeed and all later ones fail. With a
        // negative value nothing fails and, as && stops early, nothing is counted.
        if (failFrom >= 0 && calls++ >= failFrom) return -108;
        void* block = std::malloc(static_cast<size_t>(size));
        *id = reinterpret_cast<int64_t>(block);
        return block ? 0 : -108;
    }
    // The identifier is the address of the block, so locking is just a cast back and unlocking has
    // nothing to do.
    static void* lock(int64_t id, bool) { return reinterpret_cast<void*>(id); }
    static void unlock(int64_t) {}
    static void release(int64_t id) { std::free(reinterpret_cast<void*>(id)); }
};
int CountingHost::calls = 0;
int CountingHost::failFrom = -1;

TEST(CorrectionUnified, HostBuffersGiveTheSameResultAndFailCleanly) {
    const Rgb img = makePhoto(40, 28, 10, 230, 1.1, 1.0, 0.9);
    Record heap = makeRecord(img, 6, 224, true);
    ASSERT_EQ(trialPass(img, heap.get(), 2), 1);
    Params a;
    // The reference is made before the host is set, on buffers that do not come from it.
    const Rgb expected = corrected(img, heap.get(), a, Layout::RGB, 4);

    LMVHostBufferProcs procs{&CountingHost::allocate, &CountingHost::lock, &CountingHost::unlock,
                             &CountingHost::release};
    FilterRecord host{&procs};
    // From here to the reset at the end the checks are EXPECT and not ASSERT: leaving early would
    // keep the engine pointing at the host structures, which are locals of this test.
    SetFilterRecord(&host);
    CountingHost::failFrom = -1;
    {
        // Lives in an inner scope so that its buffers are given back through the host that
        // supplied them, before the host is unset.
        Record p = makeRecord(img, 6, 224, true);
        EXPECT_EQ(trialPass(img, p.get(), 2), 1);
        EXPECT_EQ(corrected(img, p.get(), a, Layout::RGB, 4), expected);
        EXPECT_EQ(p->localContrastLo, heap->localContrastLo);
        // Every allocation that fails ends the pass with 0 and the record without a cache.
        bool succeeded = false;
        // Moves the first failing allocation one further each time. The first pass that succeeds
        // needed fewer allocations than that, so by then each of its allocations has been the
        // first to fail once.
        for (int failFrom = 0; failFrom < 40 && !succeeded; ++failFrom) {
            Record q = makeRecord(img, 6, 224, true);
            CountingHost::calls = 0;
            CountingHost::failFrom = failFrom;
            const int32_t r = trialPass(img, q.get(), 2);
            // Failures are switched off before the checks and the release of the record, so they
            // touch nothing but the pass itself.
            CountingHost::failFrom = -1;
            if (r == 1) {
                succeeded = true;
                EXPECT_EQ(q->localContrastValid, 1);
            } else {
                EXPECT_EQ(q->localContrastValid, 0) << failFrom;
                EXPECT_EQ(q->localContrastDetail, nullptr) << failFrom;
            }
            q.reset();  // released while the host is still set
        }
        // Without this, a pass that needed more than 40 allocations, or that failed every time,
        // would go unnoticed.
        EXPECT_TRUE(succeeded);
        // A correction whose buffers fail reports it and leaves the image as it was.
        Buffer buf(img, Layout::RGB, 0);
        CountingHost::calls = 0;
        CountingHost::failFrom = 0;
        // The record has a valid cache here, so the failure comes from the buffers of the
        // correction and not from missing detail.
        EXPECT_EQ(apply(&buf.view, p.get(), a, 4), -1);
        CountingHost::failFrom = -1;
        EXPECT_EQ(buf.read(), img);
        p.reset();
    }
    SetFilterRecord(nullptr);
}

}  // namespace

// The correction as four quarter tiles, each corrected on its own with its whole detail plane
// (the cut of two or more threads before the work was split in bands).
Rgb quarterTiles(const Rgb& img, LMIMAGEPARAM* p, const Params& a, Layout layout, int depth) {
    Buffer buf(img, layout, depth);
    const LumoraImageTransfer& whole = buf.view;
    const int w = whole.width, h = whole.height;
    for (int k = 0; k < 4; ++k) {
        // Tile k takes its column from the lowest bit and its row from the next one. The second
        // half gets the odd pixel: at width 101, tiles 1 and 3 start at 50 and are 51 wide.
        const int x = k % 2 == 0 ? 0 : w / 2;
        const int y = k / 2 == 0 ? 0 : h / 2;
        LumoraImageTransfer tile = whole;
        tile.width = k % 2 == 0 ? w / 2 : w - w / 2;
        tile.height = k / 2 == 0 ? h / 2 : h - h / 2;
        // The offset is in bytes, as the plane pointers and the stride are, so it holds for 16-bit
        // samples as well.
        const ptrdiff_t o = static_cast<ptrdiff_t>(x) * whole.bytesPerPixel +
                            static_cast<ptrdiff_t>(y) * whole.stride;
        tile.red += o;
        tile.green += o;
        tile.blue += o;
        // Each tile's detail resampled at once as one plane.
        std::vector<int16_t> detail(static_cast<size_t>(tile.width) * tile.height);
        // The offsets x and y tell the resampler where the tile lies in the whole image, so that
        // the four planes join without a seam at the cut.
        ScaleContrast16(
            {p->localContrastDetail, p->analysedWidth, p->analysedHeight, p->alignedWidth},
            {detail.data(), tile.width, tile.height, tile.width, a.imageScale, x, y});
        TileRun run = tileRun(0, nullptr, nullptr, detail.data(), tile.width);
        // The tile routine gets the same offsets and scale as the resampling above; it sees just
        // the tile and could not find its place in the image otherwise.
        run.xOffset = x;
        run.yOffset = y;
        run.imageScale = a.imageScale;
        const int32_t done = depth == 0
                                 ? ApplyImageUnifiedParam8(&tile, nullptr, p, settingsOf(a), run)
                                 : ApplyImageUnifiedParam16(&tile, nullptr, p, settingsOf(a), run);
        EXPECT_EQ(done, 1);
    }
    return buf.read();
}

// Bands on any number of threads, resampling their detail a strip at a time, give exactly the
// quarter-tile result, also where a stage depends on the cut (resampled detail at a fractional
// scale, the colour stages' block tails).
TEST(CorrectionUnified, BandsOnAnyThreadCountMatchTheQuarterTiles) {
    const Rgb analysed = makePhoto(45, 31, 12, 225, 1.1, 1.0, 0.85);
    Record p = makeRecord(analysed, 6, 214, true);
    ASSERT_EQ(trialPass(analysed, p.get(), 1), 1);
    struct Case {
        const char* name;
        int width, height;
        float scale;
        int bias, sharpen, skin, dcf, diffusion, depth;
    };
    // The scale is the case's width over the analysed 45, so detail is resampled at fractional
    // factors between about 2.2 and 5.6. Odd sizes make the quarter tiles unequal.
    const Case cases[] = {
        {"fractional scale, bias", 101, 70, 101.0f / 45.0f, BIAS_AVERAGE_PREFERENCE, 0, 0, 0, 0, 0},
        {"sharpen, colour stages", 97, 67, 97.0f / 45.0f, 4, 1, 1, 1, 1, 0},
        {"diffusion only", 120, 41, 120.0f / 45.0f, BIAS_NONE, 0, 0, 0, 1, 0},
        {"high-definition resampling", 240, 163, 240.0f / 45.0f, BIAS_NONE, 1, 1, 1, 0, 0},
        {"sixteen bits", 99, 69, 99.0f / 45.0f, BIAS_AVERAGE_PREFERENCE, 1, 1, 1, 1, 1},
        // Bands of several strips of rows, strips across the tiles' cut.
        {"tall bands", 131, 229, 131.0f / 45.0f, BIAS_AVERAGE_PREFERENCE, 0, 0, 0, 0, 0},
        {"tall bands, high-definition", 251, 197, 251.0f / 45.0f, BIAS_NONE, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgb img = makePhoto(c.width, c.height, 12, 225, 1.1, 1.0, 0.85);
        Params a = withStages(c.bias, c.sharpen, c.skin, c.dcf, c.diffusion);
        a.imageScale = c.scale;
        for (Layout layout : {Layout::RGB, Layout::BGRA}) {
            const Rgb reference = quarterTiles(img, p.get(), a, layout, c.depth);
            // Starts at 2, since the reference is the cut used for two or more threads. Odd counts
            // put band edges at rows other than the tiles' cut, and 64 is close to or above the
            // number of rows in some cases.
            for (int threads : {2, 3, 4, 5, 7, 9, 15, 64}) {
                SCOPED_TRACE(threads);
                Buffer buf(img, layout, c.depth);
                ASSERT_EQ(apply(&buf.view, p.get(), a, threads), 0);
                EXPECT_EQ(buf.read(), reference);
            }
        }
    }
}

// Any change to a stage's arithmetic or order changes these values. The photo has warm,
// skin-like areas; the larger images read the detail resampled from the analysed size.
TEST(CorrectionUnified, OutputIsPinned) {
    const Rgb analysed = makePhoto(83, 61, 8, 200, 1.6, 1.0, 0.6);
    Record p = makeRecord(analysed, 6, 230, true);
    ASSERT_EQ(trialPass(analysed, p.get(), 1), 1);
    // Folds each sample into 64 bits, low byte first, by an exclusive or and a multiplication that
    // wraps. Red, green and blue are taken as whole planes, so the value does not depend on the
    // layout, and two swapped samples do change it.
    auto fingerprint = [](const Rgb& img) {
        uint64_t h = 1469598103934665603ull;
        for (const std::vector<int>* plane : {&img.r, &img.g, &img.b})
            for (int v : *plane)
                for (int shift : {0, 8}) h = (h ^ ((v >> shift) & 255)) * 1099511628211ull;
        return h;
    };
    struct Case {
        const char* name;
        int width;
        int bias, contrastOn, contrastMode, column, tintOn, sharpen, skin, dcf, diffusion, depth;
        uint64_t expected;
    };
    const Case cases[] = {
        {"defaults", 83, BIAS_AVERAGE_PREFERENCE, 1, 0, 2, 1, 0, 0, 0, 0, 0,
         13320229343424541159ull},
        {"default preset", 83, BIAS_NONE, 1, 1, 3, 1, 1, 1, 0, 0, 0, 14344461001974145403ull},
        {"asian bias", 83, BIAS_ASIAN_PREFERENCE, 1, 0, 2, 1, 0, 1, 0, 0, 0,
         5978927106255619095ull},
        {"brighter bias, sharpen", 83, BIAS_BRIGHTER_PREFERENCE, 1, 1, 2, 1, 1, 0, 0, 0, 0,
         12793610169137364115ull},
        {"contrast off", 83, BIAS_NONE, 0, 0, 2, 1, 0, 1, 0, 0, 0, 11468239391375395986ull},
        {"no levels table", 83, BIAS_NONE, 1, 0, 0, 1, 1, 1, 0, 0, 0, 15795080681833630514ull},
        {"no cast", 83, BIAS_AVERAGE_PREFERENCE, 1, 1, 2, 0, 1, 1, 0, 0, 0, 359487842266385253ull},
        {"colour stages", 83, 4, 1, 0, 2, 1, 1, 1, 1, 1, 0, 15573385265888771197ull},
        {"resampled detail", 211, BIAS_NONE, 1, 1, 3, 1, 1, 1, 0, 0, 0, 10491180364772271565ull},
        {"resampled detail, bias", 190, BIAS_AVERAGE_PREFERENCE, 1, 0, 2, 1, 1, 1, 0, 0, 0,
         10512674265489543632ull},
        {"sixteen bits", 83, BIAS_AVERAGE_PREFERENCE, 1, 0, 2, 1, 1, 1, 0, 0, 1,
         5430797071863887555ull},
        {"sixteen bits, preset", 190, BIAS_NONE, 1, 1, 3, 1, 1, 1, 0, 0, 1, 6590491035206724428ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the proportions of the analysed 83 x 61 in integers: width 211 gives height 155
        // and width 190 gives 139.
        const int height = c.width * 61 / 83;
        const Rgb img = makePhoto(c.width, height, 8, 200, 1.6, 1.0, 0.6);
        Params a = withStages(c.bias, c.sharpen, c.skin, c.dcf, c.diffusion);
        // Width 83 has scale 1 and reads the detail at its own size; width 211 has a scale of
        // about 2.54 and reads it resampled.
        a.imageScale = static_cast<float>(c.width) / 83.0f;
        a.contrastOn = c.contrastOn;
        a.contrastMode = c.contrastMode;
        a.vibrancyColumn = c.column;
        a.tintOn = c.tintOn;
        for (Layout layout : {Layout::RGB, Layout::BGRA}) {
            Buffer buf(img, layout, c.depth);
            ASSERT_EQ(apply(&buf.view, p.get(), a, 3), 0);
            const Rgb out = buf.read();
            EXPECT_NE(out, img);
            // A failure prints the value that was computed, in the form in which the table holds
            // it.
            EXPECT_EQ(fingerprint(out), c.expected) << fingerprint(out) << "ull";
        }
    }
}

// Lets the pass run to its end, yet is not null: its presence is what makes a tile report its
// steps and so run one whole pass after the other.
int neverCancel(int, int, void*) {
    return 0;
}

// A tile runs its stages in strips of rows when its detail is given and nothing is reported,
// row after row when it resamples its own detail, and one whole pass after the other when
// it reports its steps: all three give the same pixels.
// A photo of several strips of rows, analysed, with its detail plane resampled at `pitch`.
struct StripFixture {
    // Five entries more than the width of 75, so code that takes the width for the pitch reads the
    // wrong detail from the second row on.
    static constexpr int pitch = 80;
    // The order of the members matters, as they are initialised in this order: the record needs
    // the image, the trial pass needs both, and the constructor body reads the cache that the
    // trial pass filled.
    const Rgb img = makePhoto(75, 101, 8, 200, 1.6, 1.0, 0.6);
    Record p = makeRecord(img, 6, 230, true);
    const bool analysed = trialPass(img, p.get(), 1) == 1;
    std::vector<int16_t> detail;
    StripFixture() : detail(static_cast<size_t>(pitch) * img.height) {
        // Scale 1 and offsets of 0: the detail covers the whole image at the analysed size, so a
        // tile that resamples its own detail must arrive at the same values.
        ScaleContrast16(
            {p->localContrastDetail, p->analysedWidth, p->analysedHeight, p->alignedWidth},
            {detail.data(), img.width, img.height, pitch, 1.0f, 0, 0});
    }
};

TEST(CorrectionUnified, StripsRowsAndWholePassesAgree) {
    const StripFixture f;
    // A constructor cannot stop the test, so the fixture keeps the outcome of its trial pass in a
    // flag that is checked here before the record is used.
    ASSERT_TRUE(f.analysed);
    const Rgb& img = f.img;
    const Record& p = f.p;
    const int pitch = f.pitch;
    const std::vector<int16_t>& detail = f.detail;
    for (BIASCURVE bias : {BIAS_NONE, BIAS_AVERAGE_PREFERENCE})
        for (int skin : {0, 1})
            for (int fidelity : {0, 1})
                for (Layout layout : {Layout::RGB, Layout::BGRA, Layout::Planar}) {
                    SCOPED_TRACE(bias * 1000 + skin * 100 + fidelity * 10 +
                                 static_cast<int>(layout));
                    // One tile on a fresh copy of the image. The two arguments choose the way the
                    // stages run, while settings and layout stay the same, so a difference can
                    // come from the order alone.
                    auto run = [&](LMVStepProgress progress, const int16_t* given) {
                        Buffer b(img, layout, 0);
                        EXPECT_EQ(
                            ApplyImageUnifiedParam8(&b.view, nullptr, p.get(),
                                                    stripSettings(bias, skin, fidelity),
                                                    tileRun(0, progress, nullptr, given, pitch)),
                            1);
                        return b.read();
                    };
                    // The whole passes serve as the reference for the two runs by rows below. In
                    // those, a stage must not read rows that a later stage has already changed.
                    const Rgb whole = run(neverCancel, nullptr);
                    EXPECT_NE(whole, img);
                    EXPECT_EQ(run(nullptr, nullptr), whole);
                    EXPECT_EQ(run(nullptr, detail.data()), whole);
                }
}

// The 16-bit tile runs rescaling and skin row by row when nothing is reported.
TEST(CorrectionUnified, SixteenBitRowsAndWholePassesAgree) {
    const StripFixture f;
    ASSERT_TRUE(f.analysed);
    for (BIASCURVE bias : {BIAS_NONE, BIAS_AVERAGE_PREFERENCE})
        for (int skin : {0, 1})
            for (Layout layout : {Layout::RGB, Layout::BGRA, Layout::Planar}) {
                SCOPED_TRACE(bias * 100 + skin * 10 + static_cast<int>(layout));
                auto run = [&](LMVStepProgress progress, const int16_t* given) {
                    Buffer b(f.img, layout, 1);
                    EXPECT_EQ(ApplyImageUnifiedParam16(
                                  &b.view, nullptr, f.p.get(), stripSettings(bias, skin, 1),
                                  tileRun(0, progress, nullptr, given, f.pitch)),
                              1);
                    // Returns the raw bytes, so a sample outside the three channels that a
                    // row-wise stage overwrites is found too.
                    return b.bytes;
                };
                // The same three ways as in the 8-bit test: reported steps, own detail, given
                // detail. Fidelity is on throughout, which leaves 2 x 2 x 3 = 12 combinations.
                const std::vector<uint8_t> whole = run(neverCancel, nullptr);
                EXPECT_NE(whole, Buffer(f.img, layout, 1).bytes);
                EXPECT_EQ(run(nullptr, nullptr), whole);
                EXPECT_EQ(run(nullptr, f.detail.data()), whole);
            }
}
