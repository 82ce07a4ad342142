// Crop geometry: quarter turns, bounding rectangles, fit scale and the unturned crop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CropGeometry.h"

namespace {

// Starts from the library's own defaults, the whole picture centred and unturned, so a test sets
// only the fields it is about.
LMVCropSettings defaultCrop() {
    LMVCropSettings crop;
    CropSettings_Init(&crop);
    return crop;
}

}  // namespace

TEST(CropGeometry, QuarterTurns) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float angle;
        int turns;
        bool swap;
    } cases[] = {
        {0, 0, false},
        {89.9f, 0, false},
        {90, 1, true},
        {180, 2, false},
        {270, 3, true},
        {360, 4, false},
        {-90, 3, true},
        {-360, 0, false},
        {450, 1, true},
        {720, 4, false},
        {std::nanf(""), 0, false},
        {inf, 0, false},
        {-inf, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getNum90Rotations(c.angle), c.turns) << c.angle;
        EXPECT_EQ(needSwapWH(c.angle), c.swap) << c.angle;
    }
    // Huge angles give a turn count without looping for ages.
    for (float huge : {-1e30f, 1e30f, 3e38f}) {
        EXPECT_GE(getNum90Rotations(huge), 0);
        EXPECT_LE(getNum90Rotations(huge), 4);
    }
    LMVCropSettings crop = defaultCrop();
    // After a full turn this is 269.5, which rounding down to quarter turns would make 2. This
    // function must give 3, so it does not treat fractions of a degree as getNum90Rotations treats
    // 89.9.
    crop.crop_alpha = -90.5f;
    EXPECT_EQ(CropSettings_GetNumberOf90Rotations(&crop), 3);
    crop.crop_alpha = 450;
    EXPECT_EQ(CropSettings_GetNumberOf90Rotations(&crop), 1);
}

TEST(CropGeometry, BoundingRectangleIsClampedIntoTheImage) {
    const struct {
        const char* name;
        float cx, cy, w, h;
        LMV_RECT expected;
    } cases[] = {
        {"whole image", 0.5f, 0.5f, 1.0f, 1.0f, {0, 0, 200, 100}},
        {"centred half", 0.5f, 0.5f, 0.5f, 0.5f, {50, 25, 100, 50}},
        {"past the right edge", 0.9f, 0.5f, 0.4f, 0.2f, {140, 40, 60, 20}},
        {"past the top-left corner", 0.0f, 0.0f, 0.5f, 0.5f, {0, 0, 50, 25}},
        {"not a number", std::nanf(""), 0.5f, 1.0f, 1.0f, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        LMVCropSettings crop = defaultCrop();
        crop.crop_center_x = c.cx;
        crop.crop_center_y = c.cy;
        crop.crop_w = c.w;
        crop.crop_h = c.h;
        const LMV_RECT r = CropSettings_GetBoundingRect(&crop, 200, 100);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST(CropGeometry, FitScaleOfAStraightenedCrop) {
    // The fit is worked out in radians. A unit square turned by 10 degrees has a bounding box of
    // cos + sin = 1.1585, so it fits at a scale of 1 / 1.1585 = 0.8632.
    const double ten = 10.0 * 3.141592653589793 / 180.0;
    const struct {
        const char* name;
        float cx, cy, w, h, angle, aspect;
        float scale, boundWidth, boundHeight;
    } cases[] = {
        {"centred whole image", 0.5f, 0.5f, 1, 1, 0, 1.5f, 1.0f, 1.0f, 1.0f},
        {"square turned by 10 degrees", 0.5f, 0.5f, 1, 1, 10, 1.0f,
         static_cast<float>(1.0 / (std::cos(ten) + std::sin(ten))), 1.0f, 1.0f},
        {"small crop fits unscaled", 0.5f, 0.5f, 0.5f, 0.5f, 10, 1.0f, 1.0f,
         static_cast<float>(0.5 * (std::cos(ten) + std::sin(ten))),
         static_cast<float>(0.5 * (std::cos(ten) + std::sin(ten)))},
        {"off-centre crop", 0.25f, 0.5f, 1, 1, 0, 1.0f, 0.5f, 0.5f, 0.5f},
        {"centre on the edge", 0.0f, 0.5f, 0.5f, 0.5f, 0, 1.0f, 0.0f, 0.0f, 0.0f},
        {"centre outside the image", 1.2f, 0.5f, 0.5f, 0.5f, 0, 1.0f, 0.0f, 0.0f, 0.0f},
        {"no aspect counts as square", 0.5f, 0.5f, 1, 1, 0, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        LMVCropSettings crop = defaultCrop();
        crop.crop_center_x = c.cx;
        crop.crop_center_y = c.cy;
        crop.crop_w = c.w;
        crop.crop_h = c.h;
        crop.angle45 = c.angle;
        // Neither bound can be negative, so an output that was left unwritten fails the checks
        // below.
        float bw = -1, bh = -1;
        EXPECT_NEAR(getFitScaleAndBoundRect(&crop, c.aspect, &bw, &bh), c.scale, 1e-5) << c.name;
        EXPECT_NEAR(bw, c.boundWidth, 1e-5) << c.name;
        EXPECT_NEAR(bh, c.boundHeight, 1e-5) << c.name;
    }
    LMVCropSettings crop = defaultCrop();
    crop.angle45 = 10;
    // Both bound pointers may be null when only the scale is wanted.
    EXPECT_NEAR(getFitScaleAndBoundRect(&crop, 1.0f, nullptr, nullptr), 0.8632f, 1e-4);
}

TEST(CropGeometry, CropExpressedForTheUnturnedImage) {
    const struct {
        const char* name;
        bool flipX, flipY;
        float alpha, cx, cy, w, h;
        float ecx, ecy, ew, eh;
    } cases[] = {
        {"nothing to undo", false, false, 0, 0.3f, 0.4f, 0.5f, 0.6f, 0.3f, 0.4f, 0.5f, 0.6f},
        {"horizontal flip", true, false, 0, 0.3f, 0.5f, 1, 1, 0.7f, 0.5f, 1, 1},
        {"vertical flip", false, true, 0, 0.5f, 0.2f, 1, 1, 0.5f, 0.8f, 1, 1},
        {"half turn", false, false, 180, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.6f, 0.5f, 0.6f},
        {"full turn is no turn", false, false, 360, 0.3f, 0.4f, 0.5f, 0.6f, 0.3f, 0.4f, 0.5f, 0.6f},
        {"quarter turn swaps the size", false, false, 90, 0.5f, 0.5f, 0.25f, 0.75f, 0.5f, 0.5f,
         0.75f, 0.25f},
    };
    for (const auto& c : cases) {
        LMVCropSettings crop = defaultCrop();
        crop.bFlipX = c.flipX;
        crop.bFlipY = c.flipY;
        crop.crop_alpha = c.alpha;
        crop.crop_center_x = c.cx;
        crop.crop_center_y = c.cy;
        crop.crop_w = c.w;
        crop.crop_h = c.h;
        // A straightening angle other than the default shows that it is passed through with its
        // sign unchanged, even when a flip is undone.
        crop.angle45 = 2.5f;
        const LMVCropSettings r = getFlipRotated90(&crop, 1.0f);
        EXPECT_NEAR(r.crop_center_x, c.ecx, 1e-6) << c.name;
        EXPECT_NEAR(r.crop_center_y, c.ecy, 1e-6) << c.name;
        // The sizes are only copied or exchanged, never computed, so they are compared exactly.
        // The centre goes through arithmetic and needs a tolerance.
        EXPECT_EQ(r.crop_w, c.ew) << c.name;
        EXPECT_EQ(r.crop_h, c.eh) << c.name;
        EXPECT_FALSE(r.bFlipX || r.bFlipY) << c.name;
        EXPECT_EQ(r.crop_alpha, 0.0f) << c.name;
        EXPECT_EQ(r.angle45, 2.5f) << c.name;
    }
    // With a wide image a quarter turn moves an off-centre crop by the aspect.
    LMVCropSettings crop = defaultCrop();
    crop.crop_alpha = 90;
    crop.crop_center_y = 0.25f;
    const LMVCropSettings r = getFlipRotated90(&crop, 2.0f);
    // The offset of -0.25 in y becomes +0.25 in x, so the centre moves from (0.5, 0.25) to (0.75,
    // 0.5).
    EXPECT_NEAR(r.crop_center_x, 0.75f, 1e-6);
    EXPECT_NEAR(r.crop_center_y, 0.5f, 1e-6);
}

TEST(CropGeometry, MatrixTurnsFlipsAndClamps) {
    Matrix2d m(100, 50);
    const Matrix2d::Point centre{50, 25};
    // Nothing has been turned yet, so the point is changed only by the clamp to 0..100 and 0..50,
    // which makes (120, -5) into (100, 0).
    Matrix2d::Point p = m.flipRotatePoint(centre, {120, -5});
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, 0.0f);
    // The operations add up in the same matrix from here on, so their order matters to each check
    // that follows.
    m.rotate(90);
    p = m.transformPoint({1, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-6);
    EXPECT_NEAR(p.y, 1.0f, 1e-6);
    m.flip(false);
    m.translate(2, 3);
    // The turn and the flip together take (0, 1) to (1, 0), and the translation, acting last,
    // gives (3, 3). Translating before the turn would end at a different point.
    p = m.transformPoint({0, 1});
    EXPECT_NEAR(p.x, 3.0f, 1e-6);
    EXPECT_NEAR(p.y, 3.0f, 1e-6);
}
