// Density and colour balance: tables, curves, the pixel mapping and saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "density_balance.h"
#include "planar_vectors.h"

namespace {

// Builds the 256-entry density tables and the delta curves from a parameter set, and runs the
// pixel mapping over small buffers, comparing results with exact values or with the shape a curve
// must have. Most cases take neutral(), where all fields are zero except a gamma of 1, and change
// one or two fields, so a failure points at that setting. The tables from fill() also serve as the
// expected values when dp2_apply rewrites a buffer in place. The last test stands apart and checks
// the planar load and save helpers.
DP2Param neutral() {
    DP2Param p{};
    p.fGamma = 1.0f;
    return p;
}

struct Luts {
    unsigned char r[256], g[256], b[256];
};

// The tables start uninitialised, so the callers depend on dp2_fill_luts256 writing all 256
// entries of each. With linear true the channel deltas act as plain scaling, otherwise through the
// smooth curves.
Luts fill(DP2Param p, bool linear) {
    Luts l;
    dp2_fill_luts256(p, l.r, l.g, l.b, linear);
    return l;
}

// ASSERT_EQ leaves this helper at the first wrong entry, but the calling test carries on with its
// next statement.
void expectIdentity(const unsigned char* lut) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lut[i], i);
}

TEST(DensityTables, CopiedEntries) {
    EXPECT_EQ(dp2_contrast_k[0], 0.0);
    EXPECT_EQ(dp2_contrast_k[1], -0.008643);
    EXPECT_EQ(dp2_contrast_k[13], -0.052573);
    EXPECT_EQ(dp2_contrast_k[36], 0.005296);
    EXPECT_EQ(dp2_contrast_q[0], 0.013713);
    EXPECT_EQ(dp2_contrast_q[21], 0.086695209);
    EXPECT_EQ(dp2_contrast_q[42], 0.0076744186);
    // J is the delta, K a sample index in hundredths, and s the lift of the middle segment. From J
    // = 8 up, s in these rows is 0.004 x J (40 gives 0.16), while smaller deltas share a value in
    // pairs.
    const struct {
        int J, K, P;
        double s;
    } rows[] = {{0, 0, 100, 0},      {1, 0, 100, 0},      {2, 25, 79, 0.0078}, {3, 17, 88, 0.0078},
                {4, 28, 74, 0.0157}, {5, 22, 81, 0.0157}, {6, 28, 73, 0.025},  {7, 28, 77, 0.025},
                {8, 28, 69, 0.032},  {9, 28, 65, 0.036},  {10, 28, 69, 0.04},  {11, 28, 68, 0.044},
                {40, 28, 57, 0.16},  {100, 28, 33, 0.4}};
    for (const auto& r : rows) {
        DP2DeltaParams p = dp2_delta_params(r.J);
        EXPECT_EQ(p.K, r.K) << r.J;
        EXPECT_EQ(p.P, r.P) << r.J;
        EXPECT_DOUBLE_EQ(p.s, r.s) << r.J;
    }
}

TEST(DensityLuts, IdentityCases) {
    Luts l = fill(neutral(), false);
    expectIdentity(l.r);
    expectIdentity(l.g);
    expectIdentity(l.b);
    DP2Param p = neutral();
    // A channel moves by its own delta minus the density, so 20 - 20 leaves the curve straight.
    p.iDensity = 20;
    p.iDeltaR = p.iDeltaG = p.iDeltaB = 20;
    l = fill(p, false);
    expectIdentity(l.r);
    expectIdentity(l.b);
}

TEST(DensityLuts, LinearRedDoubling) {
    DP2Param p = neutral();
    p.iDeltaR = 100;
    Luts l = fill(p, true);
    // A red delta of 100 doubles the sample: 127 gives 254, while 128 would give 256 and is held
    // at 255.
    EXPECT_EQ(l.r[127], 254);
    for (int i = 128; i < 256; ++i) ASSERT_EQ(l.r[i], 255) << i;
    // Repeats the floating-point steps instead of writing 100, because truncation would turn a
    // product just below 100 into 99.
    EXPECT_EQ(l.r[50], static_cast<int>(2 * 50 / 255.0 * 255));
    expectIdentity(l.g);
    expectIdentity(l.b);
    // Density moves every channel the other way.
    p = neutral();
    p.iDensity = 50;
    l = fill(p, true);
    EXPECT_LT(l.g[100], 100);
    EXPECT_EQ(l.g[255], 255);
}

// With 101 samples the curves reach x = 1, so white stays white through gamma, contrast and
// the smooth channel curves (sampling only to 0.99 gave 249 for gamma 2).
TEST(DensityLuts, WhiteStaysWhite) {
    std::vector<DP2Param> cases;
    DP2Param p = neutral();
    p.fGamma = 2.0f;
    cases.push_back(p);
    p = neutral();
    p.fGamma = 0.5f;
    cases.push_back(p);
    for (int c : {1, 30, 50, 80, 100}) {
        p = neutral();
        p.iContrast = c;
        cases.push_back(p);
    }
    // The values sit on both sides of 40, where the negative curve changes its construction, and
    // include 2, the smallest delta with a lift.
    for (int d : {-100, -41, -40, -10, -8, -2, 2, 8, 11, 40, 41, 100}) {
        p = neutral();
        p.iDeltaB = d;
        cases.push_back(p);
    }
    for (const DP2Param& c : cases) {
        Luts l = fill(c, false);
        // Red has no delta in these cases and so shows gamma and contrast alone; blue carries the
        // delta as well.
        EXPECT_EQ(l.r[255], 255) << c.fGamma << " " << c.iContrast << " " << c.iDeltaB;
        EXPECT_EQ(l.b[255], 255) << c.fGamma << " " << c.iContrast << " " << c.iDeltaB;
        EXPECT_EQ(l.b[0], 0) << c.fGamma << " " << c.iContrast << " " << c.iDeltaB;
    }
    p = neutral();
    p.fGamma = 2.0f;
    Luts l = fill(p, false);
    // 128 x 128 / 255 is 64.25, far enough from a whole number that interpolating between curve
    // samples still truncates to 64.
    EXPECT_EQ(l.g[128], static_cast<int>(std::pow(128 / 255.0, 2.0) * 255));
}

TEST(DensityLuts, NegativeContrastEndsAtItsHighlightLevel) {
    DP2Param p = neutral();
    p.iContrast = -20;  // t = 0.8: h = 0.95
    Luts l = fill(p, false);
    EXPECT_EQ(l.r[255], static_cast<int>(0.95 * 255));
    // Shadows lifted, mid-tones pass through the pivot 0.37.
    EXPECT_GT(l.r[10], 10);
    // 94 / 255 is 0.369, the table entry closest to the pivot.
    EXPECT_NEAR(l.r[94], 94, 1);
}

TEST(DensityCurves, DeltaCurveShapes) {
    double c[DP2_CURVE_SAMPLES];
    dp2_delta_curve(0, c);
    for (int i = 0; i < DP2_CURVE_SAMPLES; ++i) ASSERT_DOUBLE_EQ(c[i], i / 100.0);
    for (int d : {2, 5, 8, 20, 40, 41, 70, 100}) {
        dp2_delta_curve(d, c);
        DP2DeltaParams p = dp2_delta_params(d);
        // For delta 40, K is 28 and s is 0.16, so sample 29 must be 0.29 + 0.16 = 0.45.
        EXPECT_DOUBLE_EQ(c[p.K + 1], (p.K + 1) / 100.0 + p.s) << d;  // middle segment
        EXPECT_NEAR(c[100], 1.0, 1e-9) << d;
        // The curve may not fall, or a brighter input would come out darker; the small allowance
        // covers floating-point noise.
        for (int i = 0; i < 100; ++i) ASSERT_LE(c[i], c[i + 1] + 1e-12) << d << " " << i;
        for (int i = 1; i < 100; ++i) ASSERT_GE(c[i], i / 100.0) << d << " " << i;
        double n[DP2_CURVE_SAMPLES];
        dp2_delta_curve(-d, n);
        EXPECT_NEAR(n[100], 1.0, 1e-9) << d;
        for (int i = 1; i < 100; ++i) ASSERT_LE(n[i], i / 100.0 + 1e-12) << -d << " " << i;
    }
    // Above 40 the negative curve is the positive one inverted.
    double pos[DP2_CURVE_SAMPLES], neg[DP2_CURVE_SAMPLES];
    dp2_delta_curve(70, pos);
    dp2_delta_curve(-70, neg);
    // pos[i] is the output for i / 100, so looking it up in the inverse must return i / 100. The
    // tolerance covers interpolation in two sampled curves.
    for (int i = 5; i < 95; i += 10) EXPECT_NEAR(dp2_curve_lookup(neg, pos[i]), i / 100.0, 2e-3);
    // Out-of-range deltas are held at 100.
    double big[DP2_CURVE_SAMPLES], hundred[DP2_CURVE_SAMPLES];
    dp2_delta_curve(250, big);
    dp2_delta_curve(100, hundred);
    for (int i = 0; i < DP2_CURVE_SAMPLES; ++i) ASSERT_EQ(big[i], hundred[i]);
}

TEST(DensityCurves, LookupInterpolatesAndHoldsTheEnds) {
    double c[DP2_CURVE_SAMPLES];
    // A bent curve separates interpolation from evaluation: halfway between 0.01 and 0.0121 lies
    // 0.01105, while the true square of 0.105 is 0.011025.
    for (int i = 0; i < DP2_CURVE_SAMPLES; ++i) c[i] = i * i / 10000.0;
    EXPECT_DOUBLE_EQ(dp2_curve_lookup(c, 0.105), 0.5 * c[10] + 0.5 * c[11]);
    EXPECT_DOUBLE_EQ(dp2_curve_lookup(c, 0.995), 0.5 * c[99] + 0.5 * c[100]);
    EXPECT_DOUBLE_EQ(dp2_curve_lookup(c, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(dp2_curve_lookup(c, 1.7), 1.0);
    EXPECT_DOUBLE_EQ(dp2_curve_lookup(c, -0.3), 0.0);
    // NaN fails ordinary range comparisons and has no defined conversion to an index, so it must
    // be caught before the array is read.
    EXPECT_DOUBLE_EQ(dp2_curve_lookup(c, NAN), 0.0);
}

TEST(DensityApply, NeutralParametersLeaveTheImage) {
    std::vector<unsigned char> img(4 * 7 * 3);
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<unsigned char>(i * 29);
    std::vector<unsigned char> before = img;
    // After the stride in bytes (7 pixels x 4) come the switches for 16-bit samples, a fourth
    // channel and blue-first order, then the linear flag.
    dp2_apply(neutral(), img.data(), 7, 3, 28, 0, 1, 0, false);
    EXPECT_EQ(img, before);
}

TEST(DensityApply, ChannelOrderAlphaAndSixteenBit) {
    DP2Param p = neutral();
    p.iDeltaR = 100;
    Luts l = fill(p, true);
    // BGRA: the red table goes to the third sample; alpha stays.
    unsigned char px[8] = {100, 100, 100, 9, 60, 70, 200, 19};
    dp2_apply(p, px, 2, 1, 8, 0, 1, 1, true);
    EXPECT_EQ(px[0], 100);
    EXPECT_EQ(px[2], l.r[100]);
    EXPECT_EQ(px[3], 9);
    EXPECT_EQ(px[6], 255);
    EXPECT_EQ(px[7], 19);
    // RGB 16-bit, little-endian words: high byte through the table, low byte cleared.
    unsigned char w[6] = {0x34, 100, 0xff, 100, 0x01, 0x80};
    dp2_apply(p, w, 1, 1, 6, 1, 0, 0, true);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], l.r[100]);
    EXPECT_EQ(w[2], 0);
    // Green has an identity table, yet 0x64ff still becomes 0x6400: the low byte is dropped for
    // unchanged channels too.
    EXPECT_EQ(w[3], 100);
    EXPECT_EQ(w[4], 0);
    EXPECT_EQ(w[5], 0x80);
}

TEST(DensityApply, SaturationMinusHundredGivesGrey) {
    DP2Param p = neutral();
    p.iSaturation = -100;
    unsigned char px[9] = {255, 0, 0, 20, 200, 90, 255, 255, 255};
    dp2_apply(p, px, 3, 1, 9, 0, 0, 0, false);
    for (int i = 0; i < 9; i += 3) {
        EXPECT_EQ(px[i], px[i + 1]);
        EXPECT_EQ(px[i + 1], px[i + 2]);
    }
    EXPECT_EQ(px[6], 254);  // 1.164 x 0.859 = 0.99988 of white
    // 16-bit words, BGR.
    unsigned char w[6] = {0, 0, 0, 0, 0xff, 0xff};  // blue 0, green 0, red 65535
    dp2_apply(p, w, 1, 1, 6, 1, 0, 1, false);
    // Joins the bytes into whole words, so a grey that matched in the high bytes alone would fail.
    EXPECT_EQ(w[0] | w[1] << 8, w[2] | w[3] << 8);
    EXPECT_EQ(w[2] | w[3] << 8, w[4] | w[5] << 8);
}

TEST(DensityApply, SaturationBoostIsLimited) {
    DP2Param p = neutral();
    p.iSaturation = 100;
    unsigned char px[3] = {250, 20, 20};
    dp2_apply(p, px, 1, 1, 3, 0, 0, 0, false);
    // Boosting pushes red above 255 and the others below 0; without limiting, the conversion to a
    // byte would wrap.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
}

TEST(PlanarVectors, LoadSaveRoundTripAndSwap) {
    unsigned char data[4 + 64];
    for (int i = 0; i < 68; ++i) data[i] = static_cast<unsigned char>(i * 3 + 1);
    LMVInt32x8 a[2], b[2], c[2], d[2];
    Load4Channel8BitPlanarVectorFromInterleavedData(data, 4, a, b, c, d, false);
    EXPECT_EQ(a[0].lane[0], data[4]);
    EXPECT_EQ(d[1].lane[7], data[4 + 63]);
    // Each array of two vectors holds 16 pixels, so the second vector starts at pixel 8, whose
    // byte offset is 8 x 4 plus the channel.
    EXPECT_EQ(b[1].lane[0], data[4 + 8 * 4 + 1]);
    unsigned char out[68] = {};
    Save4Channel8BitPlanarVectorFromInterleavedData(out, 4, a, b, c, d, false);
    EXPECT_EQ(0, std::memcmp(out + 4, data + 4, 64));
    Load3Channel8BitPlanarVectorFromInterleavedData(data, 0, a, b, c, true);
    EXPECT_EQ(a[0].lane[0], data[2]);
    EXPECT_EQ(c[0].lane[0], data[0]);
    // The lanes are 32 bits wide and can hold values outside a byte. With the swap on, a is
    // written to the third byte of a pixel and c to the first, so these land in o3[2] and o3[3].
    a[0].lane[0] = 300;
    c[0].lane[1] = -5;
    unsigned char o3[48] = {};
    Save3Channel8BitPlanarVectorFromInterleavedData(o3, 0, a, b, c, true);
    EXPECT_EQ(o3[2], 255);  // saturated
    EXPECT_EQ(o3[3], 0);
    EXPECT_EQ(o3[1], data[1]);
    // The two altered pixels fill bytes 0 to 5; the other 14 pixels must come back unchanged.
    EXPECT_EQ(0, std::memcmp(o3 + 6, data + 6, 42));
}

}  // namespace
