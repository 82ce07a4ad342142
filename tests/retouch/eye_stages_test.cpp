/*
 * Runs the eye circle, eye enhancement, eye enlargement and teeth stages on synthetic faces and
 * compares the pixels before and after. Table tests first pin down the helpers' numbers, and stage
 * tests then check that the wanted area changed, that excluded areas kept their bytes and that
 * nothing outside the allowed boxes moved. A stage test adds faces to a Scene, edits its mask,
 * landmarks or blend shapes, and only then calls build, because build passes those values to the
 * profile. It clones the picture before running the stage, since the stages write into the picture
 * they are given. The last test compares the serial and the threaded runner.
 */
#include "eye_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "eye_region.h"
#include "eye_scene.h"
#include "lmvretouch.h"
#include "retouch_pipeline.h"
#include "retouch_stages.h"
#include "retouch_types.h"

using eyescene::Colours;
using eyescene::Geometry;
using eyescene::Scene;

namespace {

// In an 800 by 800 picture this face has half sizes of 200 and 240 pixels, eye openings about 48
// by 28 pixels centred near (330, 352) and (470, 352), and a mouth about 100 by 38 pixels centred
// near (400, 520).
const Geometry kFace{0.5f, 0.5f, 0.25f, 0.3f};

cv::Mat luma(const cv::Mat& rgb) {
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    return grey;
}

// Pixel box of one eye's opening, or of its under-eye band, grown by `margin` pixels.
cv::Rect eyeBox(const cv::Mat& m, const Geometry& g, bool left, int margin = 0) {
    const float ex = g.eyeX(left);
    cv::Rect r = eyescene::box(m, ex - g.eyeHalfW(), g.eyeY() - g.eyeHalfH(), ex + g.eyeHalfW(),
                               g.eyeY() + g.eyeHalfH());
    // Adding the size grows the box to the right and down, and subtracting the point moves it back
    // by half of that, so it stays centred. A negative margin shrinks it: -4 takes 8 pixels off
    // each dimension.
    return (r + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin)) &
           cv::Rect(0, 0, m.cols, m.rows);
}
cv::Rect bandBox(const cv::Mat& m, const Geometry& g, bool left, int margin = 0) {
    const float ex = g.eyeX(left);
    cv::Rect r =
        eyescene::box(m, ex - g.eyeHalfW(), g.bandTop(), ex + g.eyeHalfW(), g.bandBottom());
    return (r + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin)) &
           cv::Rect(0, 0, m.cols, m.rows);
}
cv::Rect mouthBox(const cv::Mat& m, const Geometry& g, int margin = 0) {
    cv::Rect r = eyescene::box(m, g.cx - g.mouthHalfW(), g.mouthY() - g.mouthHalfH(),
                               g.cx + g.mouthHalfW(), g.mouthY() + g.mouthHalfH());
    return (r + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin)) &
           cv::Rect(0, 0, m.cols, m.rows);
}

double meanLuma(const cv::Mat& rgb, const cv::Rect& r) {
    return cv::mean(luma(rgb(r)))[0];
}

// Standard deviation of the grey values, used as the measure of contrast: it grows when the dark
// iris and the light sclera move apart.
double lumaSpread(const cv::Mat& rgb, const cv::Rect& r) {
    cv::Scalar mean, dev;
    cv::meanStdDev(luma(rgb(r)), mean, dev);
    return dev[0];
}

// The infinity norm is the largest single difference in any channel, so it is zero only when all
// values are equal.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_INF) == 0;
}

}  // namespace

// ---- Eye circles

TEST(EyeCircleTables, StrengthStatisticsBalanceAndCurve) {
    struct S {
        int strength, mask, s;
    };
    // Up to 50 the mask size stays 60 and the strength passes through. The values above 50 fit a
    // rise of 32 and 24 over the remaining 50 steps, cut to whole numbers: 60 gives 60 + 6.4 = 66
    // and 50 + 4.8 = 54.
    for (const S& c : {S{1, 60, 1}, S{50, 60, 50}, S{51, 60, 50}, S{60, 66, 54}, S{75, 76, 62},
                       S{100, 92, 74}}) {
        const EyeCircleStrength st = eyeCircleStrength(c.strength);
        EXPECT_EQ(st.maskSize, c.mask) << c.strength;
        EXPECT_EQ(st.strength, c.s) << c.strength;
    }

    // No pixel weighted 0.5 or more: nothing measured.
    std::vector<uint8_t> plane(64, 90), mask(64, 128);
    // The outputs start at values that differ from the expected ones, so the checks pass only if
    // calcEyeCircle writes them even when it measures nothing.
    float v = 0;
    int low = -1, high = -1;
    calcEyeCircle(plane.data(), 8, 8, mask.data(), 8, &v, &low, &high, 0.024f);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 242);
    EXPECT_FLOAT_EQ(v, 0.05f);
    // Dark areas: the weight follows low alone, whatever the spread.
    std::fill(mask.begin(), mask.end(), 0);
    // The mask is inverted: 0 gives a pixel full weight. Half the pixels take the low value and
    // half are 250. For a low of 10 the expected high is 241 * 0.95 + 10 = 238.95, cut to 238.
    for (const auto& c : {std::pair<int, float>{10, 0.15f}, std::pair<int, float>{25, 0.3f}}) {
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i < 32 ? c.first : 250);
        calcEyeCircle(plane.data(), 8, 8, mask.data(), 8, &v, &low, &high, 0.024f);
        EXPECT_EQ(low, c.first);
        EXPECT_FLOAT_EQ(v, c.second);
        EXPECT_EQ(high, int(float(251 - c.first) * 0.95f + float(c.first)));
    }
    // Brighter areas: a narrow spread above its middle keeps 0.6; one below it gets 0.3.
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i < 8 ? 100 : 140);
    // With 8 pixels at 100 and 56 at 140 the mean is 135, above the midpoint of 120. The next
    // plane swaps the counts, which puts the mean at 105, below it.
    calcEyeCircle(plane.data(), 8, 8, mask.data(), 8, &v, &low, &high, 0.024f);
    EXPECT_EQ(low, 100);
    EXPECT_FLOAT_EQ(v, 0.6f);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i < 56 ? 100 : 140);
    calcEyeCircle(plane.data(), 8, 8, mask.data(), 8, &v, &low, &high, 0.024f);
    EXPECT_FLOAT_EQ(v, 0.3f);

    // The larger value comes down to 1.3 times the smaller, 0.3 * 1.3 = 0.39, and the smaller is
    // kept. The second call swaps the arguments to show that either one may be the larger.
    float a = 0.6f, b = 0.3f;
    balanceEyeCircles(&a, &b);
    EXPECT_FLOAT_EQ(a, 0.39f);
    EXPECT_FLOAT_EQ(b, 0.3f);
    a = 0.3f, b = 0.6f;
    balanceEyeCircles(&a, &b);
    EXPECT_FLOAT_EQ(a, 0.3f);
    EXPECT_FLOAT_EQ(b, 0.39f);

    EXPECT_EQ(eyeCircleCurve(100, 50, 150, 0.5f, 0.4f), 124);
    EXPECT_EQ(eyeCircleCurve(20, 50, 150, 0.5f, 0.4f), 20);
    EXPECT_EQ(eyeCircleCurve(200, 50, 150, 0.5f, 0.4f), 200);
    // An input of 40 lies below the low of 50 and is still raised, while 20 was left as it is. Its
    // result must stay under that of 51, so that the curve does not reverse the order of tones
    // where the two parts meet.
    const int knee = eyeCircleCurve(40, 50, 150, 0.5f, 0.4f);
    EXPECT_GT(knee, 40);
    EXPECT_LT(knee, eyeCircleCurve(51, 50, 150, 0.5f, 0.4f));
}

TEST(EyeFaceWork, ReducedOnlyWhenBothSidesExceedTheWorkingSize) {
    struct Case {
        int w, h;
        bool reduced;
        int cols;
    };
    // With a working size of 600, a region of 700 by 800 is scaled by 600 / 700 to 600 columns. In
    // 600 by 900 only the height exceeds the limit, and a width of exactly 600 does not count as
    // exceeding it.
    for (const Case& c :
         {Case{500, 700, false, 500}, Case{700, 800, true, 600}, Case{600, 900, false, 600}}) {
        cv::Mat image(1000, 1000, CV_8UC3, cv::Scalar(10, 20, 30));
        cv::Mat skin(1000, 1000, CV_8UC1, cv::Scalar(255));
        Scene scene(1000, 1000);
        scene.add(kFace);
        RetouchPrecalc& profile = scene.build();
        // Replaces the region that build derived from the face's ellipse, so the case alone
        // decides the size. The scene supplies only the profile here; the pixels come from image
        // and skin.
        profile.setFaceROI(cv::Rect(100, 50, c.w, c.h), 0);
        EyeFaceWork work;
        ASSERT_TRUE(prepareEyeFace(image, skin, &profile, 0, 600, nullptr, &work));
        EXPECT_EQ(work.reduced, c.reduced) << c.w << "x" << c.h;
        EXPECT_EQ(work.work.cols, c.cols);
        EXPECT_EQ(work.workSkin.size(), work.work.size());
        EXPECT_FLOAT_EQ(work.crop.scale, c.reduced ? float(600.0 / c.w) : 1.0f);
        // The margin is expected in pixels of the full picture even when the work image is
        // reduced: 1000 - 100 - 700 = 200.
        EXPECT_EQ(work.crop.rightMargin, 1000 - 100 - c.w);
    }
}

TEST(EyeCircles, LightenTheBandsOnlyAndKeepNonSkin) {
    // The second picture's face region exceeds the working size, so masks are made reduced.
    for (int size : {800, 1600}) {
        Scene scene(size, size);
        scene.add(kFace);
        scene.texture();
        const cv::Rect band = bandBox(scene.rgb, kFace, true);
        // A square of 10 pixels at size 800, or 20 at 1600, set in from the band's corner so that
        // it lies where the correction would otherwise act. It is cut out of the mask before build
        // hands the mask to the profile.
        const cv::Rect hole(band.x + size / 100, band.y + size / 100, size / 80, size / 80);
        scene.skin(hole).setTo(0);
        RetouchPrecalc& profile = scene.build(2);
        const cv::Mat before = scene.rgb.clone();
        EXPECT_TRUE(doEyeCircles(scene.rgb.data, size, size, int(scene.rgb.step), 0, 0, 0, &profile,
                                 false, 80, nullptr, nullptr));
        for (bool left : {true, false}) {
            // The band is measured without its outer 4 pixels, or 8 in the larger picture, so a
            // correction that fades at the edges does not weaken the mean.
            const cv::Rect band = bandBox(scene.rgb, kFace, left, -size / 200);
            EXPECT_GT(meanLuma(scene.rgb, band), meanLuma(before, band) + 1.5) << size << left;
        }
        // Masks made reduced are brought back bilinearly: the hole's rim may blend.
        const cv::Rect inner = size == 800 ? hole : hole - cv::Point(-3, -3) - cv::Size(6, 6);
        // For the larger picture the hole is moved in by 3 pixels and made 6 smaller, which leaves
        // the central 14 by 14 of its 20 by 20 pixels for the exact comparison.
        EXPECT_TRUE(same(scene.rgb(inner), before(inner))) << "non-skin in the polygon";
        const int margin = size * 3 / 100;
        EXPECT_TRUE(eyescene::changesInside(
            scene.rgb, before,
            {bandBox(scene.rgb, kFace, true, margin), bandBox(scene.rgb, kFace, false, margin)}))
            << size;
        int lowered = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The channels are compared as a sum: one channel may fall as long as the pixel as
                // a whole does not get darker.
                const cv::Vec3b a = scene.rgb.at<cv::Vec3b>(y, x), b = before.at<cv::Vec3b>(y, x);
                if (a[0] + a[1] + a[2] < b[0] + b[1] + b[2]) ++lowered;
            }
        EXPECT_EQ(lowered, 0) << size;
    }
}

TEST(EyeCircles, AnEyeWithoutBoundsIsSkippedAndTheOtherStillCorrected) {
    // The right eye's band runs off the bottom of the working image: it has no bounds.
    Scene scene(800, 800);
    scene.add(kFace);
    scene.texture();
    // Landmarks are fractions of the picture, so adding 2 moves the points two picture heights
    // down. The painted band stays in place, which lets the test check that its pixels are
    // untouched.
    for (int k : eyescene::kUnderRight) scene.lm[0][size_t(3 * k + 1)] += 2.0f;
    RetouchPrecalc& profile = scene.build();
    const cv::Mat before = scene.rgb.clone();
    doEyeCircles(scene.rgb.data, 800, 800, int(scene.rgb.step), 0, 0, 0, &profile, false, 50,
                 nullptr, nullptr);
    EXPECT_TRUE(same(scene.rgb(bandBox(before, kFace, false, 20)),
                     before(bandBox(before, kFace, false, 20))));
    // The left band must still get lighter: an eye that cannot be corrected must not end the work
    // on the face.
    const cv::Rect band = bandBox(before, kFace, true, -4);
    EXPECT_GT(meanLuma(scene.rgb, band), meanLuma(before, band) + 2);
}

// ---- Eye enhance

TEST(EyeEnhance, RaisesTheEyesContrastInsideTheirSkin) {
    Scene scene(800, 800);
    scene.add(kFace);
    scene.texture();
    const cv::Rect right = eyeBox(scene.rgb, kFace, false);
    // Five pixels square, just inside the corner on the picture's left and centred on the eye's
    // height. It is inside the opening, so only the skin mask can keep it unchanged.
    const cv::Rect hole(right.x + 2, right.y + right.height / 2 - 2, 5, 5);  // sclera, off skin
    scene.skin(hole).setTo(0);
    RetouchPrecalc& profile = scene.build();
    const cv::Mat before = scene.rgb.clone();
    doEyeEnhance(scene.rgb.data, 800, 800, int(scene.rgb.step), 0, 0, 0, &profile, 60, false, 100,
                 nullptr, nullptr);
    for (bool left : {true, false}) {
        const cv::Rect eye = eyeBox(before, kFace, left);
        // The iris and sclera must move apart by more than one grey level of deviation; a shift of
        // the whole eye to a lighter tone would not pass.
        EXPECT_GT(lumaSpread(scene.rgb, eye), lumaSpread(before, eye) + 1) << left;
    }
    EXPECT_TRUE(same(scene.rgb(hole), before(hole)));
    EXPECT_TRUE(eyescene::changesInside(
        scene.rgb, before, {eyeBox(before, kFace, true, 30), eyeBox(before, kFace, false, 30)}));
}

TEST(EyeEnhance, DarkEyesAndTurnedHeads) {
    {
        // The darker eye measures 10: f = 0, nothing changes.
        Scene scene(800, 800);
        Colours dark;
        // A first channel of 0 or more makes paint fill the whole left opening with this colour
        // and leave out the iris. The right eye keeps its normal colours and must still come out
        // unchanged, so the darker eye decides for both.
        dark.eyeLeft = cv::Scalar(10, 10, 10);
        scene.add(kFace, dark);
        RetouchPrecalc& profile = scene.build();
        const cv::Mat before = scene.rgb.clone();
        doEyeEnhance(scene.rgb.data, 800, 800, int(scene.rgb.step), 0, 0, 0, &profile, 60, false,
                     100, nullptr, nullptr);
        EXPECT_TRUE(same(scene.rgb, before));
    }
    {
        // The left eye seen at less than half the right one's width: only the right changes.
        Scene scene(800, 800);
        scene.add(kFace);
        scene.texture();
        const float* at362 = &scene.lm[0][3 * 362];
        // Landmarks 362 and 467 normally lie two half widths apart, 48 pixels here. Moving 467 to
        // 0.2 of a half width from 362 leaves about 5 pixels, a tenth of the right eye's width.
        // Only the landmark moves, not the painted eye.
        scene.lm[0][3 * 467] = at362[0] + 0.2f * kFace.eyeHalfW();
        scene.lm[0][3 * 467 + 1] = at362[1];
        RetouchPrecalc& profile = scene.build();
        const cv::Mat before = scene.rgb.clone();
        doEyeEnhance(scene.rgb.data, 800, 800, int(scene.rgb.step), 0, 0, 0, &profile, 60, false,
                     100, nullptr, nullptr);
        const cv::Rect left = eyeBox(before, kFace, true, 30), right = eyeBox(before, kFace, false);
        EXPECT_TRUE(same(scene.rgb(left), before(left)));
        EXPECT_FALSE(same(scene.rgb(right), before(right)));
    }
}

// ---- Eye enlarge

TEST(EyeEnlargeTables, ConfigRotationAndBlink) {
    struct C {
        int strength;
        EyeEnlargeConfig c;
    };
    // Up to 50 only the weight grows, as strength / 50, and a negative strength counts as 0. Above
    // 50 the weight stays at 1 and the other four values climb: 75 lies halfway, with an amplitude
    // of 2.5 between 2 and 3.
    for (const C& t : {C{50, {2, 2, 0.4f, 0.9f, 1}}, C{25, {2, 2, 0.4f, 0.9f, 0.5f}},
                       C{0, {2, 2, 0.4f, 0.9f, 0}}, C{-5, {2, 2, 0.4f, 0.9f, 0}},
                       C{75, {2.5f, 2.5f, 0.45f, 1.2f, 1}}, C{100, {3, 3, 0.5f, 1.5f, 1}}}) {
        const EyeEnlargeConfig c = eyeEnlargeConfig(t.strength);
        EXPECT_FLOAT_EQ(c.amplitude, t.c.amplitude) << t.strength;
        EXPECT_FLOAT_EQ(c.crossWeight, t.c.crossWeight) << t.strength;
        EXPECT_FLOAT_EQ(c.widthFactor, t.c.widthFactor) << t.strength;
        EXPECT_FLOAT_EQ(c.heightFactor, t.c.heightFactor) << t.strength;
        EXPECT_FLOAT_EQ(c.weight, t.c.weight) << t.strength;
    }

    struct R {
        float degrees, noseDy;
        int rotation;
    };
    // The result counts quarter turns. A tilt of 30 degrees still gives 0 and 50 degrees gives 1,
    // or 3 when tilted the other way. With level eyes, a negative noseDy puts landmark 2 above the
    // eye line, which means the face is upside down.
    for (const R& r :
         {R{0, 0.1f, 0}, R{50, 0.1f, 1}, R{-50, 0.1f, 3}, R{30, 0.1f, 0}, R{0, -0.1f, 2}}) {
        std::vector<float> lm(478 * 3, 0.0f);
        const float a = r.degrees * 3.1415927f / 180;
        eyescene::set(lm, 33, 0.4f, 0.4f);
        eyescene::set(lm, 362, 0.4f + 0.1f * std::cos(a), 0.4f + 0.1f * std::sin(a));
        eyescene::set(lm, 2, 0.4f + 0.05f * std::cos(a), 0.4f + 0.05f * std::sin(a) + r.noseDy);
        EXPECT_EQ(get_num90_rotation(lm.data(), 1.0f), r.rotation) << r.degrees;
    }

    // Blink decisions from the scores and, for the flattened left eye, the contours.
    std::vector<float> open = eyescene::landmarks(kFace), flat = open;
    // Brings every contour point to a fifth of its distance from the eye line, so the opening
    // keeps its width and its height falls from about 29 to 6 pixels. The right eye stays open.
    for (int k : eyescene::kLeftContour)
        flat[size_t(3 * k + 1)] = kFace.eyeY() + 0.2f * (flat[size_t(3 * k + 1)] - kFace.eyeY());
    struct B {
        const std::vector<float>* lm;
        int A, B;
        bool left, right;
    };
    // With open contours, 60 against 10 marks only the higher side, while 40 against 60 marks
    // both. The flat contour lets 40 against 20 mark the left eye, but it is not enough by itself:
    // with scores of 0 neither eye is marked.
    for (const B& b : {B{&open, 40, 60, true, true}, B{&open, 60, 10, true, false},
                       B{&open, 10, 60, false, true}, B{&open, 0, 0, false, false},
                       B{&flat, 40, 20, true, false}, B{&flat, 30, 29, false, false},
                       B{&flat, 0, 0, false, false}}) {
        // The flags start as the opposite of the expected result, so detectBlink has to write both
        // of them, also when an eye is open. No skin mask is passed, and that alone must not mark
        // an eye.
        bool left = !b.left, right = !b.right;
        detectBlink(nullptr, 800, 800, 2400, 0, 0, 0, b.lm->data(), b.A, b.B, nullptr, 0, 0, 1.0f,
                    &left, &right);
        EXPECT_EQ(left, b.left) << b.A << "," << b.B << (b.lm == &flat ? " flat" : "");
        EXPECT_EQ(right, b.right) << b.A << "," << b.B << (b.lm == &flat ? " flat" : "");
    }
}

TEST(EyeEnlargeTables, IrisRingOnTheSkinMask) {
    const std::vector<float> lm = eyescene::landmarks(kFace);
    struct Case {
        int last;
        bool leftSkipped;
        const char* message;
    };
    for (const Case& c : {Case{29, true, "Left eye not in skinmask!\n"}, Case{30, false, ""}}) {
        cv::Mat skin(800, 800, CV_8UC1, cv::Scalar(255));
        // Landmarks 474 to 477 are the four points around the left iris. All at 30 are accepted;
        // lowering just the last to 29 is enough to skip the eye. The right iris lies on 255 in
        // both cases.
        for (int k = 474; k <= 477; ++k)
            skin.at<uint8_t>(int(lm[size_t(3 * k + 1)] * 800), int(lm[size_t(3 * k)] * 800)) =
                uint8_t(k == 477 ? c.last : 30);
        bool left = false, right = false;
        testing::internal::CaptureStdout();
        detectBlink(nullptr, 800, 800, 2400, 0, 0, 0, lm.data(), 0, 0, skin.data, 800, 800, 1.0f,
                    &left, &right);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(left, c.leftSkipped) << c.last;
        EXPECT_FALSE(right);
    }
    // Iris samples outside the mask are not read: the eye counts as off the skin.
    cv::Mat small(100, 100, CV_8UC1, cv::Scalar(255));
    // The irises lie near (470, 352) and (330, 352) in picture pixels, far beyond a mask of 100 by
    // 100.
    bool left = false, right = false;
    testing::internal::CaptureStdout();
    detectBlink(nullptr, 800, 800, 2400, 0, 0, 0, lm.data(), 0, 0, small.data, 100, 100, 1.0f,
                &left, &right);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Left eye not in skinmask!\nRight eye not in skinmask!\n");
    EXPECT_TRUE(left && right);
}

TEST(EyeEnlargeTables, DisplacementGridStaysAlignedWithTheBox) {
    // Without displacement (amplitude 1) every map is the identity, whichever grid it used.
    EyeEnlargeConfig config = eyeEnlargeConfig(50);
    for (const cv::Size s : {cv::Size(280, 140), cv::Size(520, 260), cv::Size(1000, 400)}) {
        cv::Mat mapX, mapY;
        create_displacement_maps(s.width, s.height, 0.3f, mapX, mapY, s.width / 2.0f,
                                 s.height / 2.0f, s.width / 3.0f, s.height / 3.0f, s.height * 0.2f,
                                 0.0f, config);
        ASSERT_EQ(mapX.size(), s);
        // A rim of 0, 2 or 4 pixels is left out for widths of 280, 520 and 1000, so the identity
        // is required only inside it.
        const int edge = s.width > 600 ? 4 : (s.width > 300 ? 2 : 0);
        double worst = 0;
        for (int y = edge; y < s.height - edge; ++y)
            for (int x = edge; x < s.width - edge; ++x)
                worst = std::max({worst, double(std::fabs(mapX.at<float>(y, x) - float(x))),
                                  double(std::fabs(mapY.at<float>(y, x) - float(y)))});
        EXPECT_LT(worst, 1e-3) << s;
    }
    // Inside the ellipse a pixel samples from closer to the centre; outside it, from itself.
    float px, py;
    // The point at 60 is 10 to the right of the centre and gets a positive offset, which is
    // subtracted from its position to find the source. The point at 95 is 45 away, past the half
    // axis of 40. The centre itself has no direction to move in.
    calculate_pixel_displacement(60, 50, 50, 50, 1, 0, 40, 20, 4, 3, config, &px, &py);
    EXPECT_GT(px, 0);
    EXPECT_FLOAT_EQ(py, 0);
    calculate_pixel_displacement(95, 50, 50, 50, 1, 0, 40, 20, 4, 3, config, &px, &py);
    EXPECT_EQ(px, 0);
    calculate_pixel_displacement(50, 50, 50, 50, 1, 0, 40, 20, 4, 3, config, &px, &py);
    EXPECT_EQ(px, 0);
}

namespace {

// The iris has a red value of 60, while sclera, skin and the under-eye band are at 150 or more.
// The background's red is 40, so the count stands for the iris only while the box lies within the
// face.
int darkPixels(const cv::Mat& rgb, const cv::Rect& r) {
    cv::Mat red;
    cv::extractChannel(rgb(r), red, 0);
    return cv::countNonZero(red < 100);
}

// The boxes come in the order left, right, which the tests rely on when they index them. The size
// checks run inside this helper and count for the test that calls it.
std::vector<cv::Rect> eyeDataBoxes(const Scene& scene, int face) {
    std::vector<cv::Rect> boxes;
    for (bool left : {true, false}) {
        EyeData d;
        calcEyeData(nullptr, scene.rgb.cols, scene.rgb.rows, 0, 0, 0, 0,
                    scene.lm[size_t(face)].data(), &d, left);
        EXPECT_EQ(d.width % 4, 0);
        EXPECT_EQ(d.height % 4, 0);
        boxes.emplace_back(d.x, d.y, d.width, d.height);
    }
    return boxes;
}

}  // namespace

TEST(EyeEnlarge, WidensTheIrisInsideTheEyeBoxesOnly) {
    Scene scene(800, 800);
    scene.add(kFace);
    RetouchPrecalc& profile = scene.build();
    const cv::Mat before = scene.rgb.clone();
    const std::vector<cv::Rect> boxes = eyeDataBoxes(scene, 0);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(doEyeEnlarge(scene.rgb.data, 800, 800, int(scene.rgb.step), 0, 0, 0, &profile, 100,
                             nullptr, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The dark area must grow by more than a tenth: a count of 250 has to rise past 275, more than
    // a few blended edge pixels would add.
    for (int e = 0; e < 2; ++e)
        EXPECT_GT(darkPixels(scene.rgb, boxes[size_t(e)]),
                  darkPixels(before, boxes[size_t(e)]) * 11 / 10)
            << e;
    EXPECT_TRUE(eyescene::changesInside(scene.rgb, before, boxes));
    // 16-bit data is refused.
    EXPECT_FALSE(doEyeEnlarge(scene.rgb.data, 400, 800, int(scene.rgb.step), 1, 0, 0, &profile, 100,
                              nullptr, nullptr));
}

TEST(EyeEnlarge, BlinkingAndOffSkinEyesAreLeftAlone) {
    struct Case {
        float shape9, shape10;
        bool irisOffSkin;
        bool leftChanges, rightChanges;
        const char* message;
    };
    // The blend shapes repeat the score table at stage level: 0.6 and 0.1 skip the left eye, 0.4
    // and 0.6 skip both. In the third case the scores are 0 and only the mask excludes the left
    // eye. The messages are compared byte for byte.
    for (const Case& c :
         {Case{0.6f, 0.1f, false, false, true, ""},
          Case{0.4f, 0.6f, false, false, false, "both eyes blinked, eye enalrge bypassed\n"},
          Case{0, 0, true, false, true, "Left eye not in skinmask!\n"}}) {
        Scene scene(800, 800);
        scene.add(kFace);
        scene.blendShapes[0][9] = c.shape9;
        scene.blendShapes[0][10] = c.shape10;
        // The cleared box is the eye opening plus 4 pixels, which covers all the points around the
        // iris.
        if (c.irisOffSkin) scene.skin(eyeBox(scene.rgb, kFace, true, 4)).setTo(0);
        RetouchPrecalc& profile = scene.build();
        const cv::Mat before = scene.rgb.clone();
        const std::vector<cv::Rect> boxes = eyeDataBoxes(scene, 0);
        testing::internal::CaptureStdout();
        doEyeEnlarge(scene.rgb.data, 800, 800, int(scene.rgb.step), 0, 0, 0, &profile, 100, nullptr,
                     nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(!same(scene.rgb(boxes[0]), before(boxes[0])), c.leftChanges) << c.message;
        EXPECT_EQ(!same(scene.rgb(boxes[1]), before(boxes[1])), c.rightChanges) << c.message;
    }
}

// ---- Teeth

TEST(TeethMask, OtsuMatchesOpenCvOverTheUnmaskedPixels) {
    // The fixed seed makes the random planes the same on every run.
    cv::RNG rng(7);
    for (int round = 0; round < 4; ++round) {
        // The mask rows are 50 bytes wide and the channel rows 40. A function that walked the mask
        // by the channel's width would read the wrong weights from the second row on.
        cv::Mat channel(30, 40, CV_8UC1), mask(30, 50, CV_8UC1);
        rng.fill(channel, cv::RNG::NORMAL, 128 + 20 * round, 25);
        rng.fill(mask, cv::RNG::UNIFORM, 0, 256);
        std::vector<uint8_t> kept;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (mask.at<uint8_t>(y, x) <= 244) kept.push_back(channel.at<uint8_t>(y, x));
        // The kept pixels are laid out as one row because the threshold depends only on how often
        // each value occurs, not on where it lies. With THRESH_OTSU, cv::threshold returns the
        // value it chose, which serves as the reference.
        cv::Mat row(1, int(kept.size()), CV_8UC1, kept.data()), out;
        const double expected =
            cv::threshold(row, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        EXPECT_DOUBLE_EQ(otsuThresh(channel, mask.data, 50), expected) << round;
    }
    cv::Mat channel(5, 5, CV_8UC1, cv::Scalar(200)), none(5, 5, CV_8UC1, cv::Scalar(250));
    EXPECT_EQ(otsuThresh(channel, none.data, 5), 0) << "no pixel under the mask";
}

TEST(TeethMask, RedPixelsLeaveTheMask) {
    // The left half has the tooth colour and the right half the lip colour. In this mask 0 means
    // the pixel belongs to the teeth and 255 that it is excluded, so only the right half may
    // change.
    cv::Mat img(10, 20, CV_8UC3, cv::Scalar(225, 205, 150));
    img(cv::Rect(10, 0, 10, 10)).setTo(cv::Scalar(185, 40, 55));
    std::vector<uint8_t> mask(200, 0);
    refineTeethMask(img.data, mask.data(), 20, 10, int(img.step), 0, 0, 0, 20, 0, 0, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(mask[size_t(y * 20 + x)], x < 10 ? 0 : 255);
    // No pixel under the mask: T = 0, so every pixel with a* above 10 leaves it.
    std::vector<uint8_t> light(200, 250);
    // Pixel 0 has the tooth colour that stayed in the mask above; with T = 0 it is taken out as
    // well.
    refineTeethMask(img.data, light.data(), 20, 10, int(img.step), 0, 0, 0, 20, 0, 0, 10);
    EXPECT_EQ(light[0], 255);
}

TEST(Teeth, LighterAndLessYellowWhileTheLipsKeepTheirColour) {
    Scene scene(800, 800);
    scene.add(kFace);
    scene.texture();
    RetouchPrecalc& profile = scene.build();
    const cv::Mat before = scene.rgb.clone();
    EXPECT_TRUE(doTeethWhitening(scene.rgb.data, 800, 800, int(scene.rgb.step), 0, 0, 0, &profile,
                                 100, nullptr, 0, false, nullptr, nullptr));
    // Taking 12 pixels off each side leaves about 76 by 14 pixels in the middle of the teeth, away
    // from the blended edge to the lips.
    const cv::Rect teeth = mouthBox(before, kFace, -12);
    cv::Mat labBefore, labAfter;
    cv::cvtColor(before(teeth), labBefore, cv::COLOR_RGB2Lab);
    cv::cvtColor(scene.rgb(teeth), labAfter, cv::COLOR_RGB2Lab);
    const cv::Scalar b = cv::mean(labBefore), a = cv::mean(labAfter);
    // In 8-bit Lab, channel 0 is lightness scaled to 0 to 255 and a higher channel 2 is yellower,
    // so whitening has to raise the first and lower the second.
    EXPECT_GT(a[0], b[0] + 3) << "lighter";
    EXPECT_LT(a[2], b[2] - 3) << "less yellow";
    // The lips: the ring between the teeth and the lips' outline.
    cv::Mat ring(800, 800, CV_8UC1, cv::Scalar(0));
    const cv::Point centre(400, int(kFace.mouthY() * 800));
    cv::ellipse(
        ring, centre,
        cv::Size(int(kFace.mouthHalfW() * 1.2f * 800), int(kFace.mouthHalfH() * 1.9f * 800)), 0, 0,
        360, cv::Scalar(255), cv::FILLED);
    // Drawing the smaller ellipse with 0 hollows out the first one. The ring runs from about 55 by
    // 24 to 60 by 36 in half sizes, between the teeth at 50 by 19 and the lips' outline at 62 by
    // 38, so it touches neither edge.
    cv::ellipse(
        ring, centre,
        cv::Size(int(kFace.mouthHalfW() * 1.1f * 800), int(kFace.mouthHalfH() * 1.3f * 800)), 0, 0,
        360, cv::Scalar(0), cv::FILLED);
    cv::Mat diff;
    cv::absdiff(scene.rgb, before, diff);
    // The three channel means together may differ by one level at most, which leaves room for
    // rounding but not for a visible change of colour.
    EXPECT_LE(cv::mean(diff, ring)[0] + cv::mean(diff, ring)[1] + cv::mean(diff, ring)[2], 1.0);
    EXPECT_TRUE(eyescene::changesInside(scene.rgb, before, {mouthBox(before, kFace, 24)}));
}

TEST(Teeth, AMouthOutsideThePictureIsReportedAndTheNextFaceWhitened) {
    // Each face fills its own half of the 1600 by 800 picture and has the same size in pixels as
    // kFace at 800.
    const Geometry first{0.25f, 0.5f, 0.125f, 0.3f}, second{0.75f, 0.5f, 0.125f, 0.3f};
    Scene scene(1600, 800);
    scene.add(first);
    scene.add(second);
    // One picture height down puts all the mouth landmarks of the first face below the picture;
    // its painted mouth stays where it was.
    for (int k : eyescene::kMouth) scene.lm[0][size_t(3 * k + 1)] += 1.0f;
    RetouchPrecalc& profile = scene.build();
    const cv::Mat before = scene.rgb.clone();
    testing::internal::CaptureStdout();
    doTeethWhitening(scene.rgb.data, 1600, 800, int(scene.rgb.step), 0, 0, 0, &profile, 80, nullptr,
                     0, false, nullptr, nullptr);
    // The message is expected exactly once, from the first face; the second face must then still
    // be processed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED get teeth ROI\n");
    EXPECT_TRUE(same(scene.rgb(mouthBox(before, first, 30)), before(mouthBox(before, first, 30))));
    EXPECT_FALSE(same(scene.rgb(mouthBox(before, second)), before(mouthBox(before, second))));
    EXPECT_FALSE(doTeethWhitening(scene.rgb.data, 800, 800, int(scene.rgb.step), 1, 0, 0, &profile,
                                  80, nullptr, 0, false, nullptr, nullptr));
}

// ---- All four through the runners

TEST(EyeAndTeethStages, PerFaceRunnerGivesTheSerialBytes) {
    const Geometry first{0.25f, 0.5f, 0.125f, 0.3f}, second{0.75f, 0.5f, 0.125f, 0.3f};
    Scene scene(1600, 800);
    scene.add(first);
    scene.add(second);
    scene.texture();
    RetouchPrecalc& profile = scene.build(5);
    LMVRetouchParams p{};
    p.bEyeCirclesOn = p.bEyeEnhanceOn = p.bEyeEnlargeOn = p.bTeethOn = 1;
    p.iEyeCircles = p.iEyeEnhance = p.iEyeEnlarge = p.iTeeth = 70;
    // Both runners get their own copy of the same picture and share one profile, so a difference
    // in the result can come only from how the work is run.
    cv::Mat serial = scene.rgb.clone(), threaded = scene.rgb.clone();
    apply_internal(&profile, serial.data, 1600, 800, int(serial.step), 0, 0, 0, p, true, nullptr);
    runRetouchFacesOnThreads(retouchStages(), &profile, threaded.data, 1600, 800,
                             int(threaded.step), p);
    // Two untouched copies would also be equal, so the stages must first be shown to have changed
    // something.
    EXPECT_GT(cv::norm(serial, scene.rgb, cv::NORM_L1), 0);
    EXPECT_TRUE(same(serial, threaded));
}
