/*
 * Tests the bias offset tables, the curves built on them, the 8- and 16-bit functions that rescale
 * and bias an image in place, and the weight generators. Most image tests store one picture in
 * several layouts or depths, run the same map over them and compare the pixels read back, with the
 * planar 8-bit result as the reference for the interleaved ones. A map entry is the level that the
 * largest channel of its pixel is scaled to, held as level << 7 for 8-bit images and as a float of
 * level * 256 for 16-bit ones. Because the functions overwrite their input, a run that is to be
 * compared needs a freshly built buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "correction_fixture.h"
#include "exposure_curves.h"

using namespace correction_test;

namespace {

// One level with the entries expected there in offset tables 2, 3 and 4.
struct OffsetRow {
    int level;
    float d2, d3, d4;
};

// The rows include the turning points that the shape test searches for (14, 19, 23, 231 and 232)
// and the change of sign between 127 and 128. A table that is regenerated has to reproduce these
// decimals exactly, as they are compared without tolerance.
const OffsetRow kRows[] = {
    {0, 0, 0, 0},
    {1, -0.003876f, -0.000100f, -0.003867f},
    {2, -0.007571f, -0.000200f, -0.007516f},
    {4, -0.014415f, -0.000392f, -0.014161f},
    {8, -0.025926f, -0.006100f, -0.024837f},
    {14, -0.037972f, -0.009434f, -0.034586f},
    {19, -0.043736f, -0.008366f, -0.037582f},
    {23, -0.045080f, -0.007320f, -0.036057f},
    {32, -0.041612f, -0.004967f, -0.024837f},
    {48, -0.034640f, -0.000784f, -0.005882f},
    {56, -0.031155f, 0.001307f, 0.000087f},
    {64, -0.027669f, 0.003399f, 0.003399f},
    {96, -0.013725f, 0.011765f, 0.011765f},
    {127, -0.000218f, 0.019869f, 0.019869f},
    {128, 0.000218f, 0.020131f, 0.020131f},
    {160, 0.014161f, 0.028497f, 0.028497f},
    {192, 0.028105f, 0.036863f, 0.036863f},
    {224, 0.042048f, 0.045229f, 0.045229f},
    {231, 0.044962f, 0.046928f, 0.046928f},
    {232, 0.045080f, 0.046884f, 0.046884f},
    {240, 0.039488f, 0.040261f, 0.040261f},
    {248, 0.023321f, 0.023486f, 0.023486f},
    {254, 0.003876f, 0.003878f, 0.003878f},
    {255, 0, 0, 0},
};

TEST(CorrectionBiasOffsets, FixedRowsAreExact) {
    for (const OffsetRow& row : kRows) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(kBiasToneOffset2[row.level], row.d2);
        EXPECT_EQ(kBiasToneOffset3[row.level], row.d3);
        EXPECT_EQ(kBiasToneOffset4[row.level], row.d4);
    }
}

TEST(CorrectionBiasOffsets, ShapesOfTheTables) {
    float min2 = 0, max2 = 0, min3 = 0, max3 = 0, min4 = 0;
    int argMin2 = -1, argMax2 = -1, argMin3 = -1, argMax3 = -1, argMin4 = -1;
    for (int i = 0; i < 256; ++i) {
        // Table 2 is odd about 127.5: level 23 holds -0.045080 and level 232 holds 0.045080.
        // Changing one entry means changing its mirror image too.
        EXPECT_EQ(kBiasToneOffset2[255 - i], -kBiasToneOffset2[i]) << i;
        // Tables 3 and 4 differ only in the shadows. At level 56 they are still apart (0.001307
        // against 0.000087), and from 63 on they are identical.
        if (i >= 63) {
            EXPECT_EQ(kBiasToneOffset4[i], kBiasToneOffset3[i]) << i;
        }
        if (i >= 25 && i <= 230) {
            // The middle of table 2 is a straight line, for example (64 - 127.5) / 2295 =
            // -0.027669. The entries have six decimals, so rounding alone accounts for up to 5e-7
            // of the tolerance.
            EXPECT_NEAR(kBiasToneOffset2[i], (i - 127.5) / 2295.0, 6e-7) << i;
        }
        // The strict comparison keeps the first level when several share the extreme value.
        if (kBiasToneOffset2[i] < min2) min2 = kBiasToneOffset2[i], argMin2 = i;
        if (kBiasToneOffset2[i] > max2) max2 = kBiasToneOffset2[i], argMax2 = i;
        if (kBiasToneOffset3[i] < min3) min3 = kBiasToneOffset3[i], argMin3 = i;
        if (kBiasToneOffset3[i] > max3) max3 = kBiasToneOffset3[i], argMax3 = i;
        if (kBiasToneOffset4[i] < min4) min4 = kBiasToneOffset4[i], argMin4 = i;
    }
    EXPECT_EQ(argMin2, 23);
    EXPECT_EQ(argMax2, 232);
    EXPECT_EQ(argMin3, 14);
    EXPECT_EQ(argMax3, 231);
    EXPECT_EQ(argMin4, 19);
}

TEST(CorrectionBiasCurves, GainAndToneCurves) {
    float a[256], b[256];
    s_kita_cur1_1a(a, 0.0f);
    for (float v : a) EXPECT_EQ(v, 1.0f);
    s_kita_cur1_1a(a, 1.0f);
    // The points sampled at full amount fit 1 - min(0.2, 0.1 + (255 - i) / 1275). Level 115 would
    // reach 0.1 + 140 / 1275 = 0.21 and is held at 0.2, while level 140 gives 0.19.
    EXPECT_FLOAT_EQ(a[0], 0.8f);
    EXPECT_FLOAT_EQ(a[115], 0.8f);
    EXPECT_FLOAT_EQ(a[140], 1.0f - (0.1f + 115.0f / 1275.0f));
    EXPECT_FLOAT_EQ(a[255], 0.9f);
    for (int i = 1; i < 256; ++i) EXPECT_GE(a[i], a[i - 1] - 1e-6f) << i;  // g never rises

    s_kita_cur2_1a(b, 0.0f);
    for (int i = 0; i < 256; ++i) EXPECT_FLOAT_EQ(b[i], i / 255.0f);
    // The amount scales the offset, not the identity part: 231 / 255 + 0.5 * 0.046928 = 0.92935.
    s_kita_cur3_1a(b, 0.5f);
    EXPECT_FLOAT_EQ(b[231], 231 / 255.0f + 0.5f * 0.046928f);
    s_kita_cur4_1a(b, 1.0f);
    EXPECT_FLOAT_EQ(b[19], 19 / 255.0f - 0.037582f);
}

// Planar copy of an interleaved buffer: the same pixels, taking the pixel-by-pixel path.
Buffer planarOf(const Rgb& img) {
    return Buffer(img, Layout::Planar, 0);
}

// Builds an 8-bit map from the largest channel of each pixel times scale, cut to a whole level and
// capped at 255. A largest channel of 200 at scale 1.1 gives 220 << 7 = 28160. The shift of 7
// keeps the top entry, 255 << 7 = 32640, within int16_t. The pitch counts entries, not bytes, and
// must be at least the image width; entries beyond the width stay 0.
std::vector<int16_t> mapFor(const Rgb& img, double scale, int pitch) {
    std::vector<int16_t> map(static_cast<size_t>(pitch) * img.height, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const int i = y * img.width + x;
            int m = std::max(img.r[i], std::max(img.g[i], img.b[i]));
            m = static_cast<int>(m * scale);
            map[static_cast<size_t>(y) * pitch + x] = static_cast<int16_t>(std::min(m, 255) << 7);
        }
    return map;
}

TEST(CorrectionBias8, SixteenPixelFormMatchesPixelByPixel) {
    Rgb img = makePhoto(45, 3, 10, 250, 1.3, 1.0, 0.8);  // 45 = two blocks of 16 + 13
    img.r[3] = img.g[3] = img.b[3] = 0;                  // black pixels, with and without map
    img.r[50] = img.g[50] = img.b[50] = 0;
    const int pitch = 48;
    std::vector<int16_t> map = mapFor(img, 1.1, pitch);
    // This has to follow mapFor, which gives a black pixel an entry of 0. A positive target for a
    // pixel whose largest channel is 0 tests the case where target divided by maximum has no
    // value.
    map[48 + 5] = 90 << 7;  // pixel 50 is row 1, column 5
    map[7] = 0;
    map[8] = 255 << 7;  // a gain above 1 that saturates
    // Curve 0 stands for the plain rescale without a bias curve; 1 to 3 are passed on to Bias8S.
    for (int curve = 0; curve <= 3; ++curve) {
        Buffer reference = planarOf(img);
        std::vector<int16_t> m = map;
        if (curve == 0)
            RescaleToMap8(reference.view.red, reference.view.green, reference.view.blue, m.data(),
                          45, 3, pitch, 1, reference.view.stride);
        else
            ASSERT_EQ(Bias8S(reference.view.red, reference.view.green, reference.view.blue,
                             m.data(), 45, 3, pitch, 1, reference.view.stride, curve, 0.9f),
                      1);
        for (Layout layout : {Layout::RGB, Layout::BGRA}) {
            SCOPED_TRACE(curve * 10 + static_cast<int>(layout));
            Buffer buf(img, layout, 0);
            if (curve == 0)
                RescaleToMap8(buf.view.red, buf.view.green, buf.view.blue, m.data(), 45, 3, pitch,
                              buf.view.bytesPerPixel, buf.view.stride);
            else
                Bias8S(buf.view.red, buf.view.green, buf.view.blue, m.data(), 45, 3, pitch,
                       buf.view.bytesPerPixel, buf.view.stride, curve, 0.9f);
            EXPECT_EQ(buf.read(), reference.read());
        }
    }
}

// Pseudo-random levels of 0..255.
struct Levels {
    uint32_t seed;
    int operator()() {
        // The unsigned product wraps modulo 2^32, which is well defined and makes the sequence the
        // same on every platform. The top byte is used because the low bits of such a generator
        // repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 24);
    }
};

TEST(CorrectionBias8, SixteenPixelFormMatchesOnRandomPixelsAndAmounts) {
    // A row is 12 blocks of 16 pixels plus 11 left over, so both the block code and the remainder
    // are exercised. The pitch is one more than the width, which exposes any mix-up of the two
    // from the second row on.
    const int w = 203, h = 4, pitch = 204;
    Rgb img(w, h);
    std::vector<int16_t> map(static_cast<size_t>(pitch) * h);
    Levels rnd{99u};
    for (int i = 0; i < w * h; ++i) {
        img.r[i] = rnd();
        img.g[i] = i % 7 == 0 ? img.r[i] * 4 / 5 : rnd();  // red shares around 0.8
        img.b[i] = i % 11 == 0 ? 0 : rnd();
        if (i % 13 == 0) img.r[i] = img.g[i] = img.b[i] = 0;
    }
    // The targets are independent of the pixels, so gains far above and far below 1 both occur.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) map[y * pitch + x] = static_cast<int16_t>((rnd() % 256) << 7);
    // Amounts below 0 and far above 1 drive the curves out of range. The block form has to limit
    // such results exactly as the pixel-by-pixel form does.
    for (int curve = 1; curve <= 3; ++curve)
        for (float x : {0.3f, 1.05f, -0.5f, 37.0f, 1e30f}) {
            SCOPED_TRACE(curve * 1000 + x);
            Buffer reference = planarOf(img);
            Bias8S(reference.view.red, reference.view.green, reference.view.blue, map.data(), w, h,
                   pitch, 1, reference.view.stride, curve, x);
            for (Layout layout : {Layout::RGB, Layout::BGRA}) {
                Buffer buf(img, layout, 0);
                Bias8S(buf.view.red, buf.view.green, buf.view.blue, map.data(), w, h, pitch,
                       buf.view.bytesPerPixel, buf.view.stride, curve, x);
                EXPECT_EQ(buf.read(), reference.read());
            }
        }
}

// Every red level against every green level, with blue free, tied with red or near a red share
// of 0.8 (where the bias rule changes form), as 3- and 4-byte pixels against the planar rule.
// Bytes that are not samples (the fourth byte, row ends) stay as they were.
TEST(CorrectionBias8, SixteenPixelFormMatchesForEveryRedAndGreenLevel) {
    // The 773 columns are 48 blocks of 16 plus 5. Red is the row number, and green runs through
    // all 256 levels in each third of the row.
    const int w = 3 * 256 + 5, h = 256, pitch = w;
    Rgb img(w, h);
    std::vector<int16_t> map(static_cast<size_t>(pitch) * h);
    Levels rnd{7u};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            const int g = x % 256;
            img.r[i] = y;
            img.g[i] = g;
            // The first third has random blue and the second has blue equal to red. In the last,
            // blue is 0.8 times red rounded up, plus 0 to 2: red 100 gives 80, 81 or 82.
            img.b[i] = x < 256 ? rnd() : x < 512 ? y : std::min(255, (y * 4 + 4) / 5 + x % 3);
            map[i] = static_cast<int16_t>(x % 37 == 0 ? 0 : (rnd() % 256) << 7);
        }
    for (int curve = 0; curve <= 3; ++curve)
        for (float x : {0.9f, -0.5f, 37.0f}) {
            // The plain rescale takes no amount, so one pass is enough for it.
            if (curve == 0 && x != 0.9f) continue;
            SCOPED_TRACE(curve * 1000 + x);
            auto run = [&](Buffer& buf) {
                if (curve == 0)
                    RescaleToMap8(buf.view.red, buf.view.green, buf.view.blue, map.data(), w, h,
                                  pitch, buf.view.bytesPerPixel, buf.view.stride);
                else
                    Bias8S(buf.view.red, buf.view.green, buf.view.blue, map.data(), w, h, pitch,
                           buf.view.bytesPerPixel, buf.view.stride, curve, x);
            };
            Buffer reference = planarOf(img);
            run(reference);
            const Rgb expected = reference.read();
            for (Layout layout : {Layout::RGB, Layout::BGRA}) {
                Buffer buf(img, layout, 0);
                run(buf);
                EXPECT_TRUE(buf.read() == expected);
                // The fixture fills a new buffer with 0xAB before it stores the samples. Comparing
                // all bytes with a buffer built from the expected image therefore also reveals a
                // write to a fourth byte, to row padding or past the last row.
                const Buffer written(expected, layout,
                                     0);  // the samples expected, the rest as before
                EXPECT_TRUE(buf.bytes == written.bytes);
            }
        }
}

TEST(CorrectionBias8, ZeroAmountOnlyRescalesToTheMap) {
    // Red below 80 % of the largest channel: no pull, the tone curve acts as a gain of 1.
    Rgb img(4, 1);
    img.r = {100, 10, 0, 60};
    img.g = {150, 200, 0, 200};
    img.b = {200, 30, 0, 100};
    const int pitch = 4;
    // The gains are 100 / 200 = 0.5, 50 / 200 = 0.25 and, for the last pixel, 1. Results are cut,
    // not rounded: in the second pixel red 10 becomes 2.5 and then 2, and blue 30 becomes 7.5 and
    // then 7.
    std::vector<int16_t> map = {100 << 7, 50 << 7, 90 << 7, 200 << 7};
    for (int curve = 1; curve <= 3; ++curve) {
        Buffer buf(img, Layout::RGB, 0);
        Bias8S(buf.view.red, buf.view.green, buf.view.blue, map.data(), 4, 1, pitch, 3,
               buf.view.stride, curve, 0.0f);
        const Rgb out = buf.read();
        EXPECT_EQ(out.r, (std::vector<int>{50, 2, 0, 60}));
        EXPECT_EQ(out.g, (std::vector<int>{75, 50, 0, 200}));
        EXPECT_EQ(out.b, (std::vector<int>{100, 7, 0, 100}));  // black stays black
    }
}

TEST(CorrectionBias8, NoneChangesNothingAndBrighterLiftsMidtones) {
    Rgb img(2, 1);
    img.r = {100, 60};
    img.g = {100, 125};
    img.b = {100, 90};
    // Each target equals the largest channel of its pixel, so the rescale has a gain of 1 and any
    // change comes from the bias curve.
    std::vector<int16_t> map = {100 << 7, 125 << 7};
    Buffer none(img, Layout::RGB, 0);
    // The call reports 1 here too: having no curve to apply counts as success.
    EXPECT_EQ(Bias8S(none.view.red, none.view.green, none.view.blue, map.data(), 2, 1, 4, 3,
                     none.view.stride, BIAS_NONE, 1.0f),
              1);
    EXPECT_EQ(none.read(), img);

    Buffer bright(img, Layout::RGB, 0);
    Bias8S(bright.view.red, bright.view.green, bright.view.blue, map.data(), 2, 1, 4, 3,
           bright.view.stride, BIAS_BRIGHTER_PREFERENCE, 1.0f);
    const Rgb out = bright.read();
    EXPECT_EQ(out.r[0], out.g[0]);  // a grey stays grey
    EXPECT_EQ(out.g[0], out.b[0]);
    // Red below 80 % of the largest channel: the tone curve acts as a gain above 1.
    EXPECT_GT(out.g[1], 125);
    EXPECT_GE(out.r[1], 60);
    EXPECT_GE(out.b[1], 90);
}

TEST(CorrectionBias16, LimitsAndAgreementWithEightBit) {
    const Rgb img = makePhoto(40, 6, 0, 255, 1.4, 1.0, 0.7);
    for (int curve = 0; curve <= 3; ++curve) {
        SCOPED_TRACE(curve);
        Buffer b8(img, Layout::RGB, 0);
        Buffer b16(img, Layout::RGB, 1);
        std::vector<int16_t> map8 = mapFor(img, 1.15, 40);
        std::vector<float> map16(map8.size());
        // Both maps describe the same targets: level 100 is 12800 in the 8-bit map and 25600 in
        // this one.
        for (size_t i = 0; i < map8.size(); ++i) map16[i] = (map8[i] >> 7) * 256.0f;
        if (curve == 0) {
            RescaleToMap8(b8.view.red, b8.view.green, b8.view.blue, map8.data(), 40, 6, 40, 3,
                          b8.view.stride);
            // The 16-bit functions count the pixel step and the stride in samples, so the byte
            // stride is halved: 246 bytes become 123. They take no map pitch, and the map rows
            // here are exactly as wide as the image.
            RescaleToMap16(reinterpret_cast<uint16_t*>(b16.view.red),
                           reinterpret_cast<uint16_t*>(b16.view.green),
                           reinterpret_cast<uint16_t*>(b16.view.blue), map16.data(), 40, 6, 3,
                           b16.view.stride / 2);
        } else {
            Bias8S(b8.view.red, b8.view.green, b8.view.blue, map8.data(), 40, 6, 40, 3,
                   b8.view.stride, curve, 0.8f);
            ASSERT_EQ(Bias16S(reinterpret_cast<uint16_t*>(b16.view.red),
                              reinterpret_cast<uint16_t*>(b16.view.green),
                              reinterpret_cast<uint16_t*>(b16.view.blue), map16.data(), 40, 6, 3,
                              b16.view.stride / 2, curve, 0.8f),
                      1);
        }
        const Rgb o8 = b8.read(), o16 = b16.read();
        for (size_t i = 0; i < o8.r.size(); ++i) {
            // The ceiling is 255 * 256 = 65280, not 65535, so dividing a result by 256 never gives
            // more than level 255.
            for (int v : {o16.r[i], o16.g[i], o16.b[i]}) EXPECT_LE(v, 65280);
            // The 16-bit tone curve is not eased toward the identity: allow its offsets.
            const double tolerance = curve == 0 ? 1.0 : 16.0;
            EXPECT_NEAR(o16.r[i] / 256.0, o8.r[i], tolerance) << i;
            EXPECT_NEAR(o16.g[i] / 256.0, o8.g[i], tolerance) << i;
            EXPECT_NEAR(o16.b[i] / 256.0, o8.b[i], tolerance) << i;
        }
    }
}

TEST(CorrectionBias16, TopLevelsAndBlackPixels) {
    // The first pixel starts at and above the 65280 ceiling, and its target of 65535 is above it
    // as well, so the output has to be limited even when the input was not. The second pixel is
    // black with a positive target and must stay black.
    uint16_t px[6] = {65535, 65300, 65280, 0, 0, 0};
    const float map[2] = {65535.0f, 30000.0f};
    ASSERT_EQ(Bias16S(&px[0], &px[1], &px[2], map, 2, 1, 3, 6, BIAS_ASIAN_PREFERENCE, 1.0f), 1);
    EXPECT_LE(px[0], 65280);
    EXPECT_LE(px[1], 65280);
    EXPECT_LE(px[2], 65280);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(px[4], 0);
    EXPECT_EQ(px[5], 0);
}

TEST(CorrectionBias8, NotANumberAmountGivesDefinedLevels) {
    Rgb img(3, 1);
    img.r = {200, 50, 255};
    img.g = {100, 60, 255};
    img.b = {50, 70, 0};
    std::vector<int16_t> map = {200 << 7, 70 << 7, 255 << 7, 0};
    Buffer buf(img, Layout::RGB, 0);
    // Converting a NaN to an integer is undefined in C++, and every ordered comparison with a NaN
    // is false. The amount therefore has to be dealt with before a level or table index is made
    // from it.
    Bias8S(buf.view.red, buf.view.green, buf.view.blue, map.data(), 3, 1, 4, 3, buf.view.stride,
           BIAS_ASIAN_PREFERENCE, std::nanf(""));
    for (int v : buf.read().r) EXPECT_TRUE(v >= 0 && v <= 255);
}

TEST(CorrectionWeights, Generators) {
    float w[20];
    // The return value is the end of the ramp, one past its last index. The ramp fits cos^2((9 -
    // i) * pi / 20): about 0.0245 at index 0 and 1 at index 9, with 1 in the rest of the array.
    EXPECT_EQ(s_make_strn_wght_1a(0, 9, w, 20), 10);
    EXPECT_FLOAT_EQ(w[9], 1.0f);
    const float c = std::cos(9.0f * 1.5707964f / 10.0f);
    EXPECT_FLOAT_EQ(w[0], c * c);
    for (int i = 10; i < 20; ++i) EXPECT_EQ(w[i], 1.0f);
    EXPECT_EQ(s_make_strn_wght_1a(5, 9, w, 20), 10);
    // With the ramp starting at 5, the entry just before it is 0, replacing the value left by the
    // first call.
    EXPECT_EQ(w[4], 0.0f);

    float g[101];
    s_make_gbra_wght_1a(123.0f, g);
    EXPECT_FLOAT_EQ(g[0], 1.0f);
    // The end of the fade is not exactly 0. The cosine of pi / 2 held as a float is about
    // -4.37e-8, and its square is this value.
    EXPECT_EQ(g[100], 1.9106855e-15f);

    // The three fractions become entries 10, 50 and 90 of a valley: 1 up to the first, falling to
    // 0 at the second and back to 1 at the third.
    s_make_grra_wght_1a(0.1f, 0.5f, 0.9f, g);
    EXPECT_FLOAT_EQ(g[10], 1.0f);
    EXPECT_FLOAT_EQ(g[50], 0.0f);
    EXPECT_FLOAT_EQ(g[90], 1.0f);
    EXPECT_EQ(g[5], 1.0f);
    EXPECT_EQ(g[95], 1.0f);

    // Zero-length ramps and NaN amounts stay inside the 101 entries.
    s_make_grra_wght_1a(0.5f, 0.5f, 0.5f, g);
    EXPECT_EQ(g[50], 0.0f);
    EXPECT_EQ(g[49], 1.0f);
    EXPECT_EQ(g[51], 1.0f);
    // The other two limits lie outside 0 to 1 and run backwards. A NaN weight would fail the check
    // below as well, since both of its comparisons would be false.
    s_make_grra_wght_1a(std::nanf(""), 2.0f, -1.0f, g);
    for (float v : g) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

}  // namespace
