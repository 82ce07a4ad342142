/*
 * Checks the eye and teeth retouch on small synthetic pictures, from finding and trimming the
 * mask, through the settings for a strength, to the change of the pixels in place. In these masks
 * 255 means untouched and lower values let the correction in. Mode 1 is the eye and mode 2 the
 * teeth. The brightness and shape tests read face landmarks from a flat array with three floats
 * for each of 478 points, x and y being fractions of the picture's size. The two brightness values
 * are what eyeEnhanceFactor turns into a factor from 0 to 1.
 */
#include "eye_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "eye_stages.h"
#include "retouch_types.h"

namespace {

// Starts with every pixel untouched. Both sides are widened before the product, so it is not
// computed in int.
std::vector<uint8_t> blankMask(int w, int h) {
    return std::vector<uint8_t>(size_t(w) * size_t(h), 255);
}

// Both ends of each range are inclusive and nothing is clipped: x1 must stay below w, or the write
// runs on into the next row, and y1 below the number of rows.
void mark(std::vector<uint8_t>& m, int w, int x0, int x1, int y0, int y1, uint8_t v = 0) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m[size_t(y) * size_t(w) + size_t(x)] = v;
}

}  // namespace

// The expected bounds fit a margin of a tenth of the span, cut to whole numbers. In x the span
// runs between the outer marked columns: 40 to 59 gives 38.1 and 60.9, so 38 and 60. In y it runs
// to the first blank row: 10 to 20 gives 9 and 21. A band that reaches the last row has no blank
// row after it, and a single column has no width; both are reported as not found.
TEST(FindMaskBounds, BandsAndFailures) {
    struct Band {
        int x0, x1, y0, y1;  // inclusive
    };
    struct Case {
        const char* what;
        int size;
        std::vector<Band> bands;
        bool found;
        int x0, x1, y0, y1;
    };
    const std::vector<Case> cases = {
        {"one band", 100, {{40, 59, 10, 19}}, true, 38, 60, 9, 21},
        // A second, lower band is dropped from the y range but widens the x range.
        {"two bands", 100, {{40, 59, 10, 19}, {10, 20, 50, 60}}, true, 5, 63, 9, 21},
        {"clipped to the mask", 50, {{0, 49, 0, 30}}, true, 0, 50, 0, 34},
        {"down to the last row", 100, {{10, 80, 30, 99}}, false, 0, 0, 0, 0},
        {"a single column", 100, {{40, 40, 10, 20}}, false, 0, 0, 0, 0},
        {"nothing marked", 100, {}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> m = blankMask(c.size, c.size);
        // 254 is the weakest possible mark, so anything below 255 has to count.
        for (const Band& b : c.bands) mark(m, c.size, b.x0, b.x1, b.y0, b.y1, 254);
        // -7 cannot be a valid bound, so it shows whether a failed search wrote to its outputs.
        int x0 = -7, x1 = -7, y0 = -7, y1 = -7;
        ASSERT_EQ(findMaskBounds(c.size, c.size, m.data(), &x0, &x1, &y0, &y1), c.found) << c.what;
        if (!c.found) {
            EXPECT_TRUE(x0 == -7 && x1 == -7 && y0 == -7 && y1 == -7) << "untouched: " << c.what;
            continue;
        }
        EXPECT_EQ(x0, c.x0) << c.what;
        EXPECT_EQ(x1, c.x1) << c.what;
        EXPECT_EQ(y0, c.y0) << c.what;
        EXPECT_EQ(y1, c.y1) << c.what;
    }
}

TEST(ExcludeFromMask, NonSkinBecomesUntouchedInsideTheRectangleOnly) {
    std::vector<uint8_t> mask = {0, 0, 0, 0, 100, 100, 100, 100};
    const std::vector<uint8_t> skin = {255, 0, 128, 0, 255, 0, 128, 0};
    // The inverse of the skin value is added and capped at 255: skin 128 turns 100 into 100 + 127
    // = 227, while skin 0 would give 355 and stops at 255. The right edge 3 is exclusive, so the
    // last column keeps its 0 and 100.
    excludeFromMask(mask.data(), skin.data(), 4, 2, 0, 3, 0, 2);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 255, 127, 0, 100, 255, 227, 100}));
    excludeFromMask(mask.data(), nullptr, 4, 2, 0, 4, 0, 2);  // no skin: nothing
    // The rows 1 to 1 form an empty rectangle. Column 3 lies inside the x range of these last two
    // calls and has skin 0, so mask[3] would become 255 if either call did any work.
    excludeFromMask(mask.data(), skin.data(), 4, 2, 0, 4, 1, 1);
    EXPECT_EQ(mask[3], 0);
}

// For the eye, chroma damping starts above strength 50 and grows by 0.003 a step: 80 gives 30 x
// 0.003 = 0.09. Strength 150 gives the same as 100, so the input is capped. For the teeth, the
// second colour range is still all zero at 50 and is filled at 51.
TEST(LibraryRetouchSettings, StrengthTableOfBothModes) {
    struct Eye {
        int strength, exposure, fine;
        float damp;
    };
    for (const Eye& e :
         {Eye{1, 0, 0, 0}, Eye{40, 19, 15, 0}, Eye{50, 24, 19, 0}, Eye{51, 24, 19, 0.003f},
          Eye{80, 43, 34, 0.09f}, Eye{100, 56, 44, 0.15f}, Eye{150, 56, 44, 0.15f}}) {
        const RetouchLibrarySettings s = lmvRetouchSettings(e.strength, 1);
        EXPECT_EQ(s.block.core.bEnabled, 1) << e.strength;
        EXPECT_EQ(s.block.core.iBlackEnhancement, 12);
        EXPECT_EQ(s.block.core.iStrength, e.exposure) << e.strength;
        EXPECT_EQ(s.sharpenAmount, e.exposure) << e.strength;
        EXPECT_EQ(s.fineSharpenAmount, e.fine) << e.strength;
        EXPECT_NEAR(s.chromaDamp, e.damp, 1e-6) << e.strength;
        EXPECT_EQ(s.block.core.bSelectiveColor, 0);
    }
    struct Teeth {
        int strength;
        SELECTIVECOLOR first, second;
    };
    const SELECTIVECOLOR none{0, 0, 0, 0, 0, 0, 0};
    for (const Teeth& t :
         {Teeth{1, {8, 48, 70, 110, 0, 0, 0}, none}, Teeth{40, {8, 48, 70, 110, 0, -9, 16}, none},
          Teeth{50, {8, 48, 70, 110, 0, -12, 20}, none},
          Teeth{51, {8, 48, 69, 110, 0, -12, 20}, {340, 9, 24, 53, 0, 0, 0}},
          Teeth{80, {8, 50, 67, 110, 0, -13, 32}, {340, 9, 24, 53, 0, -3, 3}},
          Teeth{100, {8, 52, 66, 110, 0, -15, 40}, {340, 9, 24, 53, 0, -5, 5}}}) {
        const RetouchLibrarySettings s = lmvRetouchSettings(t.strength, 2);
        const LMVCOREPARAM& c = s.block.core;
        EXPECT_EQ(c.bEnabled, 0);
        EXPECT_EQ(c.bSelectiveColor, 1);
        EXPECT_EQ(0, std::memcmp(&c.selectiveColor[0], &t.first, sizeof t.first)) << t.strength;
        EXPECT_EQ(0, std::memcmp(&c.selectiveColor[1], &t.second, sizeof t.second)) << t.strength;
        // The remaining slots must be zero, so that no colour range beyond the first two is set.
        for (int i = 2; i < 8; ++i)
            EXPECT_EQ(0, std::memcmp(&c.selectiveColor[i], &none, sizeof none));
        EXPECT_EQ(s.sharpenAmount, 0);
    }
    struct Radius {
        int w, h, radius;
    };
    // The radius has a floor: a region of 40 x 20 gets the same 25 as one of 700 x 700.
    for (const Radius& r : {Radius{700, 700, 25}, Radius{800, 800, 28}, Radius{900, 900, 32},
                            Radius{1360, 1360, 50}, Radius{40, 20, 25}})
        EXPECT_EQ(lmvRetouchSharpenRadius(r.w, r.h), r.radius) << r.w;
}

TEST(LibraryRetouch, MaskBlendsInputAndCorrectedRegion) {
    // A textured eye-like region; the eye mode sharpens it.
    cv::Mat img(40, 60, CV_8UC3);
    // Sharpening needs texture, as a flat region would come back unchanged. Values from 60 to 199
    // leave room on both sides before clipping.
    cv::randu(img, cv::Scalar::all(60), cv::Scalar::all(200));
    const cv::Mat before = img.clone();
    const int stride = int(img.step);

    cv::Mat keep(40, 60, CV_8UC1, cv::Scalar(255));
    lmvApplyRetouch(img.data, 60, 40, stride, 0, 0, 0, keep.data, 60, 100, 1, nullptr, 2400);
    EXPECT_EQ(cv::norm(img, before, cv::NORM_INF), 0) << "mask 255 keeps every input pixel";

    cv::Mat full(40, 60, CV_8UC1, cv::Scalar(0));
    lmvApplyRetouch(img.data, 60, 40, stride, 0, 0, 0, full.data, 60, 100, 1, nullptr, 2400);
    const cv::Mat corrected = img.clone();
    // Without a real change here, the half-mask comparison below would pass even if the mask were
    // ignored.
    EXPECT_GT(cv::norm(corrected, before, cv::NORM_L1), 0);

    // The retouch works in place, so each run has to start again from the untouched copy.
    img = before.clone();
    cv::Mat half(40, 60, CV_8UC1, cv::Scalar(128));
    lmvApplyRetouch(img.data, 60, 40, stride, 0, 0, 0, half.data, 60, 100, 1, nullptr, 2400);
    cv::Mat expected;
    // The mask value is the weight of the input: 128 keeps 128 / 255 of it and takes 127 / 255 of
    // the corrected pixel.
    cv::addWeighted(before, 128.0 / 255, corrected, 127.0 / 255, 0, expected);
    // One level of difference is allowed for rounding in the blend.
    EXPECT_LE(cv::norm(img, expected, cv::NORM_INF), 1.0);

    // Strength below 1 and 16-bit data do nothing.
    img = before.clone();
    lmvApplyRetouch(img.data, 60, 40, stride, 0, 0, 0, full.data, 60, 0, 1, nullptr, 2400);
    // A row of 30 pixels with three 16-bit samples takes 180 bytes, the same as 60 pixels of 8
    // bits, so the buffer and stride still fit.
    lmvApplyRetouch(img.data, 30, 40, stride, 1, 0, 0, full.data, 60, 100, 1, nullptr, 2400);
    EXPECT_EQ(cv::norm(img, before, cv::NORM_INF), 0);
}

TEST(LibraryRetouch, RegionAtTheEndOfTheImageIsNotReadPast) {
    // The image ends right after the region's last pixel, well before a full stride: only the
    // used bytes of each row may be read or written.
    const int width = 50, height = 40, bpp = 4, stride = 300 * bpp;
    for (int mode : {1, 2}) {
        // The last row has only its 50 x 4 = 200 used bytes: 39 x 1200 + 200 = 47000 in all, where
        // 40 full strides would be 48000.
        std::vector<uint8_t> image(size_t(stride) * (height - 1) + size_t(width) * bpp);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(80 + (i * 37) % 120);
        const std::vector<uint8_t> before = image;
        std::vector<uint8_t> mask(size_t(width) * height, 0);
        lmvApplyRetouch(image.data(), width, height, stride, 0, 0, 1, mask.data(), width, 80, mode,
                        nullptr, 1200);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(image[size_t(y) * stride + size_t(x) * bpp + 3],
                          before[size_t(y) * stride + size_t(x) * bpp + 3])
                    << "alpha is kept";
        // Bytes between the region and the next row belong to the rest of the picture and must not
        // change. The last row is left out because the buffer ends with its pixels.
        for (int y = 0; y + 1 < height; ++y)
            for (int x = width * bpp; x < stride; ++x)
                ASSERT_EQ(image[size_t(y) * stride + size_t(x)],
                          before[size_t(y) * stride + size_t(x)]);
    }
}

TEST(LibraryRetouch, TeethModeMakesYellowLighterAndLessYellow) {
    // The library analyses nothing below 32 pixels a side, so the region is larger.
    cv::Mat img(40, 40, CV_8UC3, cv::Scalar(225, 205, 150));  // R, G, B
    cv::Mat mask(40, 40, CV_8UC1, cv::Scalar(0));
    lmvApplyRetouch(img.data, 40, 40, int(img.step), 0, 0, 0, mask.data, 40, 100, 2, nullptr, 0);
    cv::Mat before(1, 1, CV_8UC3, cv::Scalar(225, 205, 150)), labBefore, labAfter;
    cv::cvtColor(before, labBefore, cv::COLOR_RGB2Lab);
    cv::cvtColor(img(cv::Rect(10, 10, 1, 1)), labAfter, cv::COLOR_RGB2Lab);
    // In 8-bit Lab, channel 0 is lightness and channel 2 runs from blue to yellow with neutral at
    // 128, so a lower value is less yellow.
    const cv::Vec3b b = labBefore.at<cv::Vec3b>(0, 0), a = labAfter.at<cv::Vec3b>(0, 0);
    EXPECT_GT(a[0], b[0]) << "lighter";
    EXPECT_LT(a[2], b[2]) << "less yellow";
}

TEST(EyeBrightness, CornerLineSamplesAndMissingValues) {
    std::vector<float> lm(478 * 3, 0.5f);
    auto set = [&](int k, float x, float y) {
        lm[size_t(3 * k)] = x;
        lm[size_t(3 * k + 1)] = y;
    };
    cv::Mat img(100, 200, CV_8UC3, cv::Scalar(0, 0, 0));
    img(cv::Rect(0, 0, 100, 100)).setTo(cv::Scalar(30, 60, 90));  // mean 60 on the left
    img(cv::Rect(100, 0, 100, 100)).setTo(cv::Scalar(200, 200, 200));
    set(33, 0.1f, 0.5f);
    set(133, 0.4f, 0.6f);  // the right eye: left half of the picture
    set(362, 0.6f, 0.3f);
    set(263, 0.9f, 0.3f);
    const int stride = int(img.step);
    // The flag picks the corner pair. False reads the line from landmark 33 to 133, pixels (20,
    // 50) to (80, 60) in the left half; true reads from 362 to 263, (120, 30) to (180, 30) in the
    // right half.
    EXPECT_FLOAT_EQ(getEyeBrightness(img.data, 200, 100, stride, 0, lm.data(), false), 60.0f);
    EXPECT_FLOAT_EQ(getEyeBrightness(img.data, 200, 100, stride, 0, lm.data(), true), 200.0f);
    EXPECT_FLOAT_EQ(getMinEyesBrightness(img.data, 200, 100, stride, 0, lm.data()), 60.0f);

    // 16-bit samples: the same picture shifted to the high byte.
    cv::Mat wide;
    // A factor of 256 puts each value in the high byte, and the result must still be on the 0 to
    // 255 scale.
    img.convertTo(wide, CV_16UC3, 256.0);
    EXPECT_FLOAT_EQ(getEyeBrightness(wide.data, 200, 100, int(wide.step), 1, lm.data(), false),
                    60.0f);

    // Second corner not right of the first: no samples. A line partly outside the picture
    // reads only its samples inside; one wholly outside has none.
    set(263, 0.6f, 0.3f);
    EXPECT_TRUE(std::isnan(getEyeBrightness(img.data, 200, 100, stride, 0, lm.data(), true)));
    set(362, 0.75f, -0.5f);
    set(263, 0.95f, 0.5f);
    // This line runs from (150, -50) to (190, 50), so its upper half lies above the picture. The
    // samples that remain all fall on the grey of 200; counting the others as black would lower
    // the mean.
    EXPECT_FLOAT_EQ(getEyeBrightness(img.data, 200, 100, stride, 0, lm.data(), true), 200.0f);
    set(362, 1.2f, 0.5f);
    set(263, 1.6f, 0.5f);
    EXPECT_TRUE(std::isnan(getEyeBrightness(img.data, 200, 100, stride, 0, lm.data(), true)));
}

// The smaller value is placed between the limits 15 and 50 and clamped: (32.5 - 15) / 35 = 0.5.
// Comparisons with NaN are false, so a plain minimum would depend on the order of its arguments;
// here the eye that has a value decides, and two missing values give 0.
TEST(EyeEnhanceFactor, DarkerEyeDecidesAndMissingValuesDoNotDependOnTheSide) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float left, right, f;
    };
    for (const Case& c : {Case{10, 200, 0}, Case{15, 100, 0}, Case{32.5f, 100, 0.5f},
                          Case{100, 32.5f, 0.5f}, Case{50, 60, 1}, Case{200, 220, 1},
                          Case{nan, 32.5f, 0.5f}, Case{32.5f, nan, 0.5f}, Case{nan, nan, 0}})
        EXPECT_FLOAT_EQ(eyeEnhanceFactor(c.left, c.right, 15, 50), c.f) << c.left << " " << c.right;
}

// All other landmarks are at zero, so each distance is just the one x set here. The left eye gives
// 0.1 x 1.14 = 0.114, and the ratio of 2 shows that both eyes are scaled alike.
TEST(EyeShape, WidthMeasuresOfBothEyes) {
    std::vector<float> lm(478 * 3, 0.0f);
    lm[3 * 467] = 0.1f;   // 362 to 467: 0.1
    lm[3 * 133] = 0.05f;  // 247 to 133: 0.05
    const float left = calcEyeShape(lm.data(), true, 60, 1.0f);
    const float right = calcEyeShape(lm.data(), false, 60, 1.0f);
    EXPECT_NEAR(left, 0.1f * 1.14f, 1e-6);
    EXPECT_NEAR(left / right, 2.0f, 1e-5);
}
