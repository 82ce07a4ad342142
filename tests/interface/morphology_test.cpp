/*
 * Checks reconstruction, hole filling, component labelling, area opening and dilation on binary
 * planes that are small enough to draw. The plane helper turns text rows into pixels, and the
 * expected results are mostly drawn the same way or probed at single pixels just inside and
 * outside a shape. Several operations overwrite their input, so tests keep a copy when they need
 * the original again. The connectivity argument, 4 or 8, decides whether diagonal neighbours
 * belong together.
 */
#include "morphology.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Plane from rows of '#' (255) and '.' (0).
std::vector<uint8_t> plane(const std::vector<std::string>& rows) {
    // Rows are joined without padding, so they must all be as long as the width passed to the
    // operation; a short row would shift everything after it.
    std::vector<uint8_t> p;
    for (const auto& r : rows)
        for (char c : r) p.push_back(c == '#' ? 255 : 0);
    return p;
}

TEST(Morphology, ReconstructionLimits) {
    std::mt19937 rng(5);
    std::vector<uint8_t> mask(30 * 20);
    for (auto& v : mask) v = static_cast<uint8_t>(rng());
    // The 7s make sure that out is overwritten. A marker equal to the mask has nothing left to
    // grow into, and a zero marker has nothing to grow from.
    std::vector<uint8_t> out(mask.size(), 7), zero(mask.size(), 0);
    imreconstruct(out.data(), mask.data(), mask.data(), 30, 20, 8);
    EXPECT_EQ(out, mask);
    imreconstruct(out.data(), zero.data(), mask.data(), 30, 20, 4);
    EXPECT_EQ(out, zero);
}

TEST(Morphology, ReconstructionFloodsOnlyConnectedRegions) {
    auto mask = plane({"##...#", "##...#", "......"});
    std::vector<uint8_t> marker(mask.size(), 0), out(mask.size());
    // One seed pixel must fill its 2 x 2 block and stop there, since the empty columns 2 to 4 cut
    // off the right-hand strip.
    marker[0] = 255;
    imreconstruct(out.data(), marker.data(), mask.data(), 6, 3, 8);
    EXPECT_EQ(out, plane({"##....", "##....", "......"}));
}

TEST(Morphology, FillWithInversionKeepsRegionsTouchingSideBorders) {
    // A spiral corridor from the left border, a blob in the middle, a band on the top row.
    const std::vector<std::string> rows = {
        "..########..", "............", "#########...", "........#...",
        ".######.#...", ".#....#.#.#.", ".#.##.#.#...", ".#..#...#...",
        ".####...#...", "........#...", "#########...", "............",
    };
    auto p = plane(rows);
    imfill_grey(p.data(), 12, 12, 8, true);
    std::vector<std::string> expected = rows;
    expected[0] = "............";  // top row only: not touching a side
    expected[5] = ".#....#.#...";  // isolated blob removed
    // the inner spiral (rows 4-8) is not connected to the border corridor either
    for (int r = 4; r <= 8; ++r)
        for (int c = 0; c < 8; ++c) expected[r][c] = '.';
    EXPECT_EQ(p, plane(expected));

    // A long spiral that reaches the left border survives whole.
    const std::vector<std::string> spiral = {
        "###########", "..........#", "########.#.", "#......#.#.", "#.####.#.#.", "#.#..#.#.#.",
        "#.#.##.#.#.", "#.#....#.#.", "#.######.#.", "#........#.", "##########.",
    };
    // The steps at the top right, row 1 column 10 and row 2 column 9, touch only diagonally, so
    // with connectivity 4 these are two regions. Both reach the left border on their own, and
    // growth has to follow every turn to the inner end at row 6.
    auto s = plane(spiral);
    auto before = s;
    imfill_grey(s.data(), 11, 11, 4, true);
    EXPECT_EQ(s, before);
}

TEST(Morphology, FillWithoutInversionFillsDarkBasins) {
    auto p = plane({"#####", "#...#", "#####"});
    // The three dark pixels have no path to the border, so they are raised to the level around
    // them.
    imfill_grey(p.data(), 5, 3, 4, false);
    EXPECT_EQ(p, plane({"#####", "#####", "#####"}));
}

TEST(Morphology, ComponentsAndConnectivity) {
    std::vector<uint8_t> black(16, 0);
    EXPECT_TRUE(connected_components(black.data(), 4, 4, 8, true).empty());
    auto diag = plane({"#.", ".#"});
    EXPECT_EQ(connected_components(diag.data(), 2, 2, 8, true).size(), 1u);
    auto four = connected_components(diag.data(), 2, 2, 4, true);
    ASSERT_EQ(four.size(), 2u);
    // Components come in scan order and hold row-major indices: the lower right pixel of a 2 x 2
    // plane is 1 * 2 + 1 = 3.
    EXPECT_EQ(four[0], std::vector<int32_t>{0});
    EXPECT_EQ(four[1], std::vector<int32_t>{3});
    EXPECT_EQ(connected_components(diag.data(), 2, 2, 4, false).size(), 2u);
    auto before = diag;
    connected_components(diag.data(), 2, 2, 8, true);
    EXPECT_EQ(diag, before);
}

TEST(Morphology, AreaOpening) {
    std::vector<uint8_t> p(100 * 100, 0);
    for (int y = 10; y < 19; ++y)
        for (int x = 10; x < 21; ++x) p[y * 100 + x] = 255;  // 99 pixels
    for (int y = 50; y < 60; ++y)
        for (int x = 50; x < 60; ++x) p[y * 100 + x] = 255;  // 100 pixels
    auto q = p;
    bwareaopen_grey(q.data(), 100, 100, 0, 8, true);
    EXPECT_EQ(q, p);
    // The limit is the smallest area kept: 99 pixels go, exactly 100 stay.
    bwareaopen_grey(q.data(), 100, 100, 100, 8, true);
    EXPECT_EQ(q[15 * 100 + 15], 0);
    EXPECT_EQ(q[55 * 100 + 55], 255);
}

TEST(Morphology, Dilation) {
    std::vector<uint8_t> p(21 * 21, 0);
    p[10 * 21 + 10] = 255;
    auto a = p, b = p;
    // An even size acts as the next odd one, so 4 equals 5 and reaches two pixels each way,
    // corners included.
    bwdilateNaive(a.data(), 21, 21, 4, false);
    bwdilateNaive(b.data(), 21, 21, 5, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[8 * 21 + 8], 255);
    EXPECT_EQ(a[7 * 21 + 10], 0);
    a = p, b = p;
    // Size 1 still grows the shape and equals size 3.
    bwdilateNaive(a.data(), 21, 21, 1, false);
    bwdilateNaive(b.data(), 21, 21, 3, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[9 * 21 + 11], 255);

    auto d = p;
    bwdilate(d.data(), 21, 21, 3, false);
    for (int y = 9; y <= 11; ++y)
        for (int x = 9; x <= 11; ++x) EXPECT_EQ(d[y * 21 + x], 255);
    EXPECT_EQ(d[8 * 21 + 10], 0);

    std::vector<uint8_t> white(21 * 21, 255);
    white[10 * 21 + 10] = 0;
    // With the last argument set the dark pixel grows instead of the bright ones.
    bwdilate(white.data(), 21, 21, 3, true);
    EXPECT_EQ(white[9 * 21 + 9], 0);
    EXPECT_EQ(white[7 * 21 + 7], 255);
}

}  // namespace
