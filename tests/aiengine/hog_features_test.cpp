// The HOG detector's feature extraction of its AVX2 build against dlib's own extractor (in its
// plain build and in the AVX2 one), to the bit: on real photographs at several sizes, on their
// pyramid levels and on bands of rows as the search extracts them, and on generated pictures
// (every width the vectors leave a remainder of, flat and extreme ones, pictures too small for
// features, and every gradient there is).
#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/opencv/to_open_cv.h>
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "avx2_module_test.h"
#include "face_detector.h"
#include "face_landmarks.h"

namespace {

using Features = dlib::array<dlib::array2d<float>>;

// `got` has `want`'s planes, of their sizes, every value the same to the bit.
void expectSamePlanes(const Features& want, const Features& got, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.size(), want.size());
    long differing = 0, firstPlane = -1, firstRow = -1, firstCol = -1;
    for (size_t p = 0; p < want.size(); ++p) {
        ASSERT_EQ(got[p].nr(), want[p].nr()) << "plane " << p;
        ASSERT_EQ(got[p].nc(), want[p].nc()) << "plane " << p;
        for (long r = 0; r < want[p].nr(); ++r)
            for (long c = 0; c < want[p].nc(); ++c)
                if (std::memcmp(&got[p][r][c], &want[p][r][c], sizeof(float)) != 0 &&
                    differing++ == 0) {
                    firstPlane = long(p);
                    firstRow = r;
                    firstCol = c;
                }
    }
    EXPECT_EQ(differing, 0) << "first in plane " << firstPlane << " at row " << firstRow
                            << ", column " << firstCol << " of " << (want.size() ? want[0].nr() : 0)
                            << " x " << (want.size() ? want[0].nc() : 0);
}

// The features of `grey` (or of the band of it) by the AVX2 build's own extraction and by
// dlib's in that build, against dlib's in the plain build, of the picture as it comes and
// copied; the size of dlib's planes (feature cells and padding).
long expectSameFeatures(const cv::Mat& grey, const dlib::rectangle& band, const std::string& what) {
    long size = 0;
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(what + (copied ? ", copied" : ", as it comes"));
        Features plain;
        EXPECT_TRUE(lmvfaces::hogFeatures(grey, band, copied, false, true, plain));
        EXPECT_EQ(plain.size(), 31u);
        for (const bool dlibs : {false, true}) {
            Features wide;
            EXPECT_TRUE(lmvfaces::hogFeatures(grey, band, copied, true, dlibs, wide));
            expectSamePlanes(plain, wide,
                             dlibs ? "dlib's extractor in the AVX2 build" : "the AVX2 build's own");
        }
        size = plain.size() ? long(plain[0].size()) : 0;
    }
    return size;
}

std::string sizeOf(const cv::Mat& m) {
    return std::to_string(m.cols) + " x " + std::to_string(m.rows);
}

class HogFeatures : public AVX2ModuleTest {};

cv::Mat readGrey(const char* photo) {
    const cv::Mat read = cv::imread(photo, cv::IMREAD_GRAYSCALE);
    EXPECT_FALSE(read.empty()) << photo << " (opencv-doc, plasma-workspace-wallpapers)";
    return read;
}

// Real photographs at their own size and smaller, each also as a region of a larger picture
// (rows further apart than they are wide), and the pyramid levels the detector makes of them.
TEST_F(HogFeatures, RealPhotographsAndTheirPyramidLevelsExtractAsDlibExtracts) {
    const char* const photos[] = {
        "/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg",
        "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
    };
    size_t levels = 0;
    for (const char* photo : photos) {
        const cv::Mat read = readGrey(photo);
        if (read.empty()) continue;
        for (const int width : {read.cols, 1280, 517, 333}) {
            cv::Mat grey;
            cv::resize(read, grey, cv::Size(width, width * read.rows / read.cols), 0, 0,
                       cv::INTER_AREA);
            const std::string what = std::string(photo) + " at " + sizeOf(grey);
            expectSameFeatures(grey, dlib::rectangle(), what);
            cv::Mat framed(grey.rows + 9, grey.cols + 13, CV_8UC1, cv::Scalar(77));
            grey.copyTo(framed(cv::Rect(5, 3, grey.cols, grey.rows)));
            expectSameFeatures(framed(cv::Rect(5, 3, grey.cols, grey.rows)), dlib::rectangle(),
                               what + " in a larger picture");
            if (width != 1280) continue;
            dlib::array2d<unsigned char> level;
            dlib::assign_image(level, dlib::cv_image<unsigned char>(grey));
            const dlib::pyramid_down<6> down;
            while (level.nc() >= 40 && level.nr() >= 40) {
                dlib::array2d<unsigned char> smaller;
                down(level, smaller);
                dlib::swap(level, smaller);
                const cv::Mat picture = dlib::toMat(level);
                expectSameFeatures(picture, dlib::rectangle(), what + ", level " + sizeOf(picture));
                ++levels;
            }
        }
    }
    EXPECT_GE(levels, 20u);
}

// Bands of rows as the search extracts a large level's (from a cell's edge, the whole width),
// and bands starting anywhere, of any width.
TEST_F(HogFeatures, BandsOfAPictureExtractAsDlibExtracts) {
    const cv::Mat read = readGrey("/usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg");
    if (read.empty()) return;
    cv::Mat grey;
    cv::resize(read, grey, cv::Size(1283, 803), 0, 0, cv::INTER_AREA);
    const long nc = grey.cols, nr = grey.rows;
    const dlib::rectangle bands[] = {
        dlib::rectangle(0, 0, nc - 1, 8 * 20 - 1),
        dlib::rectangle(0, 8 * 18, nc - 1, 8 * 44 - 1),
        dlib::rectangle(0, 8 * 60, nc - 1, nr - 1),
        dlib::rectangle(0, 8 * 97, nc - 1, nr - 1),
        dlib::rectangle(3, 5, 3 + 201 - 1, 5 + 97 - 1),
        dlib::rectangle(11, 1, nc - 1, 300),
        dlib::rectangle(1, 77, 1 + 20 - 1, 77 + 20 - 1),
        dlib::rectangle(nc - 27, nr - 31, nc - 1, nr - 1),
    };
    for (const dlib::rectangle& band : bands) {
        std::ostringstream what;
        what << "band " << band << " of " << sizeOf(grey);
        EXPECT_GT(expectSameFeatures(grey, band, what.str()), 0) << what.str();
    }
}

// Generated pictures of every width from the smallest with features to several vectors (each
// number of pixels past the last full vector), noise, flat areas with no gradient at all, the
// extremes 0 and 255 side by side, ramps; and pictures too small for any feature cell.
TEST_F(HogFeatures, GeneratedPicturesExtractAsDlibExtracts) {
    std::mt19937 random(23);
    auto noise = [&random](int rows, int cols, int low, int high) {
        cv::Mat m(rows, cols, CV_8UC1);
        std::uniform_int_distribution<int> value(low, high);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) m.at<uchar>(r, c) = uchar(value(random));
        return m;
    };
    struct Case {
        std::string name;
        cv::Mat picture;
    };
    std::vector<Case> cases;
    for (int cols = 20; cols <= 60; ++cols)
        cases.push_back({"noise", noise(cols % 3 ? 21 + cols % 11 : 44, cols, 0, 255)});
    cases.push_back({"soft noise", noise(97, 131, 120, 136)});
    cases.push_back({"zeros", cv::Mat(45, 67, CV_8UC1, cv::Scalar(0))});
    cases.push_back({"255s", cv::Mat(45, 67, CV_8UC1, cv::Scalar(255))});
    {
        cv::Mat flat(64, 83, CV_8UC1, cv::Scalar(128));
        noise(20, 30, 0, 255).copyTo(flat(cv::Rect(30, 22, 30, 20)));
        cases.push_back({"flat with a noisy patch", flat});
    }
    {
        cv::Mat board(51, 77, CV_8UC1);
        for (int r = 0; r < board.rows; ++r)
            for (int c = 0; c < board.cols; ++c)
                board.at<uchar>(r, c) = uchar(((r / 3 + c / 2) % 2) ? 255 : 0);
        cases.push_back({"0 and 255 in a board", board});
        cases.push_back({"0 and 255 at random", noise(49, 75, 0, 1) * 255});
    }
    {
        cv::Mat ramps(60, 90, CV_8UC1);
        for (int r = 0; r < ramps.rows; ++r)
            for (int c = 0; c < ramps.cols; ++c)
                ramps.at<uchar>(r, c) = uchar(r < 30 ? c * 255 / 89 : (r * 7 + c * 3) % 256);
        cases.push_back({"ramps", ramps});
    }
    for (const auto& [name, picture] : cases)
        expectSameFeatures(picture, dlib::rectangle(), name + " " + sizeOf(picture));

    // Too few cells for a feature cell (fewer than 20 pixels either way: under three cells);
    // 20 x 20 is the smallest with one.
    for (const auto& [rows, cols] : std::vector<std::pair<int, int>>{
             {1, 1}, {3, 3}, {19, 200}, {200, 19}, {11, 11}, {19, 19}, {2, 40}, {20, 20}}) {
        const cv::Mat picture = noise(rows, cols, 0, 255);
        const long size = expectSameFeatures(picture, dlib::rectangle(), "tiny " + sizeOf(picture));
        // A plane of 10 x 10: one feature cell and the padding round it.
        EXPECT_EQ(size, rows == 20 ? 10 * 10 : 0) << sizeOf(picture);
    }
}

// A picture in which every gradient (gx, gy), each -255 ... 255, appears once, alone at the
// middle of a cell of its own, so that a gradient snapped to any other orientation moves its
// cell's features; and a picture three columns past the last full vector, where each gradient
// appears at the first of those columns every three rows.
TEST_F(HogFeatures, EveryGradientSnapsToDlibsOrientation) {
    constexpr int kRange = 2 * 255 + 1;
    // The pixels around (r, c): right - left = gx, below - above = gy.
    auto place = [](cv::Mat& m, int r, int c, int gx, int gy) {
        const int left = gx < 0 ? -gx : 0, above = gy < 0 ? -gy : 0;
        m.at<uchar>(r, c - 1) = uchar(left);
        m.at<uchar>(r, c + 1) = uchar(left + gx);
        m.at<uchar>(r - 1, c) = uchar(above);
        m.at<uchar>(r + 1, c) = uchar(above + gy);
    };
    // One cell of margin all round.
    cv::Mat cells(8 * (kRange + 2), 8 * (kRange + 2), CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < kRange; ++i)
        for (int j = 0; j < kRange; ++j)
            place(cells, 8 * (i + 1) + 4, 8 * (j + 1) + 4, i - 255, j - 255);
    expectSameFeatures(cells, dlib::rectangle(), "a gradient a cell");

    // 20 columns: the vector covers pixels 1 ... 8 and 9 ... 16, then 17 and 18 one by one.
    cv::Mat column(3 * kRange * kRange + 2, 20, CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < kRange * kRange; ++i)
        place(column, 3 * i + 1, 17, i / kRange - 255, i % kRange - 255);
    expectSameFeatures(column, dlib::rectangle(), "a gradient every three rows past the vectors");
}

}  // namespace
