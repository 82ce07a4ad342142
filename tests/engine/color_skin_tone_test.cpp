// Skin-tone adjustment: weight tables, the worked pixel, the skin tests and the 16-bit form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skin_tone.h"

namespace {

struct Pixel8 {
    uint8_t r, g, b;
};

Pixel8 run8(Pixel8 p, float strength) {
    uint8_t px[3] = {p.r, p.g, p.b};
    sdf_modi_skin_ia8(px, px + 1, px + 2, 1, 1, 3, 3, strength);
    return {px[0], px[1], px[2]};
}

TEST(SkinToneTables, ShapesAtTheirEnds) {
    const float* bb = SkinToneRedWeights8();
    const float* bc = SkinToneBlueWeights8();
    const float* bd = SkinToneRatioWeights8();
    EXPECT_EQ(bb[127], 0.0f);
    EXPECT_NEAR(bb[159], 0.5f, 1e-6);
    EXPECT_EQ(bb[191], 1.0f);
    EXPECT_EQ(bb[255], 1.0f);
    EXPECT_EQ(bc[0], 1.0f);
    EXPECT_NEAR(bc[50], 0.5f, 1e-6);
    EXPECT_NEAR(bc[100], 0.0f, 1e-7);
    EXPECT_EQ(bc[103], 0.0f);
    EXPECT_EQ(bd[34], 1.0f);
    EXPECT_EQ(bd[35], 1.0f);
    EXPECT_NEAR(bd[60], 0.0f, 1e-7);
    EXPECT_EQ(bd[86], 1.0f);
    EXPECT_EQ(bd[101], 0.0f);
}

TEST(SkinTone8, WorkedPixel) {
    Pixel8 out = run8({200, 120, 80}, 1.0f);
    EXPECT_EQ(out.r, 200);
    EXPECT_EQ(out.g, 131);
    EXPECT_EQ(out.b, 94);
}

TEST(SkinTone8, PixelsLeftAlone) {
    const Pixel8 cases[] = {
        {128, 70, 40},    // red below 129
        {200, 70, 40},    // g = 0.35 exactly
        {200, 170, 150},  // g = 0.85 exactly
        {200, 120, 136},  // blue = green + 0.2 (red - green)
        {200, 120, 150},  // blue further above
        {180, 180, 180},  // grey
        {0, 0, 0},
    };
    for (const Pixel8& p : cases) {
        Pixel8 out = run8(p, 1.0f);
        EXPECT_EQ(out.g, p.g) << int(p.r) << "," << int(p.g) << "," << int(p.b);
        EXPECT_EQ(out.b, p.b) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
}

TEST(SkinTone8, StrengthZeroAndNanChangeNothing) {
    std::vector<uint8_t> img(3 * 256 * 3);
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>((i * 53) ^ (i >> 3));
    std::vector<uint8_t> before = img;
    sdf_modi_skin_ia8(img.data(), img.data() + 1, img.data() + 2, 3, 256, 3, 768, 0.0f);
    EXPECT_EQ(img, before);
    sdf_modi_skin_ia8(img.data(), img.data() + 1, img.data() + 2, 3, 256, 3, 768, NAN);
    EXPECT_EQ(img, before);
}

// The stage reads its quotients from tables: every red of 129 and above (the stage leaves lower
// reds alone), every green and every blue give what the plain rule gives.
TEST(SkinTone8, TabledRuleMatchesThePlainRuleForEveryPixel) {
    std::vector<uint8_t> row(3 * 256 * 256), plain(row.size());
    for (float strength : {0.7f, 1.0f}) {
        for (int r = 129; r < 256; ++r) {
            for (int i = 0; i < 256 * 256; ++i) {
                row[3 * i] = static_cast<uint8_t>(r);
                row[3 * i + 1] = static_cast<uint8_t>(i >> 8);
                row[3 * i + 2] = static_cast<uint8_t>(i & 255);
            }
            plain = row;
            sdf_modi_skin_ia8(row.data(), row.data() + 1, row.data() + 2, 256, 256, 3, 768,
                              strength);
            for (int i = 0; i < 256 * 256; ++i)
                SkinTonePixelPlain8(plain[3 * i], &plain[3 * i + 1], &plain[3 * i + 2], strength);
            ASSERT_TRUE(row == plain) << "red " << r << " strength " << strength;
        }
    }
}

TEST(SkinTone8, BlueAboveGreenIsWeighted) {
    // (200, 120, 128): blue excess 8 of 80 -> index 50, weight 0.5; v = 0.175.
    Pixel8 out = run8({200, 120, 128}, 1.0f);
    EXPECT_EQ(out.g, 125);  // trunc(0.175 * 154 + 0.825 * 120)
    EXPECT_EQ(out.b, 126);  // trunc(0.175 * 120 + 0.825 * 128)
}

TEST(SkinTone8, LargeStrengthIsLimited) {
    // v is about 13.8 times the strength's sign: green overshoots past 255 or below 0.
    Pixel8 out = run8({255, 150, 60}, 40.0f);
    EXPECT_EQ(out.r, 255);
    EXPECT_EQ(out.g, 255);
    Pixel8 low = run8({255, 150, 60}, -40.0f);
    EXPECT_EQ(low.r, 255);
    EXPECT_EQ(low.g, 0);
    EXPECT_EQ(low.b, 0);
}

TEST(SkinTone16, WorkedPixelAndLimits) {
    uint16_t px[8] = {51200, 30720, 20480, 9, 32768, 20000, 10000, 9};
    sdf_modi_skin_ia16(px, px + 1, px + 2, 1, 2, 4, 8, 1.0f);
    // Same ratios as (200, 120, 80): v = 0.35 (red weight 1 above 49152).
    EXPECT_EQ(px[0], 51200);
    EXPECT_EQ(px[1], static_cast<uint16_t>(std::trunc(0.35f * 39424.0f + 0.65f * 30720.0f)));
    EXPECT_EQ(px[2], static_cast<uint16_t>(std::trunc(0.35f * 30720.0f + 0.65f * 20480.0f)));
    EXPECT_EQ(px[3], 9);  // fourth sample untouched
    // Red 32768 is not above the 16-bit threshold.
    EXPECT_EQ(px[5], 20000);
    EXPECT_EQ(px[6], 10000);
    // Large strengths reach 65535, the 16-bit limit.
    uint16_t hi[3] = {65535, 40000, 20000};
    sdf_modi_skin_ia16(hi, hi + 1, hi + 2, 1, 1, 3, 3, -100.0f);
    EXPECT_EQ(hi[2], 0);
    uint16_t up[3] = {65535, 40000, 20000};
    sdf_modi_skin_ia16(up, up + 1, up + 2, 1, 1, 3, 3, 100.0f);
    EXPECT_EQ(up[1], 65535);
}

}  // namespace
