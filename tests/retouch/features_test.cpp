#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "face_features.h"
#include "retouch_support.h"

namespace {

using retouch::RETOUCH_FEATURE;

cv::Mat drawn(int w, int h, const std::vector<float>& lm, RETOUCH_FEATURE feature,
              const retouch::CropScaleData* crop = nullptr, bool alternate = false,
              int blurRadius = 0, float faceLength = 0, float factor = 1.0f) {
    cv::Mat m(h, w, CV_8UC1, cv::Scalar(255));
    retouch::addFaceFeatureMaskOpenCV(m.data, w, h, faceLength, lm.data(), blurRadius, feature,
                                      factor, alternate, crop);
    return m;
}

void put(std::vector<float>& lm, int k, float x, float y) {
    lm[size_t(3 * k)] = x;
    lm[size_t(3 * k + 1)] = y;
}

// Puts the listed landmarks on a circle of radius r around (cx, cy), in order.
void ring(std::vector<float>& lm, std::initializer_list<int> idx, float cx, float cy, float r) {
    int i = 0;
    const float n = float(idx.size());
    for (int k : idx) {
        const float a = 6.2831853f * float(i++) / n;
        put(lm, k, cx + r * std::cos(a), cy + r * std::sin(a));
    }
}

}  // namespace

TEST(FaceFeatures, EyeCirclePointsMoveTowardTheirCheekNeighbours) {
    // Landmark k lies at (k / 1000, k / 500); the point starts at the origin.
    std::vector<float> lm(478 * 3);
    for (int k = 0; k < 478; ++k) put(lm, k, float(k) / 1000, float(k) / 500);
    auto toward = [&](float x, int t, float f) { return x + (float(t) / 1000 - x) * f; };
    struct Case {
        int index;
        float x;
    } cases[] = {
        {22, toward(toward(0, 231, 0.5f), 232, 0.375f)},
        {23, toward(0, 230, 0.5f)},
        {24, toward(0, 229, 0.5f)},
        {25, toward(0, 228, 0.25f)},
        {26, toward(0, 232, 0.375f)},
        {110, toward(0, 228, 0.25f)},
        {112, toward(0, 233, 0.25f)},
        {252, toward(0, 451, 0.25f)},
        {253, toward(0, 450, 0.5f)},
        {254, toward(0, 449, 0.5f)},
        {255, toward(0, 448, 0.25f)},
        {256, toward(0, 452, 0.25f)},
        {339, toward(0, 448, 0.3f)},
        {463, 0},
        {21, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        float x = 0, y = 0;
        retouch::tweakEyeCircleLandmark(lm.data(), c.index, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, 2 * c.x);
    }
}

TEST(FaceFeatures, OnlyTheUnderEyeFeatureMovesItsPoints) {
    // The under-eye outlines as rings; the cheek targets of the moves far below them.
    std::vector<float> lm(478 * 3, 0.5f);
    ring(lm, {463, 341, 256, 252, 253, 254, 339, 255, 359, 261, 347, 330, 355, 343, 357}, 0.7f,
         0.3f, 0.08f);
    ring(lm, {130, 25, 110, 24, 23, 22, 26, 112, 243, 128, 114, 126, 101, 118, 228}, 0.3f, 0.3f,
         0.08f);
    for (int k : {448, 449, 450, 451, 452}) put(lm, k, 0.7f, 0.95f);
    for (int k : {229, 230, 231, 232, 233}) put(lm, k, 0.3f, 0.95f);
    // 228 belongs to the right outline and is a target too.
    const cv::Mat left = drawn(200, 200, lm, retouch::FEATURE_UNDER_EYE);
    const cv::Mat right = drawn(200, 200, lm, retouch::FEATURE_UNDER_EYE, nullptr, true);
    const cv::Mat plain = drawn(200, 200, lm, RETOUCH_FEATURE(4));
    const cv::Mat negative = drawn(200, 200, lm, RETOUCH_FEATURE(-1));
    const cv::Mat above = drawn(200, 200, lm, RETOUCH_FEATURE(9));
    // Untweaked: the left ring only.
    EXPECT_EQ(plain.at<uint8_t>(60, 140), 0);
    EXPECT_EQ(plain.at<uint8_t>(60, 60), 255);
    EXPECT_EQ(plain.at<uint8_t>(110, 140), 255);
    EXPECT_EQ(cv::norm(plain, negative, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(plain, above, cv::NORM_INF), 0);
    // Tweaked: the left outline reaches down toward its targets, the other eye stays clear.
    EXPECT_EQ(left.at<uint8_t>(60, 140), 0);
    EXPECT_EQ(left.at<uint8_t>(110, 140), 0);
    EXPECT_EQ(left.at<uint8_t>(60, 60), 255);
    EXPECT_EQ(right.at<uint8_t>(110, 60), 0);
    EXPECT_EQ(right.at<uint8_t>(60, 140), 255);
    EXPECT_GT(cv::countNonZero(plain), cv::countNonZero(left));
}

TEST(FaceFeatures, LowerFaceClosesOnTheSideRightOfTheNoseLine) {
    // The nose line through the centre at direction d (y downward): the feature covers the
    // side at d + 90 degrees, whichever corner order d selects.
    for (int d : {0, 30, 44, 45, 90, 134, 135, 180, 224, 225, 270, 315, 316, 350}) {
        SCOPED_TRACE(d);
        const double a = (d + 0.5) * 3.14159265358979 / 180;
        const float ux = float(std::cos(a)), uy = float(std::sin(a));
        std::vector<float> lm(478 * 3, 0.5f);
        const int line[] = {132, 213, 207, 206, 97, 94, 326, 426, 427, 433, 361};
        for (int i = 0; i < 11; ++i) {
            const float t = -0.3f + 0.06f * float(i);
            put(lm, line[i], 0.5f + t * ux, 0.5f + t * uy);
        }
        const cv::Mat m = drawn(200, 200, lm, retouch::FEATURE_LOWER_FACE);
        const cv::Point inside(int(100 - 60 * uy), int(100 + 60 * ux));
        const cv::Point outside(int(100 + 60 * uy), int(100 - 60 * ux));
        EXPECT_EQ(m.at<uint8_t>(inside), 0);
        EXPECT_EQ(m.at<uint8_t>(outside), 255);
    }
}

TEST(FaceFeatures, CropMappingMatchesTheWholeImageAndClampsAtTheBorder) {
    // Mouth ring centred at (200, 150) of a 400 x 300 image, radius 40 pixels.
    std::vector<float> lm(478 * 3, 0.5f);
    ring(lm, {78,  191, 80,  81,  82,  13, 312, 311, 310, 415,
              308, 325, 319, 403, 316, 15, 86,  179, 89,  96},
         0.5f, 0.5f, 0.1f);
    const cv::Mat whole = drawn(400, 300, lm, retouch::FEATURE_MOUTH);
    // Crop (120, 90) to (320, 250) at half scale: 100 x 80 mask pixels.
    retouch::CropScaleData crop;
    crop.left = 120;
    crop.top = 90;
    crop.rightMargin = 80;
    crop.bottomMargin = 50;
    crop.scale = 0.5f;
    const cv::Mat small = drawn(100, 80, lm, retouch::FEATURE_MOUTH, &crop);
    cv::Mat expected;
    cv::resize(whole(cv::Rect(120, 90, 200, 160)), expected, cv::Size(100, 80), 0, 0,
               cv::INTER_AREA);
    cv::Mat diff;
    cv::absdiff(small, expected, diff);
    EXPECT_LT(cv::countNonZero(diff > 128), 40);
    EXPECT_EQ(small.at<uint8_t>(30, 40), 0);  // image (200, 150)

    // A crop that cuts through the ring: points beyond it are held on the mask's edge, so the
    // fill runs up to the last column.
    crop.left = 200;
    crop.rightMargin = 0;
    crop.scale = 1.0f;
    const cv::Mat cut = drawn(200, 160, lm, retouch::FEATURE_MOUTH, &crop);
    EXPECT_EQ(cut.at<uint8_t>(60, 0), 0);
    EXPECT_EQ(cut.at<uint8_t>(60, 30), 0);
    EXPECT_EQ(cut.at<uint8_t>(60, 60), 255);
}

TEST(FaceFeatures, EyeMaskIsBlurredAndLightenedByTheFactor) {
    std::vector<float> lm(478 * 3, 0.5f);
    ring(lm, {33, 246, 161, 160, 159, 158, 157, 173, 133, 155, 154, 153, 145, 144, 163, 7}, 0.3f,
         0.5f, 0.1f);
    ring(lm, {362, 398, 384, 385, 386, 387, 388, 466, 263, 249, 390, 373, 374, 380, 381, 382}, 0.7f,
         0.5f, 0.1f);
    const cv::Mat sharp = drawn(200, 100, lm, retouch::FEATURE_EYE);
    EXPECT_EQ(sharp.at<uint8_t>(50, 60), 0);
    EXPECT_EQ(sharp.at<uint8_t>(50, 140), 255);
    EXPECT_EQ(drawn(200, 100, lm, retouch::FEATURE_EYE, nullptr, true).at<uint8_t>(50, 140), 0);
    // Face length 600 and radius 30: a 15 x 15 box.
    cv::Mat expected;
    cv::boxFilter(sharp, expected, -1, cv::Size(15, 15));
    const cv::Mat blurred = drawn(200, 100, lm, retouch::FEATURE_EYE, nullptr, false, 30, 600);
    EXPECT_EQ(cv::norm(blurred, expected, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(drawn(200, 100, lm, retouch::FEATURE_EYE, nullptr, false, 30, 600, 0.999f),
                       expected, cv::NORM_INF),
              0);
    const cv::Mat half = drawn(200, 100, lm, retouch::FEATURE_EYE, nullptr, false, 0, 0, 0.5f);
    EXPECT_EQ(half.at<uint8_t>(50, 60), 128);
    EXPECT_EQ(half.at<uint8_t>(50, 140), 255);
    EXPECT_EQ(
        cv::countNonZero(drawn(200, 100, lm, retouch::FEATURE_EYE, nullptr, false, 0, 0, 0) == 255),
        200 * 100);
}

TEST(FaceFeatures, MaskBlurSideGrowsWithTheFace) {
    struct Case {
        float faceLength;
        int radius;
        int side;  // 0: no blur
    } cases[] = {{600, 30, 15}, {100, 10, 0}, {240, 10, 3},
                 {200, 10, 0},  {2400, 3, 7}, {600, -30, 0}};
    cv::Mat source(40, 60, CV_8UC1, cv::Scalar(255));
    cv::rectangle(source, cv::Rect(20, 10, 15, 12), cv::Scalar(0), cv::FILLED);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faceLength);
        cv::Mat m = source.clone();
        retouch::blurMaskOpenCV(m.data, 60, 40, c.faceLength, c.radius);
        cv::Mat expected = source.clone();
        if (c.side) cv::boxFilter(source, expected, -1, cv::Size(c.side, c.side));
        EXPECT_EQ(cv::norm(m, expected, cv::NORM_INF), 0);
    }
}

TEST(FaceFeatures, FacePartsAndVisibleEarsOfASyntheticFace) {
    // Face centred at (200, 200) of a 400 x 400 image, half sizes 100 x 130.
    std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.25f, 0.325f);
    ring(lm, {226, 247, 30, 29, 27, 28, 56, 190, 244, 112, 26, 22, 23, 24, 110, 25}, 0.4125f,
         0.435f, 0.04f);
    const cv::Mat parts = drawn(400, 400, lm, retouch::FEATURE_FACE_PARTS);
    EXPECT_EQ(parts.at<uint8_t>(174, 165), 0);  // right eye area
    EXPECT_EQ(parts.at<uint8_t>(20, 20), 255);

    // Nose tip (5) in the middle: both ears show, each band lies just outside the face edge.
    put(lm, 5, 0.5f, 0.5f);
    const cv::Mat ears = drawn(400, 400, lm, retouch::FEATURE_EARS);
    EXPECT_EQ(ears.at<uint8_t>(200, 200 + 100 + 12), 0);
    EXPECT_EQ(ears.at<uint8_t>(200, 200 - 100 - 12), 0);
    EXPECT_EQ(ears.at<uint8_t>(200, 200), 255);
    EXPECT_EQ(ears.at<uint8_t>(200, 399), 255);
    // Face turned: the nose near the face's left edge (454) hides that ear.
    put(lm, 5, 0.72f, 0.5f);
    const cv::Mat turned = drawn(400, 400, lm, retouch::FEATURE_EARS);
    EXPECT_EQ(turned.at<uint8_t>(200, 200 + 100 + 12), 255);
    EXPECT_GT(cv::countNonZero(turned == 0), 0);
    bool left = true, right = false;
    retouch::getEarVisible(lm.data(), &left, &right);
    EXPECT_FALSE(left);
    EXPECT_TRUE(right);
}
