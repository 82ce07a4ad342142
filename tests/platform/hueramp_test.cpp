// Hue ramps of the selective-colour ranges.
#include "HueRamp.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

// Returns the four hues in ring order: outer start, inner start, inner end, outer end. Comparing
// them as one array checks all the edges at once.
std::array<int, 4> ramp(int index, int range, int feather) {
    std::array<int, 4> out{};
    HueRamp::rangefeather2ramp(&out[0], &out[1], &out[2], &out[3], index, range, feather);
    return out;
}

}  // namespace

TEST(HueRamp, RampsAroundTheRangeCentres) {
    // Edges wrap at 360, and an odd range puts its extra degree below the centre: around 0 with
    // range 15, the inner edges are 352 (-8) and 7, and feather 15 moves the outer ones to 337 and
    // 22. Index 9 expects the same ramp as index 7, the last centre.
    const struct {
        int index, range, feather;
        std::array<int, 4> expected;
    } cases[] = {
        {0, 15, 15, {337, 352, 7, 22}},    {1, 15, 15, {357, 12, 27, 42}},
        {7, 15, 15, {297, 312, 327, 342}}, {9, 15, 15, {297, 312, 327, 342}},
        {2, 0, 0, {60, 60, 60, 60}},       {4, 30, 10, {155, 165, 195, 205}},
        {0, 16, 0, {352, 352, 8, 8}},      {3, 359, 0, {300, 300, 299, 299}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ramp(c.index, c.range, c.feather), c.expected)
            << c.index << " " << c.range << " " << c.feather;
    // Widths far outside the panel's range stay defined.
    const std::array<int, 4> wide = ramp(0, std::numeric_limits<int>::max(), 5);
    // Exact edges are not pinned here, only that each is a wrapped hue from 0 to 359.
    for (int v : wide) {
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 360);
    }
}

TEST(HueRamp, CentreAndWidthsOfAStoredRamp) {
    // The centre is found across the wrap: 352 to 7 spans 15 degrees, and 8 up from 352 is 360,
    // which is 0.
    EXPECT_EQ(HueRamp::rampCenter(352, 7), 0);
    EXPECT_EQ(HueRamp::rampCenter(12, 27), 20);
    EXPECT_EQ(HueRamp::rampCenter(11, 26), 19);
    // The last two rows expect zero for both widths: one has its inner start before its outer
    // start, the other an empty inner range despite 10-degree feathers.
    const struct {
        int r, a, m, p, range, feather;
    } cases[] = {
        {337, 352, 7, 22, 15, 15}, {155, 165, 195, 205, 30, 10}, {60, 60, 60, 60, 0, 0},
        {10, 5, 20, 30, 0, 0},     {10, 20, 20, 30, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that an expected 0 was really written.
        int range = -1, feather = -1;
        HueRamp::ramp2rangefeather(c.r, c.a, c.m, c.p, &range, &feather);
        EXPECT_EQ(range, c.range) << c.r << " " << c.a << " " << c.m << " " << c.p;
        EXPECT_EQ(feather, c.feather) << c.r << " " << c.a << " " << c.m << " " << c.p;
    }
    // Range 21 is odd, so the round trip also checks that rampCenter undoes the uneven split.
    for (int index = 0; index < 8; ++index) {
        const std::array<int, 4> r = ramp(index, 21, 7);
        int range = 0, feather = 0;
        HueRamp::ramp2rangefeather(r[0], r[1], r[2], r[3], &range, &feather);
        EXPECT_EQ(range, 21);
        EXPECT_EQ(feather, 7);
        EXPECT_EQ(HueRamp::rampCenter(r[1], r[2]), kHueRangeCenters[index]);
    }
}

TEST(HueRamp, RampsAroundAnotherCentreKeepTheirWidths) {
    std::array<int, 4> moved{};
    // Centre 19 gives 19 - 8 = 11 and 11 + 15 = 26; the outer start, 11 - 15 = -4, wraps to 356.
    HueRamp::rampAroundCenter(&moved[0], &moved[1], &moved[2], &moved[3], 19, 15, 15);
    EXPECT_EQ(moved, (std::array<int, 4>{356, 11, 26, 41}));
    // The table's ramps stay where they were.
    EXPECT_EQ(ramp(1, 15, 15), (std::array<int, 4>{357, 12, 27, 42}));
}
