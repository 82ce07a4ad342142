/*
 * Runs skin segmentation on synthetic faces over painted pictures, with a fake model that counts
 * its runs and keeps its inputs. Scene gathers landmarks, types and pixels and hands them to a
 * RetouchPrecalc, from which the tests read back face regions, the whole-picture mask, the small
 * per-face masks and the skin types. Painted colours lie clearly on one side or the other of the
 * fake model's skin threshold, so the expected mask values can be worked out by hand. The later
 * tests call the helpers directly: Lab classification, the fixed-size model call and the
 * mask-weighted histograms.
 */
#include "skinmask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "retouch_precalc.h"
#include "retouch_support.h"

namespace {

// Faces of a photograph `photoScale` times the size of the picture the masks are built from.
struct Scene {
    // Width and height belong to the picture, not the photograph: 400 x 300 at photoScale 4 stands
    // for a photograph of 1600 x 1200.
    int width, height, photoScale;
    // Landmarks of the faces one after another; entry i of `types` belongs to the i-th face, so
    // both must grow together, as count() relies on the number of types.
    std::vector<float> landmarks;
    std::vector<int> types;
    cv::Mat picture;  // 8-bit RGB

    Scene(int w, int h, int scale, cv::Scalar fill = cv::Scalar(20, 20, 20))
        : width(w), height(h), photoScale(scale), picture(h, w, CV_8UC3, fill) {}
    // A face centred at pixel (x, y) of the picture, rx and ry its half sizes in pixels.
    void addFace(float x, float y, float rx, float ry, int type = 5, float z = 0) {
        // Pixels are turned into fractions because one set of landmarks serves both sizes given to
        // calc: x = 200 in a picture 400 wide is 0.5, in the photograph too.
        const std::vector<float> lm =
            syntheticFace(x / width, y / height, rx / width, ry / height, z);
        landmarks.insert(landmarks.end(), lm.begin(), lm.end());
        types.push_back(type);
    }
    int count() const { return int(types.size()); }
    void calc(RetouchPrecalc& profile, FakeSkinSeg& engine) {
        // The last three zeros declare 8-bit samples, red first and no alpha, which has to match
        // `picture`.
        profile.calc(width * photoScale, height * photoScale, count(), landmarks.data(), nullptr,
                     types.data(), &engine, picture.data, width, height, int(picture.step[0]), 0, 0,
                     0);
    }
};

// The record is zeroed first, so a field that getFaceRect leaves alone reads as 0 and not as stack
// garbage.
int skinType(const RetouchPrecalc& profile, int face) {
    LMVFaceMeshRect rec;
    std::memset(&rec, 0, sizeof rec);
    profile.getFaceRect(face, &rec);
    return rec.skinType;
}

// Wraps the profile's own buffer without copying, taking its rows as tightly packed. The result
// must not be written to, since the const is cast away, and it is valid no longer than the buffer:
// clone it to outlive the profile.
cv::Mat wholeMask(const RetouchPrecalc& profile) {
    return cv::Mat(profile.skinMaskHeight(), profile.skinMaskWidth(), CV_8UC1,
                   const_cast<uint8_t*>(profile.skinMask()));
}

}  // namespace

TEST(SkinMask, LargeFaceIsSegmentedWithinItsRegion) {
    Scene scene(400, 300, 4);
    scene.addFace(200, 150, 50, 60);
    // Bright (skin for the model) left half of the face, and a bright patch far outside it.
    cv::rectangle(scene.picture, cv::Rect(100, 40, 100, 220), cv::Scalar(200, 150, 120),
                  cv::FILLED);
    cv::rectangle(scene.picture, cv::Rect(0, 0, 40, 40), cv::Scalar(200, 150, 120), cv::FILLED);
    FakeSkinSeg engine;
    RetouchPrecalc profile;
    scene.calc(profile, engine);
    ASSERT_TRUE(profile.filled());
    EXPECT_EQ(engine.runs, 1);
    const cv::Rect roi = profile.faceROI(0);
    // Face rectangle 100 x 120 at (150, 90), grown by 40 and 48 on each side.
    EXPECT_EQ(roi, cv::Rect(110, 42, 180, 216));
    const cv::Mat mask = wholeMask(profile);
    EXPECT_EQ(mask.size(), cv::Size(400, 300));
    EXPECT_EQ(mask.at<uint8_t>(150, 150), 255);  // bright, inside the region
    EXPECT_EQ(mask.at<uint8_t>(150, 250), 0);    // dark, inside the region
    // Column 105 was painted bright but lies left of the region's edge at 110, so segmenting
    // beyond the region would show here.
    EXPECT_EQ(mask.at<uint8_t>(150, 105), 0);    // bright, outside the region
    EXPECT_EQ(mask.at<uint8_t>(10, 10), 0);
    cv::Rect smallRect;
    float faceScale = 0;
    const cv::Mat small = profile.faceSkinMaskSmall(&smallRect, &faceScale, 0);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(smallRect, roi);
    EXPECT_EQ(small.size(), roi.size());         // below 257 on a side: not reduced
    EXPECT_NEAR(faceScale, 120.0f, 0.5f);        // forehead to chin in picture pixels
    // Coordinates now count from the region's corner (110, 42): row 133, column 60 is picture
    // pixel (170, 175), and row 108, column 140 below is (250, 150), in the dark half.
    EXPECT_EQ(small.at<uint8_t>(133, 60), 255);  // the cheek, below the ear band and the eye
    EXPECT_EQ(small.at<uint8_t>(108, 140), 0);
    EXPECT_EQ(small.at<uint8_t>(160, 40), 0);  // bright, in the region but outside the face
}

TEST(SkinMask, SixteenBitBlueFirstAndAlphaPicturesAreSegmentedAsTheirRgbCopy) {
    // Red at least 128 (skin for the fake model) in the left half of the picture only.
    const int width = 200, height = 160;
    // Centred on the colour edge at x = 100, so the face, from x = 70 to 130, has skin on its left
    // half and none on its right.
    const std::vector<float> lm = syntheticFace(0.5f, 0.5f, 0.15f, 0.2f);
    // Builds the same scene in the requested sample layout, returns its mask and hands back in
    // `out` whatever calc printed, so that a refused conversion can be told from a wrong mask.
    auto build = [&](int is16bit, int isBGR, int hasAlpha, std::string* out) {
        const int channels = hasAlpha ? 4 : 3, sample = is16bit ? 2 : 1;
        // Six spare bytes end each row, so code that assumes packed rows instead of using the
        // stride would drift sideways and change the mask.
        const int stride = width * channels * sample + 6;
        // The filler 7 remains in the low bytes of 16-bit samples, in alpha and in the row
        // padding; none of these may influence the mask.
        std::vector<uint8_t> pic(size_t(stride) * height, 7);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pic[size_t(y) * stride + size_t(x) * channels * sample];
                const uint8_t rgb[3] = {uint8_t(x < width / 2 ? 200 : 60), 90, 40};
                for (int c = 0; c < 3; ++c) {
                    // Byte offset of the channel inside the pixel. For red in 16-bit blue-first
                    // data it is 2 * 2 = 4, and the high byte goes to offset 5, giving the
                    // little-endian sample 200 * 256 + 7 = 51207.
                    const int at = (isBGR ? 2 - c : c) * sample;
                    p[at + sample - 1] = rgb[c];  // high byte (or the byte)
                }
            }
        FakeSkinSeg engine;
        RetouchPrecalc profile;
        testing::internal::CaptureStdout();
        profile.calc(width * 5, height * 5, 1, lm.data(), nullptr, nullptr, &engine, pic.data(),
                     width, height, stride, is16bit, isBGR, hasAlpha);
        *out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(profile.filled());
        // The clone is needed because `profile`, which owns the pixels, is destroyed when the
        // lambda returns.
        return wholeMask(profile).clone();
    };
    std::string out;
    const cv::Mat reference = build(0, 0, 0, &out);
    // Guards the comparisons below: if the reference were empty, layouts that produce no mask at
    // all would match it.
    ASSERT_GT(cv::countNonZero(reference), 0);
    // The eight columns right of the colour edge are left out, so a slight smear of the edge is
    // tolerated.
    EXPECT_EQ(cv::countNonZero(reference(cv::Rect(width / 2 + 8, 0, width / 2 - 8, height))), 0);
    for (const Layout& layout : convertedLayouts()) {
        const int is16bit = layout.is16bit, isBGR = layout.isBGR, hasAlpha = layout.hasAlpha;
        SCOPED_TRACE(testing::Message()
                     << "16-bit " << is16bit << " BGR " << isBGR << " alpha " << hasAlpha);
        const cv::Mat mask = build(is16bit, isBGR, hasAlpha, &out);
        EXPECT_EQ(out.find("FAILED fill256x256skinSegm"), std::string::npos);
        EXPECT_EQ(cv::countNonZero(mask != reference), 0);
    }
}

// Counts model runs per size class. A large face takes a run of its own, while medium and small
// ones share mosaics of their own class: four medium faces fit into one, so five need two runs,
// and one face of each class needs three.
TEST(SkinMask, SizeClassesDecideHowFacesAreSegmented) {
    // Picture 400 x 400 of a 8000 x 8000 photograph; a face of half width rx pixels has a
    // region of about 3.6 rx.
    struct Case {
        const char* name;
        std::vector<cv::Vec4f> faces;  // x, y, rx, ry
        int runs;
    } cases[] = {
        {"large alone", {{200, 200, 40, 25}}, 1},
        {"medium in a mosaic", {{200, 200, 28, 28}}, 1},
        {"too small", {{200, 200, 8, 8}}, 0},
        {"five medium",
         {{50, 50, 25, 25},
          {150, 50, 25, 25},
          {250, 50, 25, 25},
          {350, 50, 25, 25},
          {50, 200, 25, 25}},
         2},
        {"large, medium and small",
         {{100, 100, 40, 40}, {300, 100, 25, 25}, {200, 300, 12, 12}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(400, 400, 20);
        for (const cv::Vec4f& f : c.faces) scene.addFace(f[0], f[1], f[2], f[3]);
        FakeSkinSeg engine;
        RetouchPrecalc profile;
        scene.calc(profile, engine);
        EXPECT_EQ(profile.getFaceCount(), int(c.faces.size()));
        EXPECT_EQ(engine.runs, c.runs);
        for (int i = 0; i < profile.getFaceCount(); ++i) {
            const cv::Rect roi = profile.faceROI(i);
            const int side = std::max(roi.width, roi.height);
            // Region sides follow from 3.6 rx: 40 gives 144, 28 about 101, 25 gives 90, 12 about
            // 43 and 8 about 29.
            const int r = int(c.faces[size_t(i)][2]);
            // rx 40: large (128 and up); 25 or 28: medium (64 to 127); 12: small; 8: below 32
            if (r >= 40) {
                EXPECT_GE(side, 128);
            } else if (r >= 25) {
                EXPECT_GE(side, 64);
                EXPECT_LT(side, 128);
            } else if (r >= 12) {
                EXPECT_GE(side, 32);
                EXPECT_LT(side, 64);
            } else {
                EXPECT_LT(side, 32);
            }
        }
    }
}

TEST(SkinMask, SmallFacesFillMosaicSlotsDownAColumnFirst) {
    // 17 small faces: 16 in the first mosaic of 64-pixel cells, one in the second.
    Scene scene(400, 400, 20);
    // Half size 11 gives a region of about 40 pixels, inside the small class of 32 to 63. The
    // faces stand five to a row, unlike the four slots of a mosaic column, so picture order and
    // slot order cannot be confused.
    for (int i = 0; i < 17; ++i) scene.addFace(40.0f + 80 * (i % 5), 40.0f + 80 * (i / 5), 11, 11);
    for (int i = 0; i < 17; ++i) {
        const cv::Point c(40 + 80 * (i % 5), 40 + 80 * (i / 5));
        // Each square gets its own red value, 130 + i, which is above the skin threshold and also
        // tells which face landed in which slot.
        cv::rectangle(scene.picture, cv::Rect(c.x - 5, c.y - 5, 10, 10), cv::Scalar(130 + i, 0, 0),
                      cv::FILLED);
    }
    FakeSkinSeg engine;
    RetouchPrecalc profile;
    scene.calc(profile, engine);
    ASSERT_EQ(profile.getFaceCount(), 17);
    // Has to stop the test on failure, because inputs[0] and inputs[1] are read below.
    ASSERT_EQ(engine.runs, 2);
    const cv::Mat first(256, 256, CV_8UC3, engine.inputs[0].data());
    for (int q = 0; q < 16; ++q) {
        const cv::Rect roi = profile.faceROI(q);
        ASSERT_GE(std::max(roi.width, roi.height), 32);
        ASSERT_LT(std::max(roi.width, roi.height), 64);
        const cv::Point centre(40 + 80 * (q % 5), 40 + 80 * (q / 5));
        // Slots run down a column before moving right: slot 5 is column 1, row 1, at pixel (64,
        // 64).
        const cv::Point cell((q / 4) * 64, (q % 4) * 64);
        // The region is expected unscaled at the cell's top-left corner, so the face centre keeps
        // its offset from the region's corner.
        const cv::Point at = cell + (centre - roi.tl());
        EXPECT_NEAR(first.at<cv::Vec3b>(at)[0], 130 + q, 2) << "slot " << q;
    }
    // The fifth face sits in the second column, first row.
    const cv::Rect roi4 = profile.faceROI(4);
    EXPECT_NEAR(first.at<cv::Vec3b>(cv::Point(64, 0) + (cv::Point(360, 40) - roi4.tl()))[0], 134,
                2);
    const cv::Mat second(256, 256, CV_8UC3, engine.inputs[1].data());
    const cv::Rect roi16 = profile.faceROI(16);
    // Face 16 is alone in the second mosaic, in slot 0, so no cell offset is added; its red is 130
    // + 16 = 146.
    EXPECT_NEAR(second.at<cv::Vec3b>(cv::Point(120, 280) - roi16.tl())[0], 146, 2);
    // Each face's skin (its bright square) lands in the whole-picture mask.
    const cv::Mat mask = wholeMask(profile);
    // Mat::at takes the row first, so the y term i / 5 comes before the x term i % 5.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(mask.at<uint8_t>(40 + 80 * (i / 5), 40 + 80 * (i % 5)), 255) << i;
    EXPECT_EQ(mask.at<uint8_t>(0, 0), 0);
}

TEST(SkinMask, RegionsAreClampedToThePicture) {
    Scene scene(300, 200, 10);
    scene.addFace(20, 20, 30, 30);      // grows past the top-left corner
    scene.addFace(290, 190, 30, 30);    // and past the bottom-right one
    scene.addFace(1000, 1000, 30, 30);  // entirely outside the picture
    FakeSkinSeg engine;
    RetouchPrecalc profile;
    scene.calc(profile, engine);
    // The face outside the picture still counts, which keeps face indices in step with the input.
    ASSERT_EQ(profile.getFaceCount(), 3);
    // Face 0 spans -10 to 50 on both axes; grown by 24 it would start at -34 and is cut at 0.
    EXPECT_EQ(profile.faceROI(0).tl(), cv::Point(0, 0));
    const cv::Rect r1 = profile.faceROI(1);
    EXPECT_EQ(r1.br(), cv::Point(300, 200));
    EXPECT_TRUE(profile.faceROI(2).empty());
    // Null output pointers are accepted, for an empty region as well as for a filled one.
    EXPECT_TRUE(profile.faceSkinMaskSmall(nullptr, nullptr, 2).empty());
    EXPECT_FALSE(profile.faceSkinMaskSmall(nullptr, nullptr, 1).empty());
}

TEST(SkinMask, SkinTypesOfSeveralFaces) {
    // Brown skin (130, 95, 50): Lab angle about -13 degrees, type 8.
    for (int faces : {1, 2, 3, 4}) {
        SCOPED_TRACE(faces);
        Scene scene(400, 400, 10, cv::Scalar(130, 95, 50));
        // The given type 4 differs from both the 6 and the 8 expected below, so the result shows
        // where it came from.
        for (int i = 0; i < faces; ++i)
            scene.addFace(100.0f + 200 * (i % 2), 100.0f + 200 * (i / 2), 40, 40, 4);
        FakeSkinSeg engine;
        RetouchPrecalc profile;
        scene.calc(profile, engine);
        ASSERT_EQ(profile.getFaceCount(), faces);
        // Below four faces the first keeps its given type and the others get 6; from four on, each
        // type is estimated from the picture.
        EXPECT_EQ(skinType(profile, 0), faces >= 4 ? 8 : 4);
        for (int i = 1; i < faces; ++i) EXPECT_EQ(skinType(profile, i), faces >= 4 ? 8 : 6);
    }
    // 16-bit pictures estimate 10.
    Scene scene(100, 100, 40);
    // Six bytes per pixel, three 16-bit samples, hence the stride of 600. The scene lends just its
    // landmarks and types here; its own picture is not passed.
    std::vector<uint8_t> pic16(size_t(100) * 100 * 6, 200);
    for (int i = 0; i < 4; ++i)
        scene.addFace(25.0f + 50 * (i % 2), 25.0f + 50 * (i / 2), 10, 10, 3);
    FakeSkinSeg engine;
    RetouchPrecalc profile;
    testing::internal::CaptureStdout();
    profile.calc(4000, 4000, 4, scene.landmarks.data(), nullptr, scene.types.data(), &engine,
                 pic16.data(), 100, 100, 600, 1, 0, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(profile.getFaceCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(skinType(profile, i), 10);
}

// The expectations fit the angle arctan((L - 50) / b): (80, 10) gives arctan(3), (40, 30) about
// -18.4 degrees, and (0, 5) about -84.3, which falls to type 10 although b is outside the excluded
// band.
TEST(SkinMask, SkinTypeFromLab) {
    EXPECT_EQ(skintypeFromLab(80, 10), 2);  // about 71.6 degrees
    EXPECT_EQ(skintypeFromLab(80, 1), 10);  // b within [-1, 1]
    EXPECT_EQ(skintypeFromLab(20, -1), 10);
    EXPECT_EQ(skintypeFromLab(50, 5), 7);  // angle 0 is not above 0
    EXPECT_EQ(skintypeFromLab(40, 30), 8);
    EXPECT_EQ(skintypeFromLab(0, 5), 10);
}

// When the shorter side exceeds 256 both sides shrink by the same factor: 600 x 300 times 256 /
// 300 gives 512 x 256. A shorter side of 200 or exactly 256 stays as it is.
TEST(SkinMask, SmallMaskShorterSideIsAtMost256) {
    Scene scene(700, 700, 4, cv::Scalar(200, 150, 120));
    scene.addFace(350, 350, 100, 100);
    FakeSkinSeg engine;
    RetouchPrecalc profile;
    scene.calc(profile, engine);
    ASSERT_TRUE(profile.filled());
    struct Case {
        cv::Rect roi;
        cv::Size mask;
    } cases[] = {{{50, 200, 600, 300}, {512, 256}},
                 {{200, 50, 300, 600}, {256, 512}},
                 {{200, 250, 300, 200}, {300, 200}},
                 {{222, 50, 256, 600}, {256, 600}}};
    for (const Case& c : cases) {
        // Replaces the region after calc, so one segmentation serves the four cases. Each region
        // is centred on (350, 350), the face centre, which is why the middle of each mask must be
        // skin.
        profile.setFaceROI(c.roi, 0);
        int mw = 0, mh = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        float faceScale = 0;
        const cv::Mat m = allocSmallFaceSkinFeatureMask(
            scene.picture.data, 700, 700, int(scene.picture.step[0]), 0, 0, 0, &profile, 0, &mw,
            &mh, &x0, &x1, &y0, &y1, &faceScale, nullptr);
        EXPECT_EQ(m.size(), c.mask);
        EXPECT_EQ(cv::Size(mw, mh), c.mask);
        EXPECT_EQ(cv::Rect(x0, y0, x1 - x0, y1 - y0), c.roi);
        EXPECT_EQ(m.at<uint8_t>(m.rows / 2, m.cols / 2), 255);
    }
}

TEST(SkinMask, ModelOfAnotherInputSizeIsRefused) {
    FakeSkinSeg engine;
    engine.inputSize = 224;
    std::vector<uint8_t> pic(size_t(64) * 64 * 3, 200);
    // 77 is neither of the label values 0 and 255, so an untouched buffer can be recognised.
    std::vector<uint8_t> labels(256 * 256, 77);
    testing::internal::CaptureStdout();
    fill256x256skinSegm(pic.data(), 64 * 3, 0, 0, 0, 0, 64, 0, 64, &engine, labels.data(), false);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("FAILED"), std::string::npos);
    EXPECT_EQ(engine.runs, 0);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), 77), 256 * 256);
    // Same pixels and buffer again with the accepted size, proving that the input size alone
    // caused the refusal.
    engine.inputSize = 256;
    fill256x256skinSegm(pic.data(), 64 * 3, 0, 0, 0, 0, 64, 0, 64, &engine, labels.data(), false);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), 255), 256 * 256);
}

TEST(WeightedHistogram, MinMaxAndPercentiles) {
    cv::Mat mat(4, 4, CV_8UC1, cv::Scalar(0));
    std::vector<uint8_t> mask(16, 255);
    int low = -1, high = -1;
    // 25 / 255 is about 0.098, so the total weight is zero; the functions then fall back to the
    // full range 0 to 255 and to percentile 255.
    std::vector<uint8_t> faint(16, 25);  // weight below 0.1 counts as 0
    calcMinMax(mat, faint.data(), 4, 4, 0.5f, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);
    EXPECT_EQ(percentile8(mat, faint.data(), 4, 4, 50, nullptr, nullptr), 255);
    calcMinMax(mat, mask.data(), 4, 4, 0.5f, &low, &high);
    EXPECT_EQ(low, 0);
    // The upper bound is one past the largest value present, here 0 + 1.
    EXPECT_EQ(high, 1);
    for (int i = 0; i < 16; ++i) mat.at<uint8_t>(i / 4, i % 4) = uint8_t(10 + 10 * i);
    EXPECT_EQ(percentile8(mat, mask.data(), 4, 4, 0, nullptr, nullptr), 10);
    // Half of the weight 16 is 8, which the values 10 to 80 reach but do not exceed, so the answer
    // is the next value, 90.
    EXPECT_EQ(percentile8(mat, mask.data(), 4, 4, 50, nullptr, nullptr), 90);
    calcMinMax(mat, mask.data(), 4, 4, 0.25f, &low, &high);
    // A quarter of the weight is 4, used up by 10 to 40, so the low bound is 50; the high bound is
    // 160 + 1.
    EXPECT_EQ(low, 50);
    EXPECT_EQ(high, 161);
    float hist[256], total = 0;
    calcHist8(mat, mask.data(), 4, 4, hist, &total);
    EXPECT_FLOAT_EQ(total, 16);
    hist[10] = 100;  // a given histogram is used as it is
    // 16 - 1 + 100 keeps the total consistent with the edited bin, which alone exceeds half of it,
    // 57.5. Without the given histogram the answer would be 90 again.
    total = 115;
    EXPECT_EQ(percentile8(mat, mask.data(), 4, 4, 50, hist, &total), 10);
    // A mask grid coarser than the matrix samples every other pixel.
    cv::Mat big(8, 8, CV_8UC1, cv::Scalar(0));
    big.at<uint8_t>(2, 2) = 200;
    big.at<uint8_t>(3, 3) = 100;
    calcHist8(big, mask.data(), 4, 4, hist, &total);
    EXPECT_FLOAT_EQ(hist[200], 1);
    // Pixel (3, 3) falls between samples. This bin held 1 from the earlier matrix, so 0 also shows
    // that calcHist8 clears the histogram first.
    EXPECT_FLOAT_EQ(hist[100], 0);
}
