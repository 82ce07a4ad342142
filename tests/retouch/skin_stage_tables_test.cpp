// Path and size choices of skin smoothing and blemish removal, and the blemish building blocks.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "blemish.h"
#include "skin_smoothing.h"

namespace {

TEST(SkinSmoothingChoices, PathsAndColourWidthsFollowTheFaceWidth) {
    DEBUGRETOUCHParam tuning;
    tuning.tuningPercent = 50;
    // Without tuning, the colour width is half the columns, truncated and capped at 1500: 999
    // gives 499 and 6000 gives 1500, not 3000. Several resolutions start at 1000 columns, and z
    // goes from 2 to 4 at 2000. With tuning, the colour width is the full width and the
    // single-resolution path is taken even at 3000 columns.
    const struct {
        int columns;
        bool tuned;
        bool multi;
        int z;
        int colour;
    } cases[] = {
        {999, false, false, 2, 499},  {1000, false, true, 2, 500},  {1999, false, true, 2, 999},
        {2000, false, true, 4, 1000}, {800, false, false, 2, 400},  {2400, false, true, 4, 1200},
        {6000, false, true, 4, 1500}, {3000, true, false, 4, 3000}, {800, true, false, 2, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << (c.tuned ? " tuned" : ""));
        const retouch::SmoothingPath p =
            retouch::smoothingPath(c.columns, c.columns, c.tuned ? &tuning : nullptr);
        EXPECT_EQ(p.multiResolution, c.multi);
        // z matters only to the multi-resolution path, so its value in the other rows is not
        // checked.
        if (c.multi) {
            EXPECT_EQ(p.z, c.z);
        }
        EXPECT_EQ(p.colourColumns, c.colour);
        // The scale comes from the truncated width, 499 / 999 in the first row, not from a fixed
        // half.
        EXPECT_FLOAT_EQ(p.colourScale, float(c.colour) / float(c.columns));
    }
}

TEST(SkinSmoothingChoices, KernelSizes) {
    // Here a = faceScale * workScale / 2000. The larger rows fit 3a, 9a, 17a and 35a, truncated
    // and made odd: a = 2 gives 6, 18, 34, 70 and so 7, 19, 35, 71. At a = 0.1 the two widest
    // kernels stop at 3 and 7.
    const struct {
        float faceScale, workScale;
        int k0, k1, k2, k3;
    } cases[] = {
        {1000, 1, 1, 5, 9, 17},      // a = 0.5
        {200, 1, 1, 1, 3, 7},        // a below 1/9: the smallest kernels
        {4000, 1, 7, 19, 35, 71},    // a = 2
        {4000, 0.5f, 3, 9, 17, 35},  // a shrunk face: a = 1
    };
    for (const auto& c : cases) {
        const retouch::SmoothingKernels k = retouch::smoothingKernels(c.faceScale, c.workScale);
        EXPECT_EQ(k.k0, c.k0) << c.faceScale;
        EXPECT_EQ(k.k1, c.k1) << c.faceScale;
        EXPECT_EQ(k.k2, c.k2) << c.faceScale;
        EXPECT_EQ(k.k3, c.k3) << c.faceScale;
    }
}

TEST(BlemishChoices, EyeSizeRowsAndWorkingScale) {
    // The raw size is multiplied by the scale and then truncated: 40.7 * 0.5 = 20.35 gives 20. The
    // rows change at 10, 17 and 35, and the threshold is 130 in the second one and 132 elsewhere.
    const struct {
        double raw, scale;
        int eye, small, medium, threshold;
    } cases[] = {
        {9.9, 1, 9, 1, 9, 132},      {10, 1, 10, 3, 17, 130}, {16, 1, 16, 3, 17, 130},
        {17, 1, 17, 5, 35, 132},     {34, 1, 34, 5, 35, 132}, {35, 1, 35, 7, 71, 132},
        {40.7, 0.5, 20, 5, 35, 132},  // a 2400-wide face worked at 1200: halved first
        {19.9, 0.5, 9, 1, 9, 132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << " x " << c.scale);
        const retouch::BlemishScales s = retouch::blemishScales(c.raw, c.scale);
        EXPECT_EQ(s.eyeSize, c.eye);
        EXPECT_EQ(s.smallMedian, c.small);
        EXPECT_EQ(s.mediumMedian, c.medium);
        EXPECT_EQ(s.threshold, c.threshold);
    }
    EXPECT_EQ(retouch::scaleMedianSize(17, 50), 17);
    // Percent 50 is neutral, while 100 gives half as much again: 17 * 1.5 = 25.5, hence 25. Median
    // sizes must stay odd.
    EXPECT_EQ(retouch::scaleMedianSize(17, 100), 25);
}

TEST(BlemishBlobs, AreaLimitsSplitBlobsIntoClasses) {
    const retouch::BlobLimits l20 = retouch::blobLimits(20, true);
    EXPECT_EQ(l20.a0, 29);
    EXPECT_EQ(l20.a1, 104);
    EXPECT_EQ(l20.a2, 400);
    // Red blobs get wider limits than lightness blobs: the largest area is 2 * 20 * 20 = 800
    // against 20 * 20 = 400.
    const retouch::BlobLimits r20 = retouch::blobLimits(20, false);
    EXPECT_EQ(r20.a0, 70);
    EXPECT_EQ(r20.a1, 220);
    EXPECT_EQ(r20.a2, 800);

    // Eye size 27: lightness A0 = 49 = the contour area of an 8 x 8 square, A1 = 186, A2 = 729.
    auto classes = [](int side, int minArea, bool luminance) {
        cv::Mat c = cv::Mat::zeros(60, 60, CV_8UC1);
        c(cv::Rect(20, 20, side, side)).setTo(255);
        cv::Mat s, m, l;
        retouch::blemishFilterCandidateBlobs(c, s, m, l, 27, minArea, luminance, false, nullptr);
        return std::vector<bool>{cv::countNonZero(s) > 0, cv::countNonZero(m) > 0,
                                 cv::countNonZero(l) > 0};
    };
    using V = std::vector<bool>;
    EXPECT_EQ(classes(8, 25, true), V({true, false, false}));    // area 49 = A0: small
    EXPECT_EQ(classes(9, 25, true), V({false, true, false}));    // area 64: medium
    EXPECT_EQ(classes(8, 49, true), V({false, false, false}));   // area = minArea: gone
    EXPECT_EQ(classes(1, 25, true), V({true, true, true}));      // area 0: stays everywhere
    EXPECT_EQ(classes(16, 25, true), V({false, false, true}));   // area 225: large, side 15
    EXPECT_EQ(classes(30, 25, true), V({false, false, false}));  // area 841 > A2: gone
    EXPECT_EQ(classes(9, 25, false), V({true, false, false}));   // red: A0 = 111
    // A thin line fails the shape test in its class.
    cv::Mat line = cv::Mat::zeros(60, 60, CV_8UC1);
    // The contour area is 49 * 1 = 49, above the minimum of 9 and within the limits, so its size
    // cannot be what removes it.
    line(cv::Rect(5, 20, 50, 2)).setTo(255);
    cv::Mat s, m, l;
    retouch::blemishFilterCandidateBlobs(line, s, m, l, 27, 9, true, false, nullptr);
    EXPECT_EQ(cv::countNonZero(s) + cv::countNonZero(m) + cv::countNonZero(l), 0);
}

TEST(BlemishRepair, OnlyMaskedPixelsMoveTowardsTheMedian) {
    cv::Mat channel(40, 40, CV_8UC1, cv::Scalar(150));
    channel(cv::Rect(18, 18, 4, 4)).setTo(60);  // a dark spot
    // The clone keeps the circle out of the zero mask, which is passed for the two other masks.
    cv::Mat zero = cv::Mat::zeros(channel.size(), CV_8UC1), final3 = zero.clone();
    cv::circle(final3, {20, 20}, 5, 255, cv::FILLED);
    cv::Mat out;
    retouch::blemishFilterChannel(channel, out, nullptr, nullptr, nullptr, zero, zero, final3, 9,
                                  60);
    // The gap to the skin is 150 - 60 = 90, and 60 % of it is 54, so about 114 is expected; 100
    // leaves some room.
    EXPECT_GT(out.at<uint8_t>(20, 20), 60 + 40);  // 60 % of the way to the median skin
    EXPECT_EQ(cv::countNonZero((out != channel) & (final3 == 0)), 0);
    retouch::blemishFilterChannel(channel, out, nullptr, nullptr, nullptr, zero, zero, final3, 9,
                                  0);  // strength 1 gives percent 0: nothing moves
    EXPECT_EQ(cv::countNonZero(out != channel), 0);

    cv::Mat base(1, 3, CV_8UC1, cv::Scalar(100)), over(1, 3, CV_8UC1, cv::Scalar(201)), mixed;
    const uint8_t m[3] = {0, 128, 255};
    // The Mat wraps the array without copying, and its constructor wants a non-const pointer,
    // hence the cast; the mask is an input here.
    retouch::mixGrayMatsWithMask(base, over, cv::Mat(1, 3, CV_8UC1, const_cast<uint8_t*>(m)),
                                 mixed);
    EXPECT_EQ(mixed.at<uint8_t>(0, 0), 100);
    // 100 + 101 * 128 / 255 = 150.7, which rounding would turn into 151.
    EXPECT_EQ(mixed.at<uint8_t>(0, 1), 150);  // truncated
    EXPECT_EQ(mixed.at<uint8_t>(0, 2), 201);
}

}  // namespace
