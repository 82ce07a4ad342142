// The HOG detector's filter pass of its AVX2 build against dlib's own filtering (its plain
// build), to the bit, on the features of real photographs' pyramid levels and on generated
// features of every width the pass's vectors leave a remainder of.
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

using Features = dlib::array<dlib::array2d<float>>;

// The detector's window is 10 x 10 cells of 8 pixels: its features are padded by 10.
constexpr int kCell = 8;
constexpr int kPadding = 10;

// Template `t`'s saliency of `feats` by the AVX2 build's own pass, by dlib's filtering in that
// build and by dlib's in the plain build: the same area and every value the same.
void expectSameSaliency(const Features& feats, size_t t, const std::string& what) {
    SCOPED_TRACE(what + ", template " + std::to_string(t));
    dlib::array2d<float> plain, own;
    dlib::rectangle plainArea, ownArea;
    ASSERT_TRUE(lmvfaces::hogSaliency(feats, t, false, true, plain, &plainArea));
    for (const bool dlibs : {false, true}) {
        SCOPED_TRACE(dlibs ? "dlib's filtering in the AVX2 build" : "the AVX2 build's own pass");
        ASSERT_TRUE(lmvfaces::hogSaliency(feats, t, true, dlibs, own, &ownArea));
        EXPECT_EQ(ownArea, plainArea);
        ASSERT_EQ(own.nr(), plain.nr());
        ASSERT_EQ(own.nc(), plain.nc());
        long differing = 0, firstRow = -1, firstCol = -1;
        for (long r = 0; r < plain.nr(); ++r)
            for (long c = 0; c < plain.nc(); ++c)
                if (std::memcmp(&own[r][c], &plain[r][c], sizeof(float)) != 0 && differing++ == 0) {
                    firstRow = r;
                    firstCol = c;
                }
        EXPECT_EQ(differing, 0) << "first at row " << firstRow << ", column " << firstCol << " of "
                                << plain.nr() << " x " << plain.nc();
    }
}

class HogFilter : public AVX2ModuleTest {
protected:
    void SetUp() override {
        AVX2ModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        templates = lmvfaces::hogTemplates();
        ASSERT_GE(templates, 1u);
    }
    size_t templates = 0;
};

// Every pyramid level of real photographs (with faces and without, and at sizes whose cell
// counts leave each remainder), as the detector extracts them, under every template.
TEST_F(HogFilter, RealPicturesPyramidLevelsFilterAsDlibFilters) {
    const char* const photos[] = {
        "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
        "/usr/share/wallpapers/Autumn/contents/images/1280x800.jpg",
        "/usr/share/doc/opencv-doc/opencv4/html/imgs.jpg",
    };
    size_t levels = 0;
    for (const char* photo : photos) {
        const cv::Mat read = cv::imread(photo, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(read.empty()) << photo << " (opencv-doc, plasma-workspace-wallpapers)";
        for (const int width : {read.cols, 517, 333}) {
            cv::Mat grey;
            cv::resize(read, grey, cv::Size(width, width * read.rows / read.cols), 0, 0,
                       cv::INTER_AREA);
            dlib::array2d<unsigned char> level;
            dlib::assign_image(level, dlib::cv_image<unsigned char>(grey));
            const dlib::pyramid_down<6> down;
            while (level.nc() >= 64 && level.nr() >= 64) {
                Features feats;
                dlib::extract_fhog_features(level, feats, kCell, kPadding, kPadding);
                const std::string what = std::string(photo) + " at " + std::to_string(level.nc()) +
                                         " x " + std::to_string(level.nr());
                for (size_t t = 0; t < templates; ++t) expectSameSaliency(feats, t, what);
                ++levels;
                dlib::array2d<unsigned char> smaller;
                down(level, smaller);
                dlib::swap(level, smaller);
            }
        }
    }
    EXPECT_GE(levels, 30u);
}

// Generated features of each width from the filters' own to past several vectors and heights
// from the filters' own up, under every template; values of every kind the pass may meet:
// positive and negative, exact zeros (the padding), tiny (subnormal sums) and large.
TEST_F(HogFilter, GeneratedFeaturesOfEveryRemainderFilterAsDlibFilters) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    auto value = [&]() -> float {
        switch (kind(random)) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return uniform(random) * 1e-39f;
            case 3:
                return uniform(random) * 1e18f;
            default:
                return uniform(random);
        }
    };
    std::vector<std::pair<long, long>> sizes;  // rows, columns
    for (long cols = 10; cols <= 35; ++cols) sizes.emplace_back(cols % 2 ? 10 : 19, cols);
    for (long rows : {11L, 12L, 13L, 14L, 27L}) sizes.emplace_back(rows, 17);
    sizes.emplace_back(60, 173);
    for (const auto& [rows, cols] : sizes) {
        Features feats;
        feats.resize(31);
        for (auto& plane : feats) {
            plane.set_size(rows, cols);
            for (long r = 0; r < rows; ++r)
                for (long c = 0; c < cols; ++c) plane[r][c] = value();
        }
        const std::string what = std::to_string(cols) + " x " + std::to_string(rows);
        for (size_t t = 0; t < templates; ++t) expectSameSaliency(feats, t, what);
    }
}

// Planes smaller than the filters have no value inside their area, in either build.
TEST_F(HogFilter, PlanesSmallerThanTheFiltersHaveAnEmptyArea) {
    for (const auto& [rows, cols] : {std::pair<long, long>{9, 30}, {30, 9}, {3, 3}, {1, 1}}) {
        Features feats;
        feats.resize(31);
        for (auto& plane : feats) {
            plane.set_size(rows, cols);
            dlib::assign_all_pixels(plane, 0.5f);
        }
        for (size_t t = 0; t < templates; ++t) {
            expectSameSaliency(feats, t, std::to_string(cols) + " x " + std::to_string(rows));
            dlib::array2d<float> out;
            dlib::rectangle area;
            ASSERT_TRUE(lmvfaces::hogSaliency(feats, t, true, false, out, &area));
            EXPECT_TRUE(area.is_empty());
        }
    }
}

}  // namespace
