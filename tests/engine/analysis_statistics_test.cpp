// Image statistics: histogram pass, colour classes, corrected histograms and the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "analysis_images.h"
#include "imageparam.h"

namespace {

struct Histograms {
    uint32_t all[256] = {};
    uint32_t max[256] = {};
    uint32_t classes[45] = {};
    float saturation = -1.0f;
};

Histograms histogramOf(std::vector<uint8_t> rgb, bool colour = true) {
    Histograms h;
    const int n = static_cast<int>(rgb.size() / 3);
    CalcHistogram8Task t{rgb.data(),
                         rgb.data() + 1,
                         rgb.data() + 2,
                         3,
                         n * 3,
                         1,
                         n,
                         static_cast<uint8_t>(colour),
                         &h.saturation,
                         h.all,
                         h.max,
                         h.classes,
                         999};
    CalcHistogram8(&t);
    EXPECT_EQ(t.status, 0);
    return h;
}

TEST(AnalysisStatistics, ColourClassOfOnePixel) {
    struct Case {
        uint8_t r, g, b;
        int saturation;
        int classIndex;
    } cases[] = {
        {10, 200, 100, 127, 32},  // low value is blue (100): class 1, hue flag 1, bucket 4
        {128, 128, 128, 0, 19},   // grey: hue flag 0, bucket 3
        {0, 0, 0, 0, 1},          // black: class 0, bucket 1
        {50, 60, 200, 191, 34},   // blue largest: low value min(r, g); class 2, bucket 4
    };
    for (const Case& c : cases) {
        Histograms h = histogramOf({c.r, c.g, c.b});
        EXPECT_EQ(h.saturation, static_cast<float>(c.saturation)) << int(c.r);
        for (int k = 0; k < 45; ++k) EXPECT_EQ(h.classes[k], k == c.classIndex ? 1u : 0u) << k;
        EXPECT_EQ(h.max[std::max(c.r, std::max(c.g, c.b))], 1u);
        EXPECT_EQ(h.all[c.r] + h.all[c.g] + h.all[c.b], c.r == c.g && c.g == c.b ? 9u : 3u);
    }
    Histograms off = histogramOf({10, 200, 100}, false);
    EXPECT_EQ(off.saturation, 0.0f);
    for (uint32_t v : off.classes) EXPECT_EQ(v, 0u);
}

// Corrected histograms of one pixel for tint method 0 with the given multipliers.
void corrected(uint8_t r, uint8_t g, uint8_t b, int32_t mr, int32_t mg, int32_t mb, int out[3]) {
    const uint8_t px[3] = {b, g, r};
    uint32_t mx[4][256] = {}, all[4][256] = {};
    const int32_t rm[5] = {1000, mr, 1000, 1000, 1000}, gm[5] = {1000, mg, 1000, 1000, 1000},
                  bm[5] = {1000, mb, 1000, 1000, 1000};
    const uint32_t detected[4] = {1, 0, 0, 0};
    DeepHistogramTrueTask t{};
    t.red = px + 2;
    t.blue = px;
    t.green = px + 1;
    t.redMultipliers = rm;
    t.greenMultipliers = gm;
    t.blueMultipliers = bm;
    t.limit = 256;
    t.pixelStep = 3;
    t.stride = 3;
    t.rows = 1;
    t.width = 1;
    t.detected = detected;
    for (int q = 0; q < 4; ++q) {
        t.maxChannel[q] = mx[q];
        t.allChannel[q] = all[q];
    }
    DeepHistogramTintCorrectionTrue8(&t);
    std::vector<int> levels;
    for (int k = 0; k < 256; ++k)
        for (uint32_t i = 0; i < all[0][k]; ++i) levels.push_back(k);
    ASSERT_EQ(levels.size(), 3u);
    int m = -1;
    for (int k = 0; k < 256; ++k)
        if (mx[0][k]) m = k;
    EXPECT_EQ(m, levels[2]);
    for (int q = 1; q < 4; ++q)
        for (int k = 0; k < 256; ++k) EXPECT_EQ(all[q][k], 0u);  // undetected variants untouched
    for (int i = 0; i < 3; ++i) out[i] = levels[i];
}

TEST(AnalysisStatistics, EachDetectedMethodAddsItsOwnCorrectedCounts) {
    // Methods 0 and 2 found the same multipliers, 1 others; 3 has them too but is not detected.
    const int w = 41, h = 29, stride = w * 3 + 2;
    std::vector<uint8_t> px(stride * h);
    uint32_t seed = 7;
    for (auto& v : px) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint8_t>(seed >> 24);
    }
    const int32_t rm[5] = {1000, 1300, 900, 1300, 900}, gm[5] = {1000, 1000, 1000, 1000, 1000},
                  bm[5] = {1000, 800, 1150, 800, 1150};
    const auto run = [&](const uint32_t* detected, uint32_t(*mx)[256], uint32_t(*all)[256]) {
        DeepHistogramTrueTask t{};
        t.red = px.data() + 2;
        t.green = px.data() + 1;
        t.blue = px.data();
        t.redMultipliers = rm;
        t.greenMultipliers = gm;
        t.blueMultipliers = bm;
        t.limit = 256;
        t.pixelStep = 3;
        t.stride = stride;
        t.rows = h;
        t.width = w;
        t.detected = detected;
        for (int q = 0; q < 4; ++q) {
            t.maxChannel[q] = mx[q];
            t.allChannel[q] = all[q];
        }
        DeepHistogramTintCorrectionTrue8(&t);
    };
    // Tables that start at 7 get the counts added.
    uint32_t mx[4][256], all[4][256];
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < 256; ++k) mx[q][k] = all[q][k] = 7;
    const uint32_t detected[4] = {1, 1, 1, 0};
    run(detected, mx, all);
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        uint32_t alone[4] = {}, mxAlone[4][256] = {}, allAlone[4][256] = {};
        alone[q] = detected[q];
        run(alone, mxAlone, allAlone);
        for (int k = 0; k < 256; ++k) {
            EXPECT_EQ(mx[q][k], 7 + mxAlone[q][k]);
            EXPECT_EQ(all[q][k], 7 + allAlone[q][k]);
        }
    }
}

TEST(AnalysisStatistics, CorrectedPixelsAreRescaledBelow256) {
    int v[3];
    corrected(200, 200, 200, 1400, 1000, 1000, v);  // (280, 200, 200) around mid 240
    EXPECT_EQ(v[0], 225);
    EXPECT_EQ(v[1], 225);
    EXPECT_EQ(v[2], 255);
    corrected(128, 100, 100, 2000, 1000, 1000, v);  // exactly 256 is rescaled too
    EXPECT_EQ(v[2], 255);
    EXPECT_GT(v[0], 100);
    corrected(100, 150, 50, 1000, 1100, 1200, v);  // nothing reaches 256: plain products
    EXPECT_EQ(v[0], 60);
    EXPECT_EQ(v[1], 100);
    EXPECT_EQ(v[2], 165);
}

TEST(AnalysisStatistics, StaticWhiteShiftRoundTrips) {
    RgbImage img = tintedRamp(7, 5, 0.8f, 0.9f);
    LUMORAIMAGEBLOB* blob = img.blob();
    ASSERT_NE(blob, nullptr);
    std::vector<uint8_t> before(blob->data, blob->data + blob->stride * blob->height);
    StaticWhiteTask t{blob->data + 2, blob->data + 1, blob->data, 40, 3, blob->stride, 5, 7, 999};
    CalcSubtractStaticWhite8(&t);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(blobPixel(blob, 0, 0)[2], img.pixels[0] - 40);
    CalcAddStaticWhite8(&t);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), blob->data));
    FreeImageBlob(blob);

    // Packed rows are shifted in runs; channels named in another order take the per-pixel
    // rule. Both wrap alike below 0 and above the top, on every sample of the pixels only.
    const int w = 37, h = 3, stride = w * 3 + 5;
    const auto compare = [&](auto sample, uint32_t step, int32_t level, auto subtract, auto add) {
        using Sample = decltype(sample);
        std::vector<Sample> packed(stride * h), other;
        for (size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<Sample>(i * step);
        other = packed;
        for (auto routine : {subtract, add}) {
            Sample* a = packed.data();
            Sample* b = other.data();
            StaticWhiteTask runs{a + 2, a + 1, a, level, 3, stride, h, w, 999};
            StaticWhiteTask pixels{b, b + 1, b + 2, level, 3, stride, h, w, 999};
            routine(&runs);
            routine(&pixels);
            EXPECT_EQ(packed, other);
            EXPECT_EQ(packed[w * 3], static_cast<Sample>(w * 3 * step));  // row padding
        }
    };
    compare(uint8_t{}, 37, 200, &CalcSubtractStaticWhite8, &CalcAddStaticWhite8);
    compare(uint16_t{}, 9973, 40000, &CalcSubtractStaticWhite16, &CalcAddStaticWhite16);
}

struct BinCase {
    int16_t value;
    int bin;
};

void expectBins(const std::vector<BinCase>& cases, int64_t high, int64_t bins, int32_t shift) {
    std::vector<int16_t> plane;
    for (const BinCase& c : cases) plane.push_back(c.value);
    plane.push_back(0);  // row padding, outside the width
    std::vector<int64_t> hist(bins, 0);
    int64_t total = 0;
    const int n = static_cast<int>(cases.size());
    CalcPostL1NormHistTask t{plane.data(), n,     1,           n + 1,  high, -high,
                             bins,         shift, hist.data(), &total, 999};
    CalcPostL1NormHist8(&t);
    EXPECT_EQ(total, n);
    std::vector<int64_t> expected(bins, 0);
    for (const BinCase& c : cases) ++expected[c.bin];
    EXPECT_EQ(hist, expected);
}

TEST(AnalysisStatistics, DetailHistogramBins) {
    // The correction's settings: shift 5 (arithmetic), bounds +-1275, 2551 bins.
    expectBins(
        {{0, 1274}, {31, 1274}, {-1, 1273}, {-32, 1273}, {32, 1275}, {32767, 2297}, {-32768, 250}},
        1275, 2551, 5);
    // At and beyond the bounds: the end bins; just inside the low bound: bin 0 as well.
    expectBins({{10, 20}, {11, 20}, {-10, 0}, {-11, 0}, {-9, 0}, {9, 18}, {0, 9}}, 10, 21, 0);
}

TEST(AnalysisStatistics, InterpolateBetweenLevels) {
    float table[256];
    for (int i = 0; i < 256; ++i) table[i] = 2.0f * i;
    EXPECT_EQ(Interpolate(table, 3 * 256), 6.0f);
    EXPECT_EQ(Interpolate(table, 3 * 256 + 128), 7.0f);
    EXPECT_EQ(Interpolate(table, 255 * 256 + 100), 510.0f);
    EXPECT_EQ(Interpolate(table, 65535), 510.0f);
}

// Analysis record of a blob after the statistics pass (no trial correction).
struct Analysed {
    LMIMAGEPARAM* record;
    int32_t result;
};

Analysed analyse(RgbImage& img, int32_t mode, int32_t tint, int32_t threads) {
    LUMORAIMAGEBLOB* blob = img.blob();
    LMIMAGEPARAM* record = NewImageParam();
    const int32_t r = CalcImageBlobParamOrig8(blob, record, mode, tint, threads);
    FreeImageBlob(blob);
    return {record, r};
}

TEST(AnalysisStatistics, PercentilesAndHighLevelOfAKnownRamp) {
    // 1000 pixels, four at each level 5 .. 254: static white 5, then levels 0 .. 249.
    RgbImage img(40, 25,
                 [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = 5 + (y * 40 + x) / 4; });
    Analysed a = analyse(img, 0, 0, 1);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.record->staticWhite, 5);
    // w = 3: the smallest level whose running all-channel count (12 per level) exceeds 3(j+1).
    for (int j = 0; j < LMV_LOW_PERCENTILES; ++j)
        EXPECT_EQ(a.record->lowPercentiles[0][j], (j + 1) / 4) << j;
    // c = 999: the largest level with fewer than 999 maximum-channel counts below it.
    EXPECT_EQ(a.record->highLevels[0], 249);
    EXPECT_EQ(a.record->analysedWidth, 40);
    EXPECT_EQ(a.record->analysedHeight, 25);
    EXPECT_EQ(a.record->alignedWidth, 40);
    FreeImageParam(a.record);
}

TEST(AnalysisStatistics, StrengthFollowsBrightness) {
    RgbImage dark(48, 32, [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = 10 + (x + y) % 60; });
    // One black pixel keeps the static white at 0, so the statistics see the bright levels.
    RgbImage bright(48, 32, [](int x, int y, uint8_t* p) {
        p[0] = p[1] = p[2] = x + y == 0 ? 0 : 190 + (x + y) % 60;
    });
    Analysed d = analyse(dark, 0, 0, 4), b = analyse(bright, 0, 0, 4);
    ASSERT_EQ(d.result, 0);
    ASSERT_EQ(b.result, 0);
    for (int t = 0; t < 3; ++t) {
        EXPECT_GT(d.record->autoStrength[t][0], 0) << t;
        EXPECT_GT(d.record->autoStrengthBright[t][0], 0) << t;
        // A target below the weighted mean gives strength 0.
        EXPECT_EQ(b.record->autoStrength[t][0], 0) << t;
    }
    EXPECT_LE(d.record->autoStrength[0][0], d.record->autoStrength[1][0]);
    EXPECT_LE(d.record->autoStrength[1][0], d.record->autoStrength[2][0]);
    FreeImageParam(d.record);
    FreeImageParam(b.record);
}

void expectVariantsEqual(const LMIMAGEPARAM* r, int g) {
    for (int j = 0; j < LMV_LOW_PERCENTILES; ++j)
        ASSERT_EQ(r->lowPercentiles[g][j], r->lowPercentiles[0][j]) << g << " " << j;
    EXPECT_EQ(r->highLevels[g], r->highLevels[0]) << g;
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(r->autoStrength[t][g], r->autoStrength[t][0]) << g;
        EXPECT_EQ(r->autoStrengthBright[t][g], r->autoStrengthBright[t][0]) << g;
    }
}

TEST(AnalysisStatistics, WithoutCastAllVariantsAreEqual) {
    RgbImage ramp = tintedRamp(64, 48, 0.8f, 0.9f);
    Analysed off = analyse(ramp, 0, 0, 4);
    ASSERT_EQ(off.result, 0);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(off.record->tintDetected[q], 0u);
        for (float f : off.record->tintMultipliers[q]) EXPECT_EQ(f, 1.0f);
    }
    for (int g = 1; g < 5; ++g) expectVariantsEqual(off.record, g);
    FreeImageParam(off.record);

    RgbImage grey(64, 48,
                  [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = 40 + (x * 3 + y) % 190; });
    Analysed neutral = analyse(grey, 0, 1, 4);
    ASSERT_EQ(neutral.result, 0);
    for (int q : {0, 1, 2}) EXPECT_EQ(neutral.record->tintDetected[q], 0u) << q;
    for (int q : {0, 1, 2}) expectVariantsEqual(neutral.record, q + 1);
    FreeImageParam(neutral.record);
}

TEST(AnalysisStatistics, TintedRampCorrectedVariants) {
    // Red ramp 0..240 with green at 0.8 and blue at 0.9 of it; static white 0.
    RgbImage ramp = tintedRamp(256, 192, 0.8f, 0.9f, 0, 240);
    Analysed a = analyse(ramp, 0, 1, 4);
    ASSERT_EQ(a.result, 0);
    const LMIMAGEPARAM* r = a.record;
    EXPECT_EQ(r->staticWhite, 0);
    for (int q : {0, 1, 3}) {
        EXPECT_EQ(r->tintDetected[q], 1u) << q;
        EXPECT_EQ(r->tintMultipliers[q][0], 1.0f);
        EXPECT_NEAR(r->tintMultipliers[q][1], 1.25f, 0.06f) << q;
        EXPECT_NEAR(r->tintMultipliers[q][2], 1.11f, 0.05f) << q;
        // Corrected with red scaled by 1 / E < 1: the 99.9 % maximum level falls.
        EXPECT_LT(r->highLevels[q + 1], r->highLevels[0]) << q;
        EXPECT_LE(r->highLevels[q + 1], 255);
    }
    // The conservative method refuses a red-dominant image: its variant repeats variant 0.
    EXPECT_EQ(r->tintDetected[2], 0u);
    expectVariantsEqual(r, 3);
    FreeImageParam(a.record);
}

TEST(AnalysisStatistics, ThreadCountDoesNotChangeResults) {
    // The counting passes take a band per thread (up to 16), the float sums four bands.
    RgbImage ramp = tintedRamp(37, 29, 0.85f, 0.95f);
    for (int32_t mode : {0, 0x80}) {
        Analysed one = analyse(ramp, mode, 1, 1);
        ASSERT_EQ(one.result, 0);
        ASSERT_NE(one.record->tintDetected[0] + one.record->tintDetected[1], 0u);
        for (int32_t threads : {2, 4, 5, 15, 16, 40}) {
            Analysed many = analyse(ramp, mode, 1, threads);
            ASSERT_EQ(many.result, 0);
            EXPECT_EQ(std::memcmp(one.record, many.record, sizeof(LMIMAGEPARAM)), 0)
                << "mode " << mode << ", " << threads << " threads";
            FreeImageParam(many.record);
        }
        FreeImageParam(one.record);
    }
}

TEST(AnalysisStatistics, BandsOfTheAnalysis) {
    const int expected[4] = {1, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        AnalysisBand b = analysisBand(5, 4, i);
        EXPECT_EQ(b.rows, expected[i]);
        EXPECT_EQ(b.firstRow, i);
    }
    EXPECT_EQ(analysisBand(10, 1, 0).rows, 10);
    EXPECT_EQ(analysisThreads(0), 1);
    EXPECT_EQ(analysisThreads(9), 4);
}

TEST(AnalysisStatistics, ColourDescriptors) {
    RgbImage img(20, 10, [](int x, int, uint8_t* p) {
        p[0] = x < 10 ? 200 : 40;
        p[1] = 40;
        p[2] = 40;
    });
    Analysed a = analyse(img, 0x80, 0, 2);
    ASSERT_EQ(a.result, 0);
    const double* d = a.record->cartoonDescriptors;
    EXPECT_DOUBLE_EQ(d[0], 0.5);  // half the pixels have a maximum of 52 or more
    // Red half: saturation 160 * 255 / 200 = 204; grey half 0.
    EXPECT_NEAR(d[1], 0.5 * 204 / 255.0, 1e-9);
    double classes = 0;
    for (int k = 2; k <= 46; ++k) classes += d[k];
    EXPECT_DOUBLE_EQ(classes, 1.0);
    EXPECT_DOUBLE_EQ(d[89], 100.0);  // two bins hold everything
    EXPECT_EQ(a.record->fewTones, 1);
    FreeImageParam(a.record);
    // Without the switch nothing is described.
    Analysed plain = analyse(img, 0, 0, 2);
    for (double v : plain.record->cartoonDescriptors) EXPECT_EQ(v, 0.0);
    FreeImageParam(plain.record);
}

}  // namespace

namespace {

TEST(AnalysisStatistics, SingleThreadedColourStatistics) {
    // Dark and tinted, with 3 x 3 full weighting cells and partial ones (border cells and
    // partial cells weigh 0, the middle cell most).
    RgbImage img = tintedRamp(200, 210, 0.8f, 0.9f, 0, 120);
    LUMORAIMAGEBLOB* blob = img.blob();
    std::vector<uint8_t> before(blob->data, blob->data + blob->stride * blob->height);
    LUMORAPARAMBLOCK block{};
    EXPECT_EQ(ColorCalc8(blob, &block), 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), blob->data));
    EXPECT_EQ(block.detected[TINTCORRECT_STRONGEST], 1);
    EXPECT_NEAR(block.greenFactor[TINTCORRECT_STRONGEST], 1.25f, 0.06f);
    for (int q = 0; q < 4; ++q) {
        EXPECT_GT(block.strength[q][0], 0) << q;
        EXPECT_LE(block.strength[q][0], block.strength[q][2]) << q;
    }
    EXPECT_EQ(ColorCalc16(blob, &block), 0);  // wrong depth
    FreeImageBlob(blob);

    const int w = 192, h = 200;
    std::vector<uint16_t> px(w * h * 3);
    for (int i = 0; i < w * h; ++i) px[i * 3] = px[i * 3 + 1] = px[i * 3 + 2] = 3000 + i;
    auto* base = reinterpret_cast<uint8_t*>(px.data());
    LumoraImageTransfer t{1, w, h, w * 6, 6, base, base + 2, base + 4};
    blob = AllocImageBlob(&t);
    LUMORAPARAMBLOCK wide{};
    EXPECT_EQ(ColorCalc16(blob, &wide), 1);
    EXPECT_GT(wide.strength[0][0], 0);
    FreeImageBlob(blob);
}

}  // namespace
