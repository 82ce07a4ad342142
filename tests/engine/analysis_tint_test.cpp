// Colour-cast detector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "analysis_images.h"
#include "imageparam.h"

namespace {

struct TintResult {
    bool estimated;
    float concentration, start, r, g, b;
};

TintResult runCore(RgbImage& img, TINTCORRECTION method, bool quad = false) {
    TintResult res{false, -7.0f, -7.0f, 0.0f, 0.0f, 0.0f};
    const uint8_t* p = img.pixels.data();
    auto core = quad ? &TintCore8Quad : &TintCore8;
    TintFactors f{res.concentration, res.start, res.r, res.g, res.b};
    res.estimated =
        core({p, p + 1, p + 2, img.height, img.width, img.width * 3, 3}, {method, 10}, &f);
    res.concentration = f.concentration;
    res.start = f.start;
    res.r = f.red;
    res.g = f.green;
    res.b = f.blue;
    return res;
}

TEST(AnalysisTint, RatioCodes) {
    struct Case {
        int a, b, code;
    } cases[] = {{100, 100, 50}, {100, 50, 25}, {50, 100, 75}, {255, 30, 5},
                 {30, 255, 94},  {0, 0, 50},    {0, 10, 100},  {10, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(f_hist_valu_i(c.a, c.b), c.code) << c.a << "," << c.b;
}

TEST(AnalysisTint, ShellSortOrdersAndCarriesCodes) {
    std::vector<float> v = {3, 1, 2, 1, 5, 0};
    std::vector<int32_t> a = {0, 1, 2, 3, 4, 5}, b = {10, 11, 12, 13, 14, 15};
    ShellSort(v.data(), a.data(), b.data(), 6);
    EXPECT_EQ(v, (std::vector<float>{0, 1, 1, 2, 3, 5}));
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a[5], 4);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], a[i] + 10);
    // Equal values are never swapped: a flat histogram keeps row-major order.
    std::vector<float> hist(LMV_CHROMA_BINS, 0.0f), values(LMV_CHROMA_BINS);
    std::vector<int32_t> rows(LMV_CHROMA_BINS), cols(LMV_CHROMA_BINS);
    s_sort_re2d_ha(hist.data(), values.data(), rows.data(), cols.data());
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(cols[1], 1);
    EXPECT_EQ(rows[LMV_CHROMA_BINS - 1], 100);
    EXPECT_EQ(cols[LMV_CHROMA_BINS - 1], 100);
    // Histograms of few values (many ties; with and without a NaN, and +0 beside -0) rank
    // their bins as ShellSort ranks the codes.
    uint32_t seed = 12345;
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        for (float& h : hist) {
            seed = seed * 1103515245u + 12345u;
            h = static_cast<float>((seed >> 16) % (kind == 2 ? 500 : 7)) * 0.5f;
            if (kind == 1 && h == 0.0f && (seed & 0x10000)) h = -0.0f;
        }
        if (kind == 2) hist[4321] = std::nanf("");
        std::vector<float> expected(hist);
        std::vector<int32_t> expectedRows(LMV_CHROMA_BINS), expectedCols(LMV_CHROMA_BINS);
        for (int32_t k = 0; k < LMV_CHROMA_BINS; ++k) {
            expectedRows[k] = k / LMV_CHROMA_SIDE;
            expectedCols[k] = k % LMV_CHROMA_SIDE;
        }
        ShellSort(expected.data(), expectedRows.data(), expectedCols.data(), LMV_CHROMA_BINS);
        s_sort_re2d_ha(hist.data(), values.data(), rows.data(), cols.data());
        EXPECT_EQ(rows, expectedRows);
        EXPECT_EQ(cols, expectedCols);
        for (int32_t k = 0; k < LMV_CHROMA_BINS; ++k)
            EXPECT_TRUE(std::memcmp(&values[k], &expected[k], sizeof(float)) == 0) << k;
    }
}

TEST(AnalysisTint, SmoothingSpreadsAnImpulseSymmetrically) {
    std::vector<float> h(LMV_CHROMA_BINS, 0.0f);
    h[50 * 101 + 50] = 1.0f;
    s_filt_hist_ha(h.data(), 1.5f);
    const float a = std::exp(-0.6931472f / 1.5f);
    EXPECT_NEAR(h[50 * 101 + 49] / h[50 * 101 + 50], a, 1e-5);
    EXPECT_NEAR(h[50 * 101 + 51], h[50 * 101 + 49], 1e-6);
    EXPECT_NEAR(h[49 * 101 + 50], h[50 * 101 + 49], 1e-6);
    EXPECT_GT(h[0], 0.0f);
}

TEST(AnalysisTint, ChannelUsability) {
    std::vector<float> h(256, 0.0f);
    EXPECT_EQ(f_chan_univ_f(h.data(), 1.3f, 30, 70, 256), 0);  // no samples
    h[100] = 500;                                              // one level: usable
    EXPECT_EQ(f_chan_univ_f(h.data(), 1.3f, 30, 70, 256), 1);
    // Mass in the bottom 30 % of the range behind a spike at the lowest level: unusable.
    std::fill(h.begin(), h.end(), 0.0f);
    h[10] = 1000;
    for (int i = 11; i < 40; ++i) h[i] = 20;
    h[200] = 1;
    EXPECT_EQ(f_chan_univ_f(h.data(), 1.3f, 30, 70, 256), 0);
    // The same spread evenly: usable.
    for (int i = 10; i <= 200; ++i) h[i] = 20;
    EXPECT_EQ(f_chan_univ_f(h.data(), 1.3f, 30, 70, 256), 1);
}

// Ranked lists whose first entries all sit at one code pair.
void rankedAt(int row, int col, std::vector<int32_t>& rows, std::vector<int32_t>& cols) {
    rows.assign(LMV_CHROMA_BINS, 50);
    cols.assign(LMV_CHROMA_BINS, 50);
    for (int i = 0; i < 2000; ++i) {
        rows[i] = row;
        cols[i] = col;
    }
}

TEST(AnalysisTint, SurveyMultiplier2) {
    std::vector<int32_t> rows, cols;
    float r, g, b;
    rankedAt(50, 50, rows, cols);
    SurveyMultiplier2(rows.data(), cols.data(), 1.0f, 1.0f, &r, &g, &b);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b, 1.0f);
    rankedAt(75, 25, rows, cols);
    SurveyMultiplier2(rows.data(), cols.data(), 1.0f, 1.0f, &r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(b, 2.0f);
    // Codes are clamped to [0.2, 1.8]: every factor stays within 0.2 .. 5.
    rankedAt(100, 0, rows, cols);
    SurveyMultiplier2(rows.data(), cols.data(), 1.0f, 1.0f, &r, &g, &b);
    EXPECT_FLOAT_EQ(g, 0.2f);
    EXPECT_FLOAT_EQ(b, 5.0f);
    // The searched entry nearest to the neutral point wins.
    rankedAt(80, 80, rows, cols);
    rows[3] = 60;
    cols[3] = 60;
    SurveyMultiplier2(rows.data(), cols.data(), 0.05f, 1.0f, &r, &g, &b);
    EXPECT_FLOAT_EQ(g, 0.8f);
}

TEST(AnalysisTint, SurveyMultiplier5Cases) {
    struct Case {
        int rLo, rHi, cLo, cHi;
        float g, b;
    } cases[] = {
        {60, 70, 70, 80, 0.8f, 0.6f},   // both above: minima
        {30, 40, 20, 25, 1.25f, 2.0f},  // both below: maxima
        {45, 55, 60, 70, 1.0f, 0.8f},   // rows span, columns above
        {45, 55, 20, 25, 1.0f, 2.0f},   // rows span, columns below
        {60, 70, 45, 55, 0.8f, 1.0f},   // columns span, rows above
        {30, 40, 45, 55, 1.25f, 1.0f},  // columns span, rows below
        {60, 70, 20, 25, 1.0f, 1.0f},   // two ways
        {45, 55, 45, 55, 1.0f, 1.0f},   // holds neutral
    };
    for (const Case& c : cases) {
        std::vector<int32_t> rows(LMV_CHROMA_BINS, 50), cols(LMV_CHROMA_BINS, 50);
        for (int i = 0; i < 1000; ++i) {
            rows[i] = i % 2 ? c.rLo : c.rHi;
            cols[i] = i % 2 ? c.cLo : c.cHi;
        }
        float r, g, b;
        SurveyMultiplier5(rows.data(), cols.data(), 1.0f, &r, &g, &b);
        EXPECT_EQ(r, 1.0f);
        EXPECT_FLOAT_EQ(g, c.g) << c.rLo << "-" << c.rHi << " " << c.cLo << "-" << c.cHi;
        EXPECT_FLOAT_EQ(b, c.b) << c.rLo << "-" << c.rHi << " " << c.cLo << "-" << c.cHi;
    }
}

TEST(AnalysisTint, NeutralImageHasNoCast) {
    RgbImage grey(64, 64,
                  [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = 40 + (x + y) % 180; });
    for (TINTCORRECTION m : {0, 1, 2}) {
        TintResult r = runCore(grey, m);
        // Grey pixels sit in the red-dominant quadrant: the conservative method refuses them.
        EXPECT_EQ(r.estimated, m != TINTCORRECT_CONSERVATIVE) << m;
        EXPECT_EQ(r.r, 1.0f);
        EXPECT_EQ(r.g, 1.0f) << m;
        EXPECT_EQ(r.b, 1.0f) << m;
    }
    TintResult centroid = runCore(grey, TINTCORRECT_STRONGEST);
    EXPECT_TRUE(centroid.estimated);
    EXPECT_NEAR(centroid.g, 1.0f, 1e-3);
    EXPECT_NEAR(centroid.b, 1.0f, 1e-3);
    // The centroid method writes neither concentration nor start share.
    EXPECT_EQ(centroid.concentration, -7.0f);
    EXPECT_EQ(centroid.start, -7.0f);
}

TEST(AnalysisTint, TintedGreyRampGivesTheInverseFactors) {
    // Green at 0.8 and blue at 0.9 of red: factors near 1.25 and 1.11 bring them back.
    RgbImage ramp = tintedRamp(96, 96, 0.8f, 0.9f);
    for (TINTCORRECTION m : {0, 1, 3}) {
        TintResult r = runCore(ramp, m);
        EXPECT_TRUE(r.estimated) << m;
        EXPECT_EQ(r.r, 1.0f);
        EXPECT_NEAR(r.g, 1.25f, 0.06f) << m;
        EXPECT_NEAR(r.b, 1.0f / 0.9f, 0.05f) << m;
    }
    // Red is the largest channel everywhere there. With blue just above red the conservative
    // method estimates too, from the edge of its wider box: a weaker green correction.
    RgbImage blueish = tintedRamp(96, 96, 0.7f, 1.05f, 60, 200);
    TintResult conservative = runCore(blueish, TINTCORRECT_CONSERVATIVE);
    EXPECT_TRUE(conservative.estimated);
    EXPECT_GT(conservative.g, 1.05f);
    EXPECT_LT(conservative.g, 1.0f / 0.7f);
    EXPECT_EQ(conservative.b, 1.0f);
    EXPECT_GE(conservative.concentration, 0.1f);
    EXPECT_LE(conservative.concentration, 0.9f);
    EXPECT_GE(conservative.start, 0.5f);
    EXPECT_LE(conservative.start, 2.5f);
    TintResult aggressive = runCore(ramp, TINTCORRECT_AGGRESSIVE);
    EXPECT_FLOAT_EQ(aggressive.start, 0.1f);
    // Out-of-range methods are taken as the nearest valid one.
    TintResult high = runCore(ramp, 9), low = runCore(ramp, -2);
    EXPECT_EQ(high.g, runCore(ramp, TINTCORRECT_STRONGEST).g);
    EXPECT_EQ(low.g, aggressive.g);
    EXPECT_EQ(low.start, aggressive.start);
}

TEST(AnalysisTint, NoEstimateExits) {
    // Nothing above the lower bound: the chromaticity histogram stays empty.
    RgbImage dark(32, 32, [](int x, int, uint8_t* p) {
        p[0] = x % 30;
        p[1] = (x + 3) % 30;
        p[2] = (x + 7) % 30;
    });
    // Red clipped at 255 in many pixels while green and blue stay low.
    RgbImage clipped(32, 32, [](int x, int y, uint8_t* p) {
        p[0] = (x + y) % 3 ? 255 : 120 + x;
        p[1] = 60 + x;
        p[2] = 50 + y;
    });
    for (RgbImage* img : {&dark, &clipped})
        for (TINTCORRECTION m : {0, 1, 2, 3}) {
            TintResult r = runCore(*img, m);
            EXPECT_FALSE(r.estimated) << m;
            EXPECT_EQ(r.r, 1.0f);
            EXPECT_EQ(r.g, 1.0f);
            EXPECT_EQ(r.b, 1.0f);
            EXPECT_EQ(r.concentration, 0.0f);
            EXPECT_EQ(r.start, 0.0f);
        }
}

TEST(AnalysisTint, ConservativeRefusesRedDominance) {
    RgbImage reddish(48, 48, [](int x, int y, uint8_t* p) {
        p[0] = 200 + (x % 20);
        p[1] = 80 + (y % 60);
        p[2] = 70 + ((x + y) % 50);
    });
    TintResult r = runCore(reddish, TINTCORRECT_CONSERVATIVE);
    EXPECT_FALSE(r.estimated);
    EXPECT_EQ(r.g, 1.0f);
    EXPECT_EQ(r.b, 1.0f);
    EXPECT_EQ(r.concentration, -7.0f);  // not written
    EXPECT_EQ(r.start, -7.0f);
    // The other methods estimate the cast.
    EXPECT_TRUE(runCore(reddish, TINTCORRECT_DEFAULT).estimated);
}

TEST(AnalysisTint, QuadSamplesEveryEighthRowAndColumn) {
    // Only the sampled pixels carry a cast.
    RgbImage img(64, 64, [](int x, int y, uint8_t* p) {
        const int v = 60 + (x * 3 + y) % 170;
        const bool sampled = x % 8 == 0 && y % 8 == 0;
        p[0] = v;
        p[1] = sampled ? v * 0.75f : v;
        p[2] = v;
    });
    TintResult quad = runCore(img, TINTCORRECT_STRONGEST, true);
    TintResult full = runCore(img, TINTCORRECT_STRONGEST, false);
    EXPECT_NEAR(quad.g, 1.0f / 0.75f, 0.05f);
    EXPECT_NEAR(full.g, 1.0f, 0.05f);
}

TEST(AnalysisTint, SixteenBitDetectorMatchesEightBit) {
    RgbImage ramp = tintedRamp(64, 64, 0.8f, 0.9f);
    std::vector<uint16_t> wide(ramp.pixels.size());
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint16_t>(ramp.pixels[i] * 257);
    for (TINTCORRECTION m : {1, 3}) {
        TintFactors f{};
        EXPECT_TRUE(TintCore16({wide.data(), wide.data() + 1, wide.data() + 2, 64, 64, 64 * 3, 3},
                               {m, 10}, &f));
        const float g = f.green, b = f.blue;
        TintResult narrow = runCore(ramp, m);
        EXPECT_NEAR(g, narrow.g, 0.03f) << m;
        EXPECT_NEAR(b, narrow.b, 0.03f) << m;
    }
}

}  // namespace
