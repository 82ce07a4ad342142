// Curve, histogram and image utilities of the vibrancy engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exposure_curves.h"
#include "vibrancy_utils.h"

namespace {

// The three samples fit ln(1 + i / 255): 0 at the start, ln(256 / 255) = 0.0039139 at 1 and ln 2 =
// 0.6931472 at 255.
TEST(VibrancyUtils, LogReferenceCurve) {
    float c[256];
    s_make_locl_cont_refr_curv_1a(c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_NEAR(c[1], 0.0039139f, 1e-7);
    EXPECT_NEAR(c[255], 0.6931472f, 1e-7);
}

TEST(VibrancyUtils, HannFilter) {
    // The function is given the middle of the buffer, and a span of 200 covers offsets -100 to
    // 100, hence 201 entries. Starting from -1 makes an entry that was never written differ from
    // one cleared to 0.
    std::vector<float> taps(201, -1.0f);
    float* centre = &taps[100];
    s_make_symm_hann_filt_1a(9, centre, 200);
    // These are 0.1 * (1 + cos(2 * pi * k / 10)). The period is one more than the length, so the
    // outermost of the nine taps is still above 0, and the centre plus twice the other four adds
    // up to 1.
    const float want[5] = {0.2f, 0.1809017f, 0.1309017f, 0.0690983f, 0.0190983f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(centre[k], want[k], 1e-7) << k;
        EXPECT_EQ(centre[-k], centre[k]) << k;
    }
    for (int k = 5; k <= 100; ++k) {
        ASSERT_EQ(centre[k], 0.0f);
        ASSERT_EQ(centre[-k], 0.0f);
    }
    std::vector<float> even(201, -1.0f);
    s_make_symm_hann_filt_1a(8, &even[100], 200);
    EXPECT_EQ(even, taps);  // L and L + 1 agree for even L
    std::vector<float> one(201, -1.0f);
    s_make_symm_hann_filt_1a(1, &one[100], 200);
    EXPECT_EQ(one[100], 1.0f);
    EXPECT_EQ(one[101], 0.0f);
    EXPECT_EQ(one[0], 0.0f);
    // A span narrower than the filter: nothing is written outside it.
    std::vector<float> narrow(5, -1.0f);
    s_make_symm_hann_filt_1a(9, &narrow[2], 4);
    // Offsets 3 and 4 of the filter do not fit here. The remaining taps are not scaled up to make
    // good the lost weight: the centre is still 0.2.
    EXPECT_EQ(narrow[2], 0.2f);
    EXPECT_NEAR(narrow[4], 0.1309017f, 1e-7);
    EXPECT_EQ(narrow[0], narrow[4]);
}

TEST(VibrancyUtils, CurveConvolutionKeepsConstantsAndSmooths) {
    std::vector<float> taps(201, 0.0f);
    s_make_symm_hann_filt_1a(9, &taps[100], 200);
    float sum = 0;
    for (float t : taps) sum += t;
    float c[256];
    for (float& v : c) v = 0.5f;
    s_symm_conv_curv_1a(c, &taps[100], 9);
    // At either end, half of the filter reaches past the curve. Counting the missing neighbours as
    // 0 would give about 0.5 * 0.6 = 0.3 here instead of 0.5.
    EXPECT_NEAR(c[0], 0.5f * sum, 1e-7);
    EXPECT_NEAR(c[255], 0.5f * sum, 1e-7);
    EXPECT_NEAR(c[128], 0.5f * sum, 1e-7);
    // Unit taps: exact constants.
    float unit[3] = {0.25f, 0.5f, 0.25f};
    for (float& v : c) v = 7.0f;
    s_symm_conv_curv_1a(c, &unit[1], 3);
    for (float v : c) ASSERT_EQ(v, 7.0f);
    // A step is smoothed; u16 curves are truncated.
    uint16_t u[256];
    // Entry 127 becomes 0.25 * 1001 = 250.25, stored as 250, and entry 128 becomes 0.75 * 1001 =
    // 750.75, stored as 750 where rounding would give 751. The curve is replaced in place, yet
    // entry 128 has to see the old 0 at 127, not the new 250.
    for (int i = 0; i < 256; ++i) u[i] = i < 128 ? 0 : 1001;
    s_symm_conv_curv_ia(u, &unit[1], 3);
    EXPECT_EQ(u[127], 250);
    EXPECT_EQ(u[128], 750);
    EXPECT_EQ(u[0], 0);
    EXPECT_EQ(u[255], 1001);
}

TEST(VibrancyUtils, MaximumChannelHistogramAndPlane) {
    // The largest channel is green, blue, red and blue in turn (200, 60, 255, 3), so reading one
    // fixed channel cannot pass.
    uint8_t px[2 * 2 * 3] = {10, 200, 30, 40, 50, 60, 255, 0, 0, 1, 2, 3};
    LumoraImageData v{0, 3, 2, 2, 6, 3, px, px + 1, px + 2};
    float h[256];
    s_make_strn_hist_1a(&v, 0, 2, 0, 2, h);
    EXPECT_EQ(h[200], 1.0f);
    EXPECT_EQ(h[60], 1.0f);
    EXPECT_EQ(h[255], 1.0f);
    EXPECT_EQ(h[3], 1.0f);
    uint16_t* plane = s_rgb__to___strn_ia(&v);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane[0], 200);
    EXPECT_EQ(plane[1], 60);
    EXPECT_EQ(plane[2], 255);
    EXPECT_EQ(plane[3], 3);
    // The caller owns the returned plane and releases it with free, so it has to be allocated with
    // malloc or a relative, not with new.
    std::free(plane);
}

TEST(VibrancyUtils, AutomaticStrengthAndWeightedPosition) {
    // The expected results fit 100 * (153 - p) / (curve[p] - p), limited above by the third
    // argument, where p is the mean position counted from 1. For the lifted curve, p = 100 gives
    // 100 * 53 / 53 = 100.
    float h[256] = {};
    h[99] = 10.0f;  // mean position 100
    uint16_t identity[256], lift[256];
    for (int i = 0; i < 256; ++i) {
        identity[i] = static_cast<uint16_t>(i);
        lift[i] = static_cast<uint16_t>(i + 53 > 255 ? 255 : i + 53);
    }
    EXPECT_FLOAT_EQ(s_find_auto_strn(h, lift, 500.0f), 100.0f);  // the full curve reaches 153
    EXPECT_FLOAT_EQ(s_find_auto_strn(h, lift, 60.0f), 60.0f);
    // The identity curve divides by zero.
    EXPECT_EQ(s_find_auto_strn(h, identity, 80.0f), 80.0f);
    float bright[256] = {};
    bright[199] = 4.0f;
    // Here p = 200, so -47 is divided by 0. The limit works only upwards, and callers can receive
    // minus infinity. With p = 153 below, 0 / 0 gives NaN, which the limit does not replace
    // either.
    EXPECT_EQ(s_find_auto_strn(bright, identity, 80.0f), -INFINITY);
    float mid[256] = {};
    mid[152] = 2.0f;
    EXPECT_TRUE(std::isnan(s_find_auto_strn(mid, identity, 80.0f)));

    // The divisor takes the values cut to whole numbers (2.5 counts as 2), while the numerator
    // uses them in full with positions 1 to 4. Values that are all below 1 therefore divide by
    // zero, as the last case shows.
    float v[4] = {1.0f, 0.0f, 2.5f, 1.0f};  // (1 + 7.5 + 4) / (1 + 2 + 1)
    EXPECT_FLOAT_EQ(CalcWeightedAvg(v, 4), 12.5f / 4.0f);
    EXPECT_TRUE(std::isnan(CalcWeightedAvg(v, 0)));
    float zeros[2] = {0.4f, 0.2f};
    EXPECT_FALSE(std::isfinite(CalcWeightedAvg(zeros, 2)));
}

TEST(VibrancyUtils, CloneImageLayout) {
    // 16-bit RGB source, 3 x 2, rows of 18 bytes.
    std::vector<uint16_t> src(9 * 2);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(1000 + i);
    uint8_t* base = reinterpret_cast<uint8_t*>(src.data());
    LumoraImageData s{1, 3, 3, 2, 18, 6, base, base + 2, base + 4};
    LumoraImageData* c = CloneImage(&s, 1, 1, 2, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->bytesPerPixel, 6);
    EXPECT_EQ(c->stride, 12);
    EXPECT_EQ(c->green - c->blue, 2);
    EXPECT_EQ(c->red - c->blue, 4);
    uint16_t first[3];
    std::memcpy(first, c->blue, 6);
    // A source row holds 9 samples, so this is index 14, value 1014. The source stores red first
    // and the clone stores blue first, which means the samples are reordered and not copied as a
    // block.
    EXPECT_EQ(first[0], src[9 + 3 + 2]);  // blue of source pixel (1, 1)
    EXPECT_EQ(first[2], src[9 + 3 + 0]);  // red
    FreeImageData(c);
    s.channels = 4;
    s.bytesPerPixel = 8;
    s.width = 2;
    s.stride = 18;
    c = CloneImage(&s, 0, 0, 1, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->bytesPerPixel, 8);
    EXPECT_EQ(c->stride, 8);
    FreeImageData(c);
    // 8-bit, 3 channels, width 3: 9 bytes padded to 12.
    uint8_t px[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    LumoraImageData e{0, 3, 3, 1, 9, 3, px, px + 1, px + 2};
    c = CloneImage(&e, 0, 0, 3, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->stride, 12);
    EXPECT_EQ(c->blue[3], 6);
    EXPECT_EQ(c->red[3], 4);
    FreeImageData(c);
    // Columns 1 to 3 are requested, but the source ends at column 2. The request is refused, not
    // cut down to fit.
    EXPECT_EQ(CloneImage(&e, 1, 0, 3, 1), nullptr);  // outside the source
    e.channels = 2;
    EXPECT_EQ(CloneImage(&e, 0, 0, 1, 1), nullptr);
}

TEST(VibrancyUtils, UyvyConversion) {
    uint8_t white[6] = {255, 255, 255, 255, 255, 255};
    SFB_RGB888toUYVY_422(white, 2, 1, 6, false);
    // Equal channels cancel out in the chroma sums and leave the offset of 128. Luma is ((220 *
    // 255 + 128) >> 8) + 16 = 235. Two pixels shrink from 6 bytes to 4 in the same buffer.
    EXPECT_EQ(white[0], 128);
    EXPECT_EQ(white[1], 235);
    EXPECT_EQ(white[2], 128);
    EXPECT_EQ(white[3], 235);
    EXPECT_EQ(white[4], 255);  // rest of the row left as it was
    // Blue-first 4-byte pixels, odd width: the last pixel stands for its pair.
    uint8_t px[12] = {255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};  // blue, red, green
    SFB_RGB888toUYVY_422(px, 3, 1, 12, true);
    // The first chroma byte comes from the first pixel of the pair (blue) and the second from the
    // second pixel (red). Both are 112 + 128 = 240; averaging the pair would give other values.
    EXPECT_EQ(px[0], (((112 * 255 + 128) >> 8) + 128) & 0xFF);
    EXPECT_EQ(px[1], ((25 * 255 + 128) >> 8) + 16);
    EXPECT_EQ(px[2], (((112 * 255 + 128) >> 8) + 128) & 0xFF);
    EXPECT_EQ(px[3], ((66 * 255 + 128) >> 8) + 16);
    EXPECT_EQ(px[4], ((-74 * 255 + 128) >> 8) + 128);
    EXPECT_EQ(px[5], ((129 * 255 + 128) >> 8) + 16);
    EXPECT_EQ(px[6], ((-94 * 255 + 128) >> 8) + 128);
    EXPECT_EQ(px[7], px[5]);
    // A single 3-byte pixel has no room for its pair: unchanged.
    uint8_t one[3] = {1, 2, 3};
    SFB_RGB888toUYVY_422(one, 1, 1, 3, false);
    EXPECT_EQ(one[0], 1);
}

TEST(VibrancyUtils, HistogramDumpOnlyWhenSwitchedOnIntoANewFile) {
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "color_histogram_dump.txt";
    const std::string link = dir + "color_histogram_link.txt";
    const std::string target = dir + "color_histogram_target.txt";
    // A file left by an earlier run would make the first successful dump fail, since existing
    // files are refused.
    std::remove(path.c_str());
    float v[3] = {1.0f, 2.345f, 100.0f};
    const auto read = [](const std::string& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };

    unsetenv("LMV_DEBUG_HISTOGRAM");
    EXPECT_EQ(ShowHistogram(v, 3, path.c_str()), -1);
    EXPECT_NE(access(path.c_str(), F_OK), 0);  // nothing created while off

    setenv("LMV_DEBUG_HISTOGRAM", "1", 1);
    EXPECT_EQ(ShowHistogram(v, 3, path.c_str()), 0);
    // 2.345f prints as 2.35 because the nearest float lies slightly above 2.345.
    EXPECT_EQ(read(path), "000  1.00\n001  2.35\n002  100.00\n");
    // an existing file is never truncated
    EXPECT_EQ(ShowHistogram(v, 1, path.c_str()), -1);
    EXPECT_EQ(read(path), "000  1.00\n001  2.35\n002  100.00\n");
    // a link is not followed, even to a missing file
    std::remove(target.c_str());
    std::remove(link.c_str());
    // The link's target does not exist, so an ordinary creating open would follow the link and
    // make that file.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(ShowHistogram(v, 3, link.c_str()), -1);
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    EXPECT_EQ(ShowHistogram(v, 3, "/nonexistent-dir/x/h.txt"), -1);
    unsetenv("LMV_DEBUG_HISTOGRAM");
    std::remove(path.c_str());
    std::remove(link.c_str());
}

TEST(VibrancyUtils, EngineExposureCurvesMatch) {
    float a[256], b[256];
    for (float s : {0.0f, 0.4f, 1.0f}) {
        COMMONV3::s_kita_cur1_1a(a, s);
        s_kita_cur1_1a(b, s);
        // Both versions must agree bit for bit, which is stricter than comparing floats: 0.0 and
        // -0.0 would count as different.
        EXPECT_EQ(0, std::memcmp(a, b, sizeof(a)));
        COMMONV3::s_kita_cur4_1a(a, s);
        s_kita_cur4_1a(b, s);
        EXPECT_EQ(0, std::memcmp(a, b, sizeof(a)));
    }
}

}  // namespace
