/*
 * Checks how a face's vignette mask is cut when two faces overlap, and how forehead points of a
 * face outline are raised. Each vignette case builds a two-face profile from synthetic landmarks,
 * takes the region of face 0, fills a mask of that size with 255 and lets addFaceVignette clear
 * pixels in place. Single pixels or the whole mask are then inspected in region coordinates. The
 * last case needs no profile and passes landmarks and a small outline directly to expandTopHead.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <vector>

#include "retouch_precalc.h"
#include "retouch_support.h"
#include "skinmask.h"

namespace {

struct TwoFaces {
    FakeSkinSeg engine;
    RetouchPrecalc profile;
    std::vector<uint8_t> picture = std::vector<uint8_t>(size_t(400) * 300 * 3, 20);
    // Faces at x 0.4 and 0.6 of a 400 x 300 picture, overlapping in the middle.
    TwoFaces(float zA, float zB, float secondX = 0.6f) {
        // The landmarks of both faces go into one array, A before B, so index 0 is A in the
        // profile and in addFaceVignette.
        std::vector<float> lm = syntheticFace(0.4f, 0.5f, 0.15f, 0.2f, zA);
        const std::vector<float> b = syntheticFace(secondX, 0.5f, 0.15f, 0.2f, zB);
        lm.insert(lm.end(), b.begin(), b.end());
        profile.calc(4000, 3000, 2, lm.data(), nullptr, nullptr, &engine, picture.data(), 400, 300,
                     1200, 0, 0, 0);
    }
    // Turns picture fractions into mask pixels: x 0.5 is column 200 of the picture, less the left
    // edge of the region.
    cv::Point inMask(float x, float y, const cv::Rect& roi) const {
        return cv::Point(int(400 * x) - roi.x, int(300 * y) - roi.y);
    }
};

}  // namespace

TEST(FaceVignette, FaceInFrontTakesItsOvalOutOfTheOther) {
    for (bool bInFront : {true, false}) {
        SCOPED_TRACE(bInFront ? "B in front" : "A in front");
        // The face with the larger z counts as the one in front, so the two passes swap 0.0 and
        // 0.1.
        TwoFaces scene(bInFront ? 0.0f : 0.1f, bInFront ? 0.1f : 0.0f);
        ASSERT_EQ(scene.profile.getFaceCount(), 2);
        const cv::Rect roi = scene.profile.faceROI(0);
        cv::Mat mask(roi.height, roi.width, CV_8UC1, cv::Scalar(255));
        addFaceVignette(mask, roi, 0, &scene.profile, 400, 300);
        EXPECT_EQ(mask.at<uint8_t>(scene.inMask(0.35f, 0.5f, roi)), 255);  // A only
        EXPECT_EQ(mask.at<uint8_t>(scene.inMask(0.4f, 0.5f, roi) + cv::Point(-75, 0)),
                  0);  // outside A's oval
        EXPECT_EQ(mask.at<uint8_t>(scene.inMask(0.5f, 0.5f, roi)), bInFront ? 0 : 255);  // both
        EXPECT_EQ(mask.at<uint8_t>(scene.inMask(0.7f, 0.5f, roi)), 0);                   // B only
    }
}

TEST(FaceVignette, SingleOrSeparateFacesKeepTheMask) {
    TwoFaces apart(0.0f, 0.1f, 0.95f);
    const cv::Rect roi = apart.profile.faceROI(0);
    ASSERT_TRUE((roi & apart.profile.faceROI(1)).empty());
    cv::Mat mask(roi.height, roi.width, CV_8UC1, cv::Scalar(255));
    addFaceVignette(mask, roi, 0, &apart.profile, 400, 300);
    EXPECT_EQ(cv::countNonZero(mask), mask.total());  // not even cut to its own oval
}

TEST(FaceVignette, ForeheadSidePointsAreRaisedAwayFromTheIrisLine) {
    // Irises on the row y = 0.5 of a 100 x 100 picture; the forehead above.
    std::vector<float> lm(478 * 3, 0.0f);
    auto set = [&](int k, float x, float y) {
        lm[size_t(3 * k)] = x;
        lm[size_t(3 * k + 1)] = y;
    };
    set(473, 0.6f, 0.5f);
    set(468, 0.4f, 0.5f);
    set(10, 0.5f, 0.2f);
    const cv::Mat mask(100, 100, CV_8UC1, cv::Scalar(255));
    const cv::Rect roi(0, 0, 100, 100);
    const std::vector<cv::Point> hull = {{30, 50}, {50, 30}, {50, 80}};
    const std::vector<cv::Point> out = expandTopHead(hull, mask, lm.data(), roi, 100, 100);
    // The point (50, 30) lies 20 rows above the iris row 50, so a new point 20 rows higher, (50,
    // 10), is expected just before it. The points on or below the iris row gain none.
    const std::vector<cv::Point> expected = {{30, 50}, {50, 10}, {50, 30}, {50, 80}};
    EXPECT_EQ(out, expected);
}
