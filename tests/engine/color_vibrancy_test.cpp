// Vibrancy and dynamic-range engine: dictionary, histograms, damping, stretch, pixel
// correction and the two entries on the image-parameter record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "vibrancy.h"

namespace {

// Checks the vibrancy engine from its parts up to whole-record calls: curves and filter taps,
// histograms and thresholds, face colour and class, black-level subtraction, white stretch and
// skin correction. The analysis calls turn a picture, and a face picture if given, into levels in
// an LMVV8PARAM or LMIMAGEPARAM; the correction calls read these and change pixels in place.
// Vibrancy runs before the stretch, which then has to use a white level lowered by the amount
// subtracted. The tabled pixel rule is compared with referenceDrng, which computes the same rule
// directly.
struct Image8 {
    int width, height, step;
    std::vector<uint8_t> px;
    // Pixels start at zero. A step of 4 adds a fourth byte per pixel that set() leaves alone, so a
    // test can check that the engine does too.
    Image8(int w, int h, int s = 3) : width(w), height(h), step(s), px(size_t(w) * h * s, 0) {}
    void set(int x, int y, int r, int g, int b) {
        uint8_t* p = &px[(size_t(y) * width + x) * step];
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
    }
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * width + x) * step]; }
    // The three pointers are the first red, green and blue samples of the one interleaved buffer.
    // The view owns nothing and is valid as long as px is neither resized nor destroyed.
    LumoraImageData view() {
        return LumoraImageData{0,    3,         width,         height,       width * step,
                               step, px.data(), px.data() + 1, px.data() + 2};
    }
};

std::unique_ptr<LMVV8DICTIONARY> dictionary() {
    auto d = std::make_unique<LMVV8DICTIONARY>();
    s_init_dict(d.get());
    return d;
}

TEST(VibrancyDictionary, CurvesAndConstants) {
    auto d = dictionary();
    // A few entries of each curve, as listed.
    EXPECT_EQ(d->whiteGreen[0], 0);
    EXPECT_EQ(d->whiteGreen[63], 34);
    EXPECT_EQ(d->whiteGreen[200], 146);
    EXPECT_EQ(d->whiteGreen[255], 208);
    EXPECT_EQ(d->whiteBlue[64], 27);
    EXPECT_EQ(d->whiteBlue[128], 63);
    EXPECT_EQ(d->whiteBlue[255], 187);
    EXPECT_EQ(d->hispanicGreen[200], 139);
    EXPECT_EQ(d->hispanicGreen[255], 187);
    EXPECT_EQ(d->hispanicBlue[200], 100);
    EXPECT_EQ(d->hispanicBlue[255], 153);
    EXPECT_EQ(d->blackGreen[127], 67);
    EXPECT_EQ(d->blackGreen[255], 158);
    EXPECT_EQ(d->blackBlue[13], 0);
    EXPECT_EQ(d->blackBlue[14], 1);
    EXPECT_EQ(d->blackBlue[255], 139);
    // The curves may have flat stretches but must never fall as red rises.
    for (const uint16_t* c : {d->whiteGreen, d->whiteBlue, d->hispanicGreen, d->hispanicBlue,
                              d->blackGreen, d->blackBlue})
        for (int i = 0; i < 255; ++i) ASSERT_LE(c[i], c[i + 1]);
    EXPECT_EQ(d->filterLength, 9);
    // The taps are addressed from their middle, entry 100, so negative offsets are valid down to
    // -100. A length of 9 means offsets -4 to 4 carry weight, and offset 5 is already zero.
    const float* centre = &d->filterTaps[100];
    EXPECT_EQ(centre[0], 0.2f);
    EXPECT_EQ(centre[-4], 0.0190983f);
    EXPECT_EQ(centre[3], 0.0690983f);
    EXPECT_EQ(centre[5], 0.0f);
    EXPECT_EQ(centre[-100], 0.0f);
    // The 25 is the headroom that the face-mode check further down adds to a face level of 184 to
    // reach 209.
    EXPECT_EQ(d->faceHeadroom[0][0], 25);
    EXPECT_EQ(d->faceHeadroom[1][0], 15);
    EXPECT_EQ(d->faceHeadroom[2][0], 5);
    EXPECT_EQ(d->reservedLevels[3], 255);
    EXPECT_EQ(d->skinBlendFloor, 0.25f);
    EXPECT_EQ(d->blackPercent, 0.01f);
    EXPECT_EQ(d->whitePercent, 0.01f);
}

TEST(VibrancyHistograms, JointSubsampledAndRed) {
    Image8 img(5, 3);
    // Red tells the column (10 to 14), green the row (100 to 102) and blue is constant, so a bin
    // shows exactly which pixels were counted.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) img.set(x, y, 10 + x, 100 + y, 200);
    LumoraImageData v = img.view();
    float h[256];
    // Three columns by two rows give six pixels. The channels share one histogram: bin 200 gets
    // all six blues, bin 100 the three greens of row 0, and bin 11 stays empty because column 1 is
    // skipped.
    s_make_rgb__hist_1a(&v, 0, 5, 0, 3, h);  // columns 0, 2, 4; rows 0, 2
    EXPECT_EQ(h[10], 2.0f);
    EXPECT_EQ(h[11], 0.0f);
    EXPECT_EQ(h[100], 3.0f);
    EXPECT_EQ(h[102], 3.0f);
    EXPECT_EQ(h[200], 6.0f);
    // Range ends are exclusive: columns 1 and 2 of row 1 give two pixels. Bin 200 reads 2 and not
    // 6 + 2 = 8, so the histogram is cleared before counting.
    s_make_rgb__hist_full_1a(&v, 1, 3, 1, 2, h);
    EXPECT_EQ(h[11], 1.0f);
    EXPECT_EQ(h[12], 1.0f);
    EXPECT_EQ(h[101], 2.0f);
    EXPECT_EQ(h[200], 2.0f);
    s_make_red__hist_1a(&v, 0, 99, -5, 99, h);  // clipped to the image
    // All three rows count here, without subsampling, and bin 100 stays empty because green is not
    // counted.
    EXPECT_EQ(h[14], 3.0f);
    EXPECT_EQ(h[100], 0.0f);
}

TEST(VibrancyHistograms, SmoothingCentreOfMassAndEnds) {
    auto d = dictionary();
    float h[256] = {};
    h[0] = 10.0f;
    h[128] = 10.0f;
    // Bin 128 keeps 10 * 0.2 = 2, and four bins away 10 * 0.0190983 arrives. The weights apply to
    // the unsmoothed counts: if bin 4 read a bin 0 already reduced to 2, it would get a fifth of
    // the expected value.
    s_symm_conv_hist_1a(h, &d->filterTaps[100], 9);
    EXPECT_FLOAT_EQ(h[128], 2.0f);
    EXPECT_FLOAT_EQ(h[132], 0.190983f);
    EXPECT_FLOAT_EQ(h[0], 2.0f);  // no renormalisation at the edge
    EXPECT_FLOAT_EQ(h[4], 0.190983f);
    EXPECT_EQ(h[133], 0.0f);

    float m[256] = {};
    m[100] = 1.0f;
    m[200] = 3.0f;
    // (100 * 1 + 200 * 3) / 4 = 175.
    EXPECT_EQ(f_calc_hist_cofm_i(m), 175);
    float empty[256] = {};
    // An empty histogram has no mass to divide by and gives 1, not 0.
    EXPECT_EQ(f_calc_hist_cofm_i(empty), 1);

    // The -1 start values are outside the range of levels, so an output that was never written
    // shows up.
    int32_t upper = -1, lower = -1;
    // With nothing to find, the two walks run to opposite ends and the results cross: upper 0,
    // lower 255. Callers cannot assume that lower is at most upper.
    s_hist_thrs_uppr_lowr_i(0, 0.01f, empty, &upper, &lower);
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(lower, 255);
    float flat[256];
    for (float& f : flat) f = 100.0f;
    // Count threshold 150: base 150, cap = min(12800, 150^1.2 = 409.6): the sum passes the cap
    // at the fifth bin from either end.
    s_hist_thrs_uppr_lowr_i(1, 150.0f, flat, &upper, &lower);
    EXPECT_EQ(upper, 251);
    EXPECT_EQ(lower, 4);
    // A single bin above the base stops the walk at once; sparse histograms cross over.
    float sparse[256] = {};
    sparse[30] = 50.0f;
    s_hist_thrs_uppr_lowr_i(1, 10.0f, sparse, &upper, &lower);
    EXPECT_EQ(upper, 30);
    EXPECT_EQ(lower, 30);
}

TEST(VibrancyFace, ColourClassAndNearestPoint) {
    auto d = dictionary();
    Image8 img(4, 1);
    img.set(0, 0, 150, 100, 80);
    img.set(1, 0, 154, 110, 90);
    img.set(2, 0, 160, 10, 10);  // outside the tolerance
    img.set(3, 0, 146, 91, 70);
    LumoraImageData v = img.view();
    // The tolerance is inclusive: reds 146, 150 and 154 count for 150 with tolerance 4, and 160
    // does not. Blue averages to (80 + 90 + 70) / 3 = 80.
    colr c = f_calc_meas_face_rgb__u(&v, 0, 4, 0, 1, 150, 4);
    EXPECT_EQ(c.red, 150);
    EXPECT_EQ(c.green, 100);  // (100 + 110 + 91) / 3
    EXPECT_EQ(c.blue, 80);
    // No red lies within 5 of 30, so no pixel is averaged and green and blue come back as 0.
    colr none = f_calc_meas_face_rgb__u(&v, 0, 4, 0, 1, 30, 5);
    EXPECT_EQ(none.green, 0);
    EXPECT_EQ(none.blue, 0);

    auto cls = [&](colr k) {
        return f_find_race_s(k, d->whiteGreen, d->whiteBlue, d->hispanicGreen, d->hispanicBlue,
                             d->blackGreen, d->blackBlue);
    };
    // Each colour lies exactly on one class's pair of curves at red 200, so its error against that
    // class is zero.
    EXPECT_EQ(cls({200, d->whiteGreen[200], d->whiteBlue[200]}), LMV_SKIN_WHITE);
    EXPECT_EQ(cls({200, d->hispanicGreen[200], d->hispanicBlue[200]}), LMV_SKIN_HISPANIC);
    EXPECT_EQ(cls({200, d->blackGreen[200], d->blackBlue[200]}), LMV_SKIN_BLACK);

    // Entry 200 of the Hispanic curves is (139, 100), so the colour is already on the curve and
    // must come back unchanged.
    colr p = f_find_minm_errr_face_rgb__u({200, 139, 100}, d->hispanicGreen, d->hispanicBlue);
    EXPECT_EQ(p.red, 200);
    EXPECT_EQ(p.green, 139);
    EXPECT_EQ(p.blue, 100);
}

TEST(VibrancyDamping, BlackLevelsSubtracted) {
    auto d = dictionary();
    // The damping is not monotonic: level 50 subtracts 31 but level 60 only 30. In the listed
    // levels from 60 to 200 the result is half the level, truncated (199 gives 99), and 255 stays
    // at 100. Zero and negative levels still subtract 1.
    const struct {
        int level, subtracted;
    } cases[] = {{0, 1},   {-5, 1},  {1, 1},    {20, 20},   {21, 20},  {50, 31},
                 {60, 30}, {80, 40}, {199, 99}, {200, 100}, {255, 100}};
    for (const auto& c : cases) {
        // The subtraction works in place, so each case needs its own image.
        Image8 img(2, 1);
        img.set(0, 0, 250, 120, 0);
        img.set(1, 0, 10, 255, 101);
        LumoraImageData v = img.view();
        LMVV8PARAM p{};
        p.blackLevel = c.level;
        // The return value is the damped amount really subtracted. The record test relies on it to
        // lower the white level by the same amount.
        EXPECT_EQ(s_thrt_vibr_main_1a(&v, d.get(), &p), c.subtracted) << c.level;
        const int b = c.subtracted;
        EXPECT_EQ(img.at(0, 0)[0], 250 - b);
        // A blue of 0 must stay 0: subtracting without a lower limit would wrap to a bright value.
        EXPECT_EQ(img.at(0, 0)[2], 0);
        EXPECT_EQ(img.at(1, 0)[0], 10 > b ? 10 - b : 0);
    }
}

TEST(VibrancyDamping, LevelSubtractionFormsAndLimits) {
    // 8-bit: level clamped to 254; a fourth channel is never touched.
    Image8 img(1, 1, 4);
    img.set(0, 0, 255, 254, 3);
    img.px[3] = 200;
    LumoraImageData v = img.view();
    // Level 300 acts as 254, so 255 becomes 1 and 254 becomes 0.
    s_corr_vibr_ua(&v, 300);
    EXPECT_EQ(img.px[0], 1);
    EXPECT_EQ(img.px[1], 0);
    EXPECT_EQ(img.px[3], 200);
    s_corr_vibr_ua(&v, -20);  // negative levels subtract nothing
    EXPECT_EQ(img.px[0], 1);
    // 16-bit: level x 256.
    uint16_t px16[3] = {10000, 2560, 2559};
    LumoraImageData v16{1,
                        3,
                        1,
                        1,
                        6,
                        6,
                        reinterpret_cast<uint8_t*>(px16),
                        reinterpret_cast<uint8_t*>(px16 + 1),
                        reinterpret_cast<uint8_t*>(px16 + 2)};
    // The amount is 10 * 256 = 2560. A sample equal to it reaches 0, and 2559, one below, is held
    // at 0 instead of wrapping to 65535.
    s_corr_vibr_ua(&v16, 10);
    EXPECT_EQ(px16[0], 10000 - 2560);
    EXPECT_EQ(px16[1], 0);
    EXPECT_EQ(px16[2], 0);
    // Strength-scaled form: strength 5 of black level 30 subtracts 15.
    auto d = dictionary();
    Image8 s(1, 1);
    s.set(0, 0, 100, 100, 100);
    LumoraImageData sv = s.view();
    LMVV8PARAM p{};
    p.blackLevel = 30;
    // 100 - 15 = 85.
    s_vibr_main_1a(&sv, d.get(), &p, 5.0f);
    EXPECT_EQ(s.px[0], 85);
}

TEST(VibrancyStretch, CurvesFromWhiteLevels) {
    uint16_t s[256];
    s_find_phot_drng_curv_ia(255, s);
    // White level 255 needs no stretch, so the curve is the identity.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s[i], i);
    s_find_phot_drng_curv_ia(128, s);
    // 127 * 255 / 128 is 253.01, truncated to 253. From the white level upwards the curve stays at
    // 255.
    EXPECT_EQ(s[127], 253);
    EXPECT_EQ(s[128], 255);
    EXPECT_EQ(s[255], 255);
    EXPECT_EQ(s[0], 0);
    s_find_phot_drng_curv_ia(200, s);
    EXPECT_EQ(s[200], 255);
    // For these levels the entry at the white level itself is 254, unlike 128 and 200. An exact
    // integer i * 255 / w would give 255 here, so replacing the arithmetic can change pixels by
    // one.
    for (int w : {7, 112, 252}) {
        s_find_phot_drng_curv_ia(w, s);
        EXPECT_EQ(s[w], 254) << w;
    }
    s_find_phot_drng_curv_ia(0, s);  // used as 1
    EXPECT_EQ(s[1], 255);
    // Face rule: the face level plus headroom lifts a lower photo level, up to 255.
    uint16_t f[256];
    // 190 + 15 = 205 is above the photo level 150, so the curve must equal the one for 205.
    s_find_face_drng_curv_ia(150, 190, 15, f);
    s_find_phot_drng_curv_ia(205, s);
    EXPECT_EQ(0, std::memcmp(f, s, sizeof(s)));
    // 250 + 25 = 275 is held at 255, which gives the identity curve.
    s_find_face_drng_curv_ia(150, 250, 25, f);
    EXPECT_EQ(f[254], 254);
    // The photo level 230 is already above 205, so the face must not lower it.
    s_find_face_drng_curv_ia(230, 190, 15, f);
    s_find_phot_drng_curv_ia(230, s);
    EXPECT_EQ(0, std::memcmp(f, s, sizeof(s)));
}

LMVV8PARAM levels(int white) {
    // Zeroing the record leaves hasFace at 0, so the stage uses whiteLevel without a face rule.
    LMVV8PARAM p{};
    p.whiteLevel = white;
    return p;
}

TEST(VibrancyDynamicRange, WorkedSkinPixelPlainStretchAndGreys) {
    auto d = dictionary();
    Image8 img(5, 1);
    img.set(0, 0, 200, 140, 110);  // skin path
    img.set(1, 0, 100, 150, 200);  // red not largest: plain stretch
    img.set(2, 0, 0, 0, 0);
    img.set(3, 0, 100, 100, 100);  // grey: guard gives the plain stretch
    img.set(4, 0, 255, 255, 255);
    LumoraImageData v = img.view();
    LMVV8PARAM p = levels(200);
    s_drng_main_1a(&v, d.get(), &p);
    const uint8_t* a = img.at(0, 0);
    // Red 200 stretches to 255. Green sits 1 above the Hispanic curve (139) and is put 1 above its
    // value at 255 (187), giving 188; the plain stretch gives 178, and 0.75 * 188 + 0.25 * 178 =
    // 185.5. Blue: target 110 - 100 + 153 = 163, plain 140, mixed 157.25. Both are truncated.
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[1], 185);
    EXPECT_EQ(a[2], 157);
    const uint8_t* b = img.at(1, 0);
    // The largest channel, blue 200, sets the factor 255 / 200 = 1.275 for all three: 127.5 and
    // 191.25 are truncated to 127 and 191.
    EXPECT_EQ(b[0], 127);
    EXPECT_EQ(b[1], 191);
    EXPECT_EQ(b[2], 255);
    EXPECT_EQ(img.at(2, 0)[0], 0);
    uint16_t s[256];
    s_find_phot_drng_curv_ia(200, s);
    const uint8_t* g = img.at(3, 0);
    // Written in the same float steps as the pixel rule, so that both truncate alike.
    int plain = int(std::trunc(float(s[100]) / 100.0f * 100.0f));
    EXPECT_EQ(g[0], plain);
    EXPECT_EQ(g[1], plain);
    EXPECT_EQ(g[2], plain);
    EXPECT_EQ(img.at(4, 0)[0], 255);
}

TEST(VibrancyDynamicRange, SixteenBitUsesHighBytes) {
    auto d = dictionary();
    // (200, 140, 110) in the high bytes with low bytes set: the decisions follow the 8-bit
    // pixel, the skin targets are scaled by 256, the plain stretch applies to full samples.
    uint16_t px[4] = {200 * 256 + 100, 140 * 256 + 50, 110 * 256 + 7, 4321};
    LumoraImageData v{1,
                      3,
                      1,
                      1,
                      8,
                      8,
                      reinterpret_cast<uint8_t*>(px),
                      reinterpret_cast<uint8_t*>(px + 1),
                      reinterpret_cast<uint8_t*>(px + 2)};
    LMVV8PARAM p = levels(200);
    s_drng_main_1a(&v, d.get(), &p);
    const float k = 255.0f / 200.0f;
    auto plain = [&](int sample) { return std::trunc(k * float(sample)); };
    // The targets are the 8-bit ones (255, 188, 163) times 256, while the plain part keeps the low
    // bytes. It is truncated before the mix and the sum is truncated again, so the order of these
    // steps matters.
    EXPECT_EQ(px[0], int(std::trunc(0.75f * 256 * 255 + 0.25f * plain(200 * 256 + 100))));
    EXPECT_EQ(px[1], int(std::trunc(0.75f * 256 * 188 + 0.25f * plain(140 * 256 + 50))));
    EXPECT_EQ(px[2], int(std::trunc(0.75f * 256 * 163 + 0.25f * plain(110 * 256 + 7))));
    EXPECT_EQ(px[3], 4321);
    // Samples below 256 have high byte 0: M counts as 1 and red is not the largest.
    uint16_t dark[3] = {200, 100, 50};
    LumoraImageData dv{1,
                       3,
                       1,
                       1,
                       6,
                       6,
                       reinterpret_cast<uint8_t*>(dark),
                       reinterpret_cast<uint8_t*>(dark + 1),
                       reinterpret_cast<uint8_t*>(dark + 2)};
    s_drng_main_1a(&dv, d.get(), &p);
    EXPECT_EQ(dark[0], 200);  // stretch[1] = 1, k = 1
    EXPECT_EQ(dark[2], 50);
}

TEST(VibrancyDynamicRange, OtherDepthUnchanged) {
    auto d = dictionary();
    Image8 img(1, 1);
    img.set(0, 0, 100, 50, 20);
    LumoraImageData v = img.view();
    // Depths 0 and 1 are the 8-bit and 16-bit forms. With another value the stage must leave the
    // pixels alone.
    v.depth = 2;
    uint16_t s[256];
    s_find_phot_drng_curv_ia(100, s);
    s_corr_imag_drng_ua(&v, d.get(), s, d->hispanicGreen, d->hispanicBlue, d->whiteGreen,
                        colr{0, 0, 0});
    EXPECT_EQ(img.px[0], 100);
}

TEST(VibrancyDynamicRange, FaceColourNarrowsTheSkinWeight) {
    auto d = dictionary();
    // Face colour green/red 0.5: upper 0.25, lower 0; F = 0.7 is above upper: K = 1; a face
    // colour of green/red 0.9 gives upper 0.85, lower 0.75: F = 0.7 is below lower: K = 0.
    Image8 a(1, 1), b(1, 1);
    a.set(0, 0, 200, 140, 110);
    b.set(0, 0, 200, 140, 110);
    LumoraImageData va = a.view(), vb = b.view();
    uint16_t s[256];
    s_find_phot_drng_curv_ia(200, s);
    s_corr_imag_drng_ua(&va, d.get(), s, d->hispanicGreen, d->hispanicBlue, d->whiteGreen,
                        colr{200, 100, 0});
    s_corr_imag_drng_ua(&vb, d.get(), s, d->hispanicGreen, d->hispanicBlue, d->whiteGreen,
                        colr{200, 180, 0});
    // With K = 1 this is the worked skin result, 185. With K = 0 the mix is all plain stretch: 140
    // * 1.275 = 178.5, truncated to 178.
    EXPECT_EQ(a.px[1], 185);
    EXPECT_EQ(b.px[1], 178);  // plain stretch
    EXPECT_EQ(b.px[2], 140);
}

// Analysis picture: a ramp whose darkest and brightest tones are known.
Image8 ramp() {
    Image8 img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The value climbs from 30 at the first pixel to 30 + 4095 * 180 / 4095 = 210 at the
            // last, with about 22 pixels to a level. The analysis tests expect black and white
            // levels near these two ends.
            int v = 30 + (x + 64 * y) * 180 / 4095;
            img.set(x, y, v, v, v);
        }
    return img;
}

TEST(VibrancyAnalysis, PrecalculationWithoutFace) {
    auto d = dictionary();
    Image8 img = ramp();
    LumoraImageData v = img.view();
    LMVV8PARAM p{};
    s_pre__calc_vibr_dynr(&v, nullptr, d.get(), &p);
    EXPECT_EQ(p.hasFace, 0);
    // The ranges are 30 and 210 with 4 levels either side, which is as far as the 9-tap smoothing
    // can spread a bin.
    EXPECT_GE(p.blackLevel, 26);
    EXPECT_LE(p.blackLevel, 34);
    EXPECT_GE(p.whiteLevel, 206);
    EXPECT_LE(p.whiteLevel, 214);
    LMVV8PARAM q{};
    s_pre__calc_vibr(&v, nullptr, d.get(), &q);
    EXPECT_EQ(q.blackLevel, p.blackLevel);
    // This variant finds the same black level but leaves whiteLevel as it was, here the 0 from the
    // initialiser.
    EXPECT_EQ(q.whiteLevel, 0);
}

TEST(VibrancyAnalysis, FaceImageSetsClassColourAndLimitsBlack) {
    auto d = dictionary();
    Image8 img = ramp();
    Image8 face(20, 20);
    // One colour fills the face picture: red 180 with the green and blue that the black curves
    // give for it. Class, colour and distance from the curve are therefore known exactly.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) face.set(x, y, 180, d->blackGreen[180], d->blackBlue[180]);
    LumoraImageData v = img.view(), fv = face.view();
    LMVV8PARAM p{};
    s_pre__calc_vibr_dynr(&v, &fv, d.get(), &p);
    EXPECT_EQ(p.hasFace, 1);
    EXPECT_EQ(p.skinClass, LMV_SKIN_BLACK);
    EXPECT_EQ(p.faceColour.red, 180);
    EXPECT_EQ(p.faceColour.green, d->blackGreen[180]);
    EXPECT_EQ(p.faceWhiteLevel, 184);  // the smoothing spreads the red bin by 4 levels
    EXPECT_EQ(p.blackLevel, 0);        // the face colour lies on its curve: u = 0

    // Face mode of the stage: face level 184 + black headroom 25 lifts a white level of 150.
    Image8 a(1, 1), b(1, 1);
    // Blue is the largest channel, so the skin path is not entered and the face colour has no
    // influence. The comparison then depends on the stretch curve alone.
    a.set(0, 0, 100, 150, 200);
    b.set(0, 0, 100, 150, 200);
    LumoraImageData va = a.view(), vb = b.view();
    p.whiteLevel = 150;
    s_drng_main_1a(&va, d.get(), &p);
    // 184 + 25 = 209 exceeds the photo level 150, so face mode must equal a faceless record with
    // white level 209.
    LMVV8PARAM plain = levels(209);
    s_drng_main_1a(&vb, d.get(), &plain);
    EXPECT_EQ(a.px, b.px);
}

TEST(VibrancyAnalysis, OneShotCorrectionStretchesToWhite) {
    auto d = dictionary();
    Image8 img = ramp();
    LumoraImageData v = img.view();
    s_drng_full_1a(&v, nullptr, d.get());
    EXPECT_EQ(img.at(63, 63)[0], 255);
    // Subtracting the measured black level, about 30, before the stretch would leave this pixel
    // well below 30.
    EXPECT_GT(img.at(0, 0)[0], 30);  // stretched, no black level subtracted
}

TEST(VibrancyRecord, EntriesStoreAndReadTheLevels) {
    auto param = std::make_unique<LMIMAGEPARAM>();
    std::memset(param.get(), 0, sizeof(LMIMAGEPARAM));
    // Values other than zero are planted so that the zeros expected after a call without a face
    // prove that the fields are reset.
    param->skinClass = 7;
    param->faceWhiteLevel = 9;
    Image8 img = ramp();
    LumoraImageTransfer t{0, img.width,     img.height,        img.width * 3,
                          3, img.px.data(), img.px.data() + 1, img.px.data() + 2};
    EXPECT_EQ(PrecalcQuessilVibDr(&t, param.get()), 0);
    EXPECT_EQ(param->skinClass, 0);
    EXPECT_EQ(param->faceWhiteLevel, 0);
    EXPECT_EQ(param->faceColour.red, 0);
    // The call also fills the dictionary inside the record, which was all zero until now. The
    // corrections below depend on that.
    EXPECT_EQ(param->vibrancyDictionary.filterLength, 9);
    EXPECT_EQ(param->vibrancyDictionary.hispanicBlue[255], 153);
    const int black = param->blackLevel, white = param->whiteLevel;
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 200);

    // Vibrancy subtracts the damped black level b and the stretch then uses white - b.
    LumoraImageData view = img.view();
    LMVV8PARAM p{};
    p.blackLevel = black;
    // The copy has its own pixels and is taken before img is corrected, so both routes start from
    // the same picture.
    Image8 expect = img;
    LumoraImageData ev = expect.view();
    int b = s_thrt_vibr_main_1a(&ev, &param->vibrancyDictionary, &p);
    // All tones have just moved down by b, and the white point with them. Keeping the old white
    // level would stretch too little.
    p.whiteLevel = white - b;
    s_drng_main_1a(&ev, &param->vibrancyDictionary, &p);
    // The first flag turns on dynamic range and the second vibrancy. Both together must equal the
    // two separate steps above, in that order.
    s_appl_vibr_dynr_v7___adpt(&view, param.get(), true, true);
    EXPECT_EQ(img.px, expect.px);

    // Dynamic range alone uses the stored white level as it is.
    Image8 only = ramp(), only2 = ramp();
    LumoraImageData ov = only.view(), ov2 = only2.view();
    s_appl_vibr_dynr_v7___adpt(&ov, param.get(), true, false);
    LMVV8PARAM w = levels(white);
    s_drng_main_1a(&ov2, &param->vibrancyDictionary, &w);
    EXPECT_EQ(only.px, only2.px);

    // The record is only read.
    EXPECT_EQ(param->blackLevel, black);
    EXPECT_EQ(param->whiteLevel, white);
}

TEST(VibrancyRecord, FreeImageParamClearsTheRecord) {
    LMVV8PARAM p{};
    // The buffer comes from malloc because the record takes it over and FreeImageParam has to
    // release it. The pointer must be null afterwards, so that nothing refers to released memory.
    p.workBuffers[1] = std::malloc(16);
    p.blackLevel = 5;
    p.hasFace = 1;
    FreeImageParam(&p);
    EXPECT_EQ(p.workBuffers[1], nullptr);
    EXPECT_EQ(p.blackLevel, 0);
    EXPECT_EQ(p.hasFace, 0);
}

// The per-pixel rule written out plainly, without tables: the reference of the tabled form.
void referenceDrng(std::vector<int32_t>& rgb, int scale, int limit, const LMVV8DICTIONARY* dict,
                   const uint16_t* stretch, const uint16_t* green, const uint16_t* blue,
                   const uint16_t* guard, colr face) {
    // Without a face the colour is (0, 0, 0): a red below 1 counts as 1, so fd is 0 and both
    // limits become 0. A pixel whose green is above 0 then gets full weight K = 1.
    const float fd =
        static_cast<float>(face.green) / static_cast<float>(face.red > 1 ? face.red : 1);
    // A face of (200, 140, 110) has fd = 0.7, so upper is 0.7 - 0.15 = 0.55 and lower is 0.7 -
    // 0.45 = 0.25.
    float upper = fd - 0.5f * (1.0f - fd);
    float lower = fd - 1.5f * (1.0f - fd);
    upper = upper > 0.0f ? upper : 0.0f;
    lower = lower > 0.0f ? lower : 0.0f;
    const float span = upper - lower > 1.0f ? upper - lower : 1.0f;
    const float floor = dict->skinBlendFloor;
    auto level = [limit](float v) {
        // Written as a negated comparison so that NaN also gives 0 and never reaches the integer
        // conversion.
        if (!(v > 0.0f)) return 0;
        if (v >= static_cast<float>(limit)) return limit;
        return static_cast<int32_t>(v);
    };
    for (size_t i = 0; i < rgb.size(); i += 3) {
        int32_t R = rgb[i], G = rgb[i + 1], B = rgb[i + 2];
        // Decisions and curve lookups use 8-bit levels, so a 16-bit sample counts by its high
        // byte. The full samples R, G and B are kept for the plain stretch.
        const int32_t r = scale == 1 ? R : R >> 8, g = scale == 1 ? G : G >> 8,
                      b = scale == 1 ? B : B >> 8;
        int32_t M = std::max(r, std::max(g, b));
        const bool black = M == 0;
        // Raising M to 1 avoids a division by zero. The black flag remembers the case, since the
        // pixel must still stay out of the skin path.
        if (black) M = 1;
        const int32_t t = stretch[M];
        const float k = static_cast<float>(t) / static_cast<float>(M);
        float R1 = std::trunc(k * static_cast<float>(R));
        float G1 = std::trunc(k * static_cast<float>(G));
        float B1 = std::trunc(k * static_cast<float>(B));
        // Red equal to the maximum is enough, so greys enter this branch too and depend on N to
        // come out as a plain stretch.
        if (!black && r == M) {
            const float F = static_cast<float>(g) / static_cast<float>(r);
            float K;
            if (F > 1.0f)
                K = 0.0f;
            else if (F > upper)
                K = 1.0f;
            else if (F < lower)
                K = 0.0f;
            else
                K = (F - lower) / span;
            float N = 1.0f;
            // N fades the skin effect as green nears red. With red 200, green 170 and a curve
            // value of 139 it is 1 - 31 / 61, about 0.49; for a grey, green equals red and N
            // reaches 0. The divisor is held at 1 or more because the curve may come up to red.
            if (g >= guard[r]) {
                const int32_t d = r - green[M];
                N = 1.0f - static_cast<float>(g - green[M]) / static_cast<float>(d > 1 ? d : 1);
            }
            // P and Q add up to 1. With a floor of 0.25 they are 0.75 and 0.25 at full skin
            // weight, and 0 and 1 at none, so some plain stretch always remains.
            const float P = K * N * (1.0f - floor);
            const float Q = floor + (1.0f - K * N) * (1.0f - floor);
            R1 = P * static_cast<float>(scale * t) + Q * R1;
            // The target keeps the pixel's distance from the curve: as far above or below green[t]
            // as it was from green[M]. The factor scale brings this 8-bit level to the sample
            // range.
            G1 = P * static_cast<float>(scale * (g - green[M] + green[t])) + Q * G1;
            B1 = P * static_cast<float>(scale * (b + blue[t] - blue[M])) + Q * B1;
        }
        rgb[i] = level(R1);
        rgb[i + 1] = level(G1);
        rgb[i + 2] = level(B1);
    }
}

// The 8-bit stage reads its results from tables of two levels: every red and green level, with
// blues at the ends, around the other two levels and in between, as 3-byte pixels.
TEST(VibrancyDynamicRange, EightBitTablesMatchThePlainRuleForEveryRedAndGreen) {
    auto d = dictionary();
    const int w = 256, h = 256;
    for (const colr face : {colr{200, 140, 110}, colr{210, 190, 180}}) {
        uint16_t stretch[256];
        s_find_phot_drng_curv_ia(face.red == 200 ? 230 : 120, stretch);
        const uint16_t* green = face.red == 200 ? d->blackGreen : d->whiteGreen;
        const uint16_t* blue = face.red == 200 ? d->blackBlue : d->whiteBlue;
        for (int pick = 0; pick < 18; ++pick) {
            SCOPED_TRACE(pick);
            std::vector<int32_t> expected(size_t(w) * h * 3);
            for (int r = 0; r < h; ++r)
                for (int g = 0; g < w; ++g) {
                    const int fixed[12] = {0, 1, 2, 7, 31, 64, 100, 127, 128, 200, 254, 255};
                    // Picks 0 to 11 take a fixed blue, 12 and 13 set blue equal to green and to
                    // red, and 14 to 17 put it 1 to 4 below red, not under 0. The near-equal cases
                    // test which channel counts as the largest.
                    const int b = pick < 12   ? fixed[pick]
                                  : pick < 14 ? (pick == 12 ? g : r)
                                              : std::max(0, r - (pick - 13));
                    int32_t* e = &expected[(size_t(r) * w + g) * 3];
                    e[0] = r;
                    e[1] = g;
                    e[2] = b;
                }
            // The input bytes must be copied before referenceDrng overwrites expected with the
            // results.
            std::vector<uint8_t> px(expected.begin(), expected.end());
            referenceDrng(expected, 1, 255, d.get(), stretch, green, blue, d->whiteGreen, face);
            LumoraImageData v{0, 3, w, h, w * 3, 3, px.data(), px.data() + 1, px.data() + 2};
            s_corr_imag_drng_ua(&v, d.get(), stretch, green, blue, d->whiteGreen, face);
            // Counting gives one failure line per picture instead of up to 196608.
            int mismatches = 0;
            for (size_t i = 0; i < px.size(); ++i) mismatches += px[i] != expected[i];
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(VibrancyDynamicRange, TabledRuleMatchesThePlainRuleOnEveryKindOfPixel) {
    auto d = dictionary();
    const int w = 97, h = 61;
    // Random pixels, skin-like pixels (red the maximum) and a few black and grey ones.
    std::vector<int32_t> base(size_t(w) * h * 3);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        // A fixed seed and unsigned arithmetic, which wraps by definition, give the same pixels on
        // each run, so a failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (size_t i = 0; i < base.size(); i += 3) {
        const int kind = static_cast<int>(next() % 4);
        int r = static_cast<int>(next() % 65536), g = static_cast<int>(next() % 65536),
            b = static_cast<int>(next() % 65536);
        if (kind == 1) {  // skin-like
            // Green is 40 to 99 percent of red and blue 50 to 99 percent of green, so red is the
            // maximum. The products stay far below the int limit.
            g = r * (40 + static_cast<int>(next() % 60)) / 100;
            b = g * (50 + static_cast<int>(next() % 50)) / 100;
        } else if (kind == 2) {
            // The greys are 0, 300, 600 or 900, whose high bytes are 0 to 3: true black and the
            // darkest levels, where the divisors are smallest.
            r = g = b = static_cast<int>(next() % 4) * 300;
        }
        base[i] = r;
        base[i + 1] = g;
        base[i + 2] = b;
    }
    struct Case {
        const char* name;
        int white;
        colr face;
        const uint16_t* green;
        const uint16_t* blue;
    };
    const Case cases[] = {
        {"no face", 180, colr{0, 0, 0}, d->hispanicGreen, d->hispanicBlue},
        {"face", 230, colr{200, 140, 110}, d->blackGreen, d->blackBlue},
        {"pale face, strong stretch", 120, colr{210, 190, 180}, d->whiteGreen, d->whiteBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t stretch[256];
        s_find_phot_drng_curv_ia(c.white, stretch);
        const uint16_t* blue = c.blue;
        const uint16_t* green = c.green;
        for (int depth : {0, 1}) {
            SCOPED_TRACE(depth);
            std::vector<int32_t> expected = base;
            // The base pixels are 16-bit. The 8-bit pass takes their high bytes, both here and
            // when the buffer is filled.
            if (depth == 0)
                for (int32_t& v : expected) v >>= 8;
            const int scale = depth == 0 ? 1 : 256;
            referenceDrng(expected, scale, depth == 0 ? 255 : 65535, d.get(), stretch, green, blue,
                          d->whiteGreen, c.face);
            // Four-byte pixels in blue, green, red order with padded rows.
            const int sample = depth == 0 ? 1 : 2, step = 4 * sample, stride = w * step + 8;
            std::vector<uint8_t> px(size_t(stride) * h, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const int v = base[(size_t(y) * w + x) * 3 + ch];
                        // Channel 0, red, goes to sample position 2 and blue to 0, the reverse of
                        // the order in base.
                        uint8_t* p = &px[size_t(y) * stride + size_t(x) * step + (2 - ch) * sample];
                        if (depth == 0) {
                            *p = uint8_t(v >> 8);
                        } else {
                            const uint16_t u = uint16_t(v);
                            // memcpy writes the two bytes without treating a byte pointer as a
                            // uint16_t pointer, which would break the aliasing rules.
                            std::memcpy(p, &u, 2);
                        }
                    }
            // The red pointer is the highest of the three, so the stage has to follow the channel
            // pointers and not assume red comes first.
            LumoraImageData v{
                depth,    3, w, h, stride, step, px.data() + 2 * sample, px.data() + sample,
                px.data()};
            s_corr_imag_drng_ua(&v, d.get(), stretch, green, blue, d->whiteGreen, c.face);
            int mismatches = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const uint8_t* p =
                            &px[size_t(y) * stride + size_t(x) * step + (2 - ch) * sample];
                        int got = *p;
                        if (depth == 1) {
                            uint16_t u;
                            std::memcpy(&u, p, 2);
                            got = u;
                        }
                        mismatches += got != expected[(size_t(y) * w + x) * 3 + ch];
                    }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

}  // namespace
