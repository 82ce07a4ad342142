// Graduated-filter geometry: control values to the masks of layers 1 and 2 and back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GraduatedFilter.h"

using GraduatedFilter::Controls;

namespace {

// One table row: the arguments for fillParamsMaskFromUI, then from `type` on the mask fields it
// must produce. The centre has no expected fields of its own, because cx and cy must come out
// unchanged.
struct ForwardCase {
    int position;
    bool radial;
    int shape, size, feather, rotation;
    float cx, cy;
    int blend;
    int type;
    bool invert;
    float width, height, maskFeather, angle, transparency;
};

// The mask is value-initialised, so a field the call leaves alone has a fixed value instead of
// whatever was on the stack.
LMVMask forward(const ForwardCase& c) {
    LMVMask mask{};
    GraduatedFilter::fillParamsMaskFromUI(&mask, c.position, c.radial, c.shape, c.size, c.feather,
                                          c.rotation, c.cx, c.cy, c.blend);
    return mask;
}

// Same call, fed from the Controls that controlsFromMask returns. Their centres are narrowed to
// float here, so a round trip can match them only to float precision.
LMVMask forward(int position, const Controls& c) {
    LMVMask mask{};
    GraduatedFilter::fillParamsMaskFromUI(&mask, position, c.radial, c.shape, c.size, c.feather,
                                          c.rotation, float(c.centerX), float(c.centerY), c.blend);
    return mask;
}

}  // namespace

// The rows pin the formulas. Radial: the root of width² + height² is 0.1 at size 0, 1.05 at 100
// and 2.0 at 200, and width / height is 1 at shape 0, 5.5 at 50 and 10 at 100. Linear: type 3 has
// height (1 - cy) * size / 200, so 0.75 * 150 / 200 = 0.5625, and type 4 uses cy instead, giving
// 0.1875.
TEST(GraduatedFilterGeometry, ControlsGiveTheMasksOfTheTable) {
    const ForwardCase cases[] = {
        {1, true, 0, 100, 50, 0, 0.5f, 0.5f, 100, 2, false, 0.7424621f, 0.7424621f, 0.5f, 0, 0},
        {2, true, 0, 100, 50, 0, 0.5f, 0.5f, 100, 2, true, 0.7424621f, 0.7424621f, 0.5f, 0, 0},
        {1, true, 100, 200, 50, 0, 0.5f, 0.5f, 100, 2, false, 1.9900744f, 0.1990074f, 0.5f, 0, 0},
        {1, true, -100, 0, 50, 0, 0.5f, 0.5f, 100, 2, false, 0.0099504f, 0.0995037f, 0.5f, 0, 0},
        {1, true, 50, 150, 30, 10, 0.3f, 0.6f, 80, 2, false, 1.5004016f, 0.2728003f, 0.3f, 10,
         0.2f},
        {1, false, 0, 100, 50, 0, 0.5f, 0.5f, 100, 3, false, 0, 0.25f, 0.5f, 0, 0},
        {2, false, 0, 100, 50, 0, 0.5f, 0.5f, 100, 4, false, 0, 0.25f, 0.5f, 0, 0},
        {1, false, 0, 150, 40, -30, 0.5f, 0.25f, 0, 3, false, 0, 0.5625f, 0.4f, -30, 1},
        {2, false, 0, 150, 40, -30, 0.5f, 0.25f, 0, 4, false, 0, 0.1875f, 0.4f, -30, 1},
    };
    for (const ForwardCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " radial " << c.radial
                                        << " shape " << c.shape << " size " << c.size);
        const LMVMask m = forward(c);
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.invert, c.invert);
        // The table holds seven decimals, so the sizes are compared with a tolerance.
        EXPECT_NEAR(m.width, c.width, 1e-6);
        EXPECT_NEAR(m.height, c.height, 1e-6);
        EXPECT_FLOAT_EQ(m.feather, c.maskFeather);
        EXPECT_FLOAT_EQ(m.angle, c.angle);
        // Transparency is the complement of blend: 80 gives 1 - 0.8 = 0.2.
        EXPECT_NEAR(m.transparency, c.transparency, 1e-7);
        EXPECT_FLOAT_EQ(m.radius, 0);
        EXPECT_FLOAT_EQ(m.centerX, c.cx);
        EXPECT_FLOAT_EQ(m.centerY, c.cy);
    }
}

// The radial half walks 201 x 201 shape and size pairs, proving that the float mask keeps enough
// precision to give back each integer.
TEST(GraduatedFilterGeometry, EveryShapeAndSizeRoundTripsThroughTheTopMask) {
    for (bool radial : {true, false}) {
        for (int shape = -100; shape <= 100; ++shape) {
            for (int size = 0; size <= 200; ++size) {
                Controls c;
                c.radial = radial;
                c.shape = radial ? shape : 0;
                c.size = size;
                // 7 and 101 share no factor, so sizes 0 to 100 meet each feather value from 0 to
                // 100 once; size 15 gives 105 % 101 = 4.
                c.feather = (size * 7) % 101;
                // Maps the shape range onto -90 to 90 degrees; integer division drops the
                // fraction, so 15 gives 13.
                c.rotation = shape * 9 / 10;
                c.blend = (shape + 100) / 2;
                c.centerX = 0.3;
                c.centerY = 0.7;
                const Controls back = GraduatedFilter::controlsFromMask(forward(1, c));
                // ASSERT ends the test at the first mismatch, where EXPECT could print thousands.
                ASSERT_EQ(back.radial, radial);
                ASSERT_EQ(back.shape, c.shape) << "size " << size;
                ASSERT_EQ(back.size, size) << "shape " << shape;
                ASSERT_EQ(back.feather, c.feather);
                ASSERT_EQ(back.rotation, c.rotation);
                ASSERT_EQ(back.blend, c.blend);
                ASSERT_FLOAT_EQ(float(back.centerY), 0.7f);
                if (!radial) break;
            }
        }
    }
}

TEST(GraduatedFilterGeometry, StoredMasksReadBackAsControls) {
    const LMVMask def = GraduatedFilter::defaultMask();
    Controls c = GraduatedFilter::controlsFromMask(def);
    EXPECT_FALSE(c.radial);
    EXPECT_EQ(c.size, 100);
    EXPECT_EQ(c.shape, 0);
    EXPECT_EQ(c.feather, 50);
    EXPECT_EQ(c.rotation, 0);
    EXPECT_EQ(c.blend, 100);
    EXPECT_DOUBLE_EQ(c.centerX, 0.5);
    EXPECT_DOUBLE_EQ(c.centerY, 0.5);

    LMVMask m = def;
    m.type = 2;
    // Shape comes from the ratio of width to height, which says nothing when a side is zero or
    // negative, so shape falls back to 0.
    m.width = 0;
    m.height = 0.5f;
    EXPECT_EQ(GraduatedFilter::controlsFromMask(m).shape, 0) << "zero width";
    m.width = 0.5f;
    m.height = -1;
    EXPECT_EQ(GraduatedFilter::controlsFromMask(m).shape, 0) << "negative height";

    struct {
        float angle;
        int rotation;
        float transparency;
        int blend;
    } values[] = {{10.9f, 10, 0.39f, 61}, {-10.9f, -10, 1, 0}, {0, 0, 0, 100}};
    for (const auto& v : values) {
        // Angles lose their fraction towards zero, so 10.9 and -10.9 give 10 and -10. Blend is 100
        // * (1 - transparency), so 0.39 gives 61.
        m = def;
        m.angle = v.angle;
        m.transparency = v.transparency;
        c = GraduatedFilter::controlsFromMask(m);
        EXPECT_EQ(c.rotation, v.rotation) << v.angle;
        EXPECT_EQ(c.blend, v.blend) << v.transparency;
    }

    m = def;
    m.type = 4;
    m.width = 0.8f;  // a linear mask never shows a shape
    EXPECT_EQ(GraduatedFilter::controlsFromMask(m).shape, 0);
}

// The rule is floor(x + 0.5): -2.5 becomes floor(-2.0) = -2 and -2.6 becomes floor(-2.1) = -3.
// std::round would move -2.5 away from zero to -3.
TEST(GraduatedFilterGeometry, RoundingHalvesGoUp) {
    const struct {
        float in;
        int out;
    } cases[] = {{2.5f, 3}, {-2.5f, -2}, {-2.6f, -3}, {0.49f, 0}, {-0.5f, 0}, {99.5f, 100}};
    for (const auto& c : cases) EXPECT_EQ(GraduatedFilter::roundHalfUp(c.in), c.out) << c.in;
}

TEST(GraduatedFilterGeometry, DegenerateAndNonFiniteMasksReadAsDefaults) {
    LMVMask m = GraduatedFilter::defaultMask();
    m.type = 3;
    // With the centre at 1 a top mask has height 0 for any size, so the size cannot be recovered
    // (0 / 0) and reads as the default 100.
    m.centerY = 1.0f;
    m.height = 0.0f;
    EXPECT_EQ(GraduatedFilter::controlsFromMask(m).size, 100) << "top edge of a top mask";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    m = GraduatedFilter::defaultMask();
    m.type = 2;
    m.width = nan;
    m.height = inf;
    m.feather = nan;
    m.angle = -inf;
    m.transparency = nan;
    m.centerX = inf;
    const Controls c = GraduatedFilter::controlsFromMask(m);
    EXPECT_EQ(c.feather, 50);
    EXPECT_EQ(c.rotation, 0);
    EXPECT_EQ(c.blend, 100);
    EXPECT_DOUBLE_EQ(c.centerX, 0.5);
    EXPECT_EQ(c.shape, 0);
    // For these sides the size has no fixed expected value, just a bound on its magnitude.
    EXPECT_TRUE(std::abs(c.size) <= 200);
}
