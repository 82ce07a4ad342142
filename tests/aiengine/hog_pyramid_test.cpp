// The HOG detector's pyramid step of its AVX2 build against dlib's pyramid_down<6>, to the
// bit, on real photographs through their pyramid levels and on generated pictures of tiny, odd
// and one-pixel sizes, flat and with the extremes 0 and 255 side by side, and a lone pixel
// whose weight shows the rounding.
#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "avx2_module_test.h"
#include "face_detector.h"
#include "face_landmarks.h"

namespace {

using Picture = dlib::array2d<unsigned char>;

cv::Mat view(Picture& picture) {
    if (picture.size() == 0) return cv::Mat();
    return cv::Mat(int(picture.nr()), int(picture.nc()), CV_8UC1, &picture[0][0],
                   size_t(dlib::width_step(picture)));
}

// The first differing pixel of two pictures, or "" when they are the same size and the same.
std::string difference(const Picture& a, const Picture& b) {
    if (a.nr() != b.nr() || a.nc() != b.nc())
        return "size " + std::to_string(a.nc()) + " x " + std::to_string(a.nr()) + " against " +
               std::to_string(b.nc()) + " x " + std::to_string(b.nr());
    long differing = 0;
    std::string first;
    for (long r = 0; r < a.nr(); ++r)
        for (long c = 0; c < a.nc(); ++c)
            if (a[r][c] != b[r][c] && differing++ == 0)
                first = "row " + std::to_string(r) + ", column " + std::to_string(c) + ": " +
                        std::to_string(int(a[r][c])) + " against " + std::to_string(int(b[r][c]));
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, the first at " + first + " of " +
           std::to_string(a.nc()) + " x " + std::to_string(a.nr());
}

// The AVX2 build's step of `grey` against dlib's pyramid_down<6> here and in that build; the
// build's picture in `own`.
void expectDlibsStep(const cv::Mat& grey, const std::string& what, Picture& own) {
    SCOPED_TRACE(what + " (" + std::to_string(grey.cols) + " x " + std::to_string(grey.rows) + ")");
    Picture dlibs, moduleDlibs;
    dlib::pyramid_down<6>()(dlib::cv_image<unsigned char>(grey), dlibs);
    bool ownStep = false, dlibsStep = true;
    ASSERT_TRUE(lmvfaces::hogPyramidDown(grey, true, false, own, &ownStep));
    ASSERT_TRUE(lmvfaces::hogPyramidDown(grey, true, true, moduleDlibs, &dlibsStep));
    EXPECT_TRUE(ownStep) << "made by dlib's step";
    EXPECT_FALSE(dlibsStep);
    EXPECT_EQ(difference(own, dlibs), "");
    EXPECT_EQ(difference(moduleDlibs, dlibs), "");
    if (own.size() > 0 && own.nr() == dlibs.nr() && own.nc() == dlibs.nc()) {
        for (long r = 0; r < own.nr(); ++r)
            ASSERT_EQ(std::memcmp(&own[r][0], &dlibs[r][0], size_t(own.nc())), 0) << "row " << r;
    }
}

class HogPyramid : public AVX2ModuleTest {};

// Real photographs at their own size and smaller (a 512-pixel square searched for faces of 32
// pixels is 1280 a side), whole and as a window of a larger picture (rows further apart than
// its width), each step from the one before down to a few pixels.
TEST_F(HogPyramid, RealPhotographsThroughTheirLevelsAreDlibsPictures) {
    const char* const photos[] = {
        "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg",
        "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
    };
    size_t steps = 0;
    for (const char* photo : photos) {
        const cv::Mat read = cv::imread(photo, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(read.empty()) << photo << " (plasma-workspace-wallpapers, opencv-doc)";
        std::vector<std::pair<std::string, cv::Mat>> starts;
        for (const cv::Size size : {read.size(), cv::Size(1280, 1280), cv::Size(1001, 643),
                                    cv::Size(517, 333), cv::Size(97, 61)}) {
            cv::Mat resized;
            cv::resize(read, resized, size, 0, 0, cv::INTER_AREA);
            starts.emplace_back("resized", resized);
        }
        starts.emplace_back("window", read(cv::Rect(13, 7, read.cols / 2 + 3, read.rows / 2 + 1)));
        for (const auto& [kind, start] : starts) {
            cv::Mat grey = start;
            Picture own;
            for (int level = 1; grey.cols >= 1 && grey.rows >= 1; ++level) {
                expectDlibsStep(
                    grey, std::string(photo) + ", " + kind + ", level " + std::to_string(level),
                    own);
                if (HasFatalFailure()) return;
                ++steps;
                Picture next;
                dlib::swap(next, own);
                grey = view(next).clone();
            }
        }
    }
    EXPECT_GE(steps, 150u);
}

// Generated pictures: every width and height up to past two groups of eight columns, one pixel
// wide or high, odd sizes, random pixels, flat 0 and 255, and 0 beside 255 in stripes and
// checks (where the weights' rounding shows most).
TEST_F(HogPyramid, GeneratedPicturesOfEverySmallSizeAreDlibsPictures) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<cv::Size> sizes;
    for (int cols = 1; cols <= 40; ++cols)
        for (int rows : {1, 2, 3, 7, 13}) sizes.emplace_back(cols, rows);
    for (int rows = 1; rows <= 40; ++rows) sizes.emplace_back(rows % 2 ? 19 : 1, rows);
    for (const cv::Size size : {cv::Size(1, 1000), cv::Size(1000, 1), cv::Size(1001, 7),
                                cv::Size(257, 255), cv::Size(4099, 3), cv::Size(63, 129)})
        sizes.push_back(size);
    const char* const kinds[] = {"random", "0", "255", "stripes", "checks"};
    for (const cv::Size size : sizes)
        for (int kind = 0; kind < 5; ++kind) {
            cv::Mat grey(size, CV_8UC1);
            for (int r = 0; r < grey.rows; ++r)
                for (int c = 0; c < grey.cols; ++c) {
                    const int v = kind == 0   ? byte(random)
                                  : kind == 1 ? 0
                                  : kind == 2 ? 255
                                  : kind == 3 ? (c % 2 ? 255 : 0)
                                              : ((r + c) % 2 ? 255 : 0);
                    grey.at<unsigned char>(r, c) = (unsigned char)v;
                }
            Picture own;
            expectDlibsStep(grey, kinds[kind], own);
            if (HasFatalFailure()) return;
        }
}

// One pixel of 1 or 2 in a picture of zeros, at every place of it: at these sizes one of dlib's
// weights is the float just under one half, whose value + 0.5 is under 1 in double (pixel 0)
// and 1 in float.
TEST_F(HogPyramid, APixelAloneWeightedJustUnderAHalfRoundsAsDlibRounds) {
    const struct { int cols, rows, value; } cases[] = {{8, 98, 1}, {8, 251, 1}, {8, 463, 2}};
    for (const auto& one : cases)
        for (int r = 0; r < one.rows; ++r)
            for (int c = 0; c < one.cols; ++c) {
                cv::Mat grey(one.rows, one.cols, CV_8UC1, cv::Scalar(0));
                grey.at<unsigned char>(r, c) = (unsigned char)one.value;
                Picture own;
                expectDlibsStep(grey,
                                std::to_string(one.value) + " at row " + std::to_string(r) +
                                    ", column " + std::to_string(c),
                                own);
                if (HasFailure()) return;
            }
}

}  // namespace
